// The effects that change a sound tick by tick while a row lasts.
#pragma once

void ProcessTickEffects();
