/*
 * Fetches the frame memory's address from the current machine on each call.
 */
#include "platform/video.h"

#include "platform/machine/machine_impl.h"

uint8_t* ScreenMemory() { return machine::CurrentState().vga.Memory().Data(); }
