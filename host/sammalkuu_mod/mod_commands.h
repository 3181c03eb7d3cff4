// The commands of sammalkuu-mod that need no speakers: info and render.
// Each returns the program's exit code and writes its errors as one line.
#pragma once

#include <atomic>
#include <cstdio>

#include <string>
#include <vector>

#include "host/core/song_session.h"
#include "host/sammalkuu_mod/mod_command_line.h"
#include "platform/machine/machine.h"

namespace modtool {

// Set by the program's Ctrl+C handler: a render or play in progress stops,
// and what was written so far is finished properly.
extern std::atomic<bool> stopRequested;

// The PC every command builds: the default profile, a card at 0x220 with the
// chosen memory, and a fixed time of day, so that renders are reproducible.
machine::MachineConfig ModMachineConfig(const ModOptions& options);

// 128 + the signal that stopped the command (Ctrl+C when none was received).
int InterruptedExitCode();
// A command's exit status: 128 + the stop signal wherever it came (in the
// work, or while its files were finished), otherwise status.
int StatusAfterSignal(int status);

int RunCheck(const ModOptions& options, std::FILE* out, std::FILE* err);
int RunInfo(const ModOptions& options, std::FILE* out, std::FILE* err);
int RunRender(const ModOptions& options, std::FILE* out, std::FILE* err);

// Reads the song and checks that the player can play it from the chosen
// order entry: false with the reason written to err. Used by render and
// play before any output exists.
bool PrepareSong(const ModOptions& options, const std::string& path, std::vector<uint8_t>& song, std::FILE* err);

// The song loaded on a fresh PC and given back at once: what the loader
// made of it, without playing a note.
ModPlayOutcome LoadOnly(const ModOptions& options, const std::vector<uint8_t>& song);

// The session settings that play the song as the options say.
ModPlaySettings PlaySettings(const ModOptions& options, const std::vector<uint8_t>& song);

// The song played as the options say, with nothing heard: how long it lasts.
ModPlayOutcome SilentRun(const ModOptions& options, const std::vector<uint8_t>& song);

// Leaves the song's channels (bit c for channel c + 1) out of the card's
// sum: their voices step on, their notes are not heard.
void MuteChannels(machine::Machine& pc, uint8_t channels);

// The line that refuses a --start at or past the song's end, or "".
std::string StartPastTheEnd(const ModOptions& options, const std::vector<uint8_t>& song);

}  // namespace modtool
