/*
 * Looks up the FLAC module's entry point by name on each call and hands its new encoder to a
 * unique_ptr.
 */
#include "host/sammalkuu_mod/flac_encoder.h"

#include "host/core/host_module.h"

namespace modtool {

std::unique_ptr<FlacEncoder> OpenFlacEncoder(std::string& error) {
  using Open = FlacEncoder* (*)();
  auto open = reinterpret_cast<Open>(host::HostModuleEntry("flac", "SammalkuuOpenFlacEncoder", error));
  if (open == nullptr) return nullptr;
  return std::unique_ptr<FlacEncoder>(open());
}

}  // namespace modtool
