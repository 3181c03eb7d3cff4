#!/usr/bin/env python3
"""A small mutation run: plausible faults, one at a time, against the suite.

Each fault below is a source edit (a file, a text that must occur exactly
once, its replacement). A worker takes a scratch copy of the tree and of an
already built build directory, and, for each fault it is given, applies the
edit, builds incrementally, runs ctest (stopping at the first failure) and
puts the file back. The scratch copies live under a temporary directory and
are removed at the end; the tree itself is never touched.

A build directory keeps absolute paths, so each worker sees its copies at
the tree's own path through a private mount namespace (unshare -m, bind
mounts): that needs root, or a user namespace that allows it.

  scripts/mutate.py [--build-dir build] [--workers 8] [--only SUBSTRING]...

The build directory must be built and its tests passing. A fault that
survives without a reason below is a gap in the suite; those that cannot
change what a user sees or hears say why in their reason.

Two kinds of entry are errors of the list itself, reported apart from the
faults the suite catches or misses: one whose text does not occur exactly
once in its file (the code has moved on: it is not run), and one that does
not build (it tests nothing; the first compiler error is shown). Either
fails the run, as a survivor without a reason does.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass


@dataclass
class Fault:
    path: str
    old: str
    new: str
    what: str
    # Why the fault cannot change what a user sees or hears; None when it can.
    unobservable: str | None = None


FAULTS = [
    # The control: an edit that changes nothing must survive, or the run
    # itself is broken.
    Fault("player/sequencer.cpp", "  ++tick;\n", "  ++tick;  // unchanged\n", "no change at all (the control)",
          "the control: the same code"),
    # ---- demo/ --------------------------------------------------------------
    Fault("demo/demo_sequence.cpp", "BlockMove(firstPicture, firstPicture + kRixPixelOffset, kFrameBufferBytes);",
          "BlockMove(firstPicture, firstPicture + kRixPixelOffset + 1, kFrameBufferBytes - 1);",
          "first picture moved from the wrong offset"),
    Fault("demo/demo_sequence.cpp", "  BlockMove(secondPicture, secondPicture + kRixPixelOffset, kFrameBufferBytes);\n", "",
          "second picture not rewritten"),
    Fault("demo/demo_sequence.cpp", "CopyRect(secondPicture, backgroundBuffer, 0, 0, 210, 140, 50, 10, kScreenWidth);",
          "CopyRect(secondPicture, backgroundBuffer, 0, 0, 210, 140, 50, 11, kScreenWidth);",
          "background one row low"),
    Fault("demo/demo_sequence.cpp", "  masterVolume = 16;\n}", "  masterVolume = 14;\n}",
          "masterVolume left at 14"),
    Fault("demo/demo_sequence.cpp", "LoadModule(programSong, programSongSize);",
          "LoadModule(programSong, static_cast<uint16_t>(programSongSize - 1));",
          "song's size one short: a user's song loses its last byte"),
    Fault("demo/demo_sequence.cpp", "LoadModule(programSong, programSongSize);",
          "LoadModule(programSong, static_cast<uint16_t>(programSongSize - 1000));",
          "song's size 1000 bytes short: the last sample's end lost"),
    Fault("demo/demo_sequence.cpp", "SetDacColour(kTextColour, 50, 20, 30);", "SetDacColour(kTextColour, 50, 30, 20);",
          "title colour swapped"),
    Fault("demo/demo_sequence.cpp", "WaitRetraces(201);", "WaitRetraces(200);", "title stands a frame short"),
    Fault("demo/demo_sequence.cpp", "DrawText(45, 80, kTextColour", "DrawText(44, 80, kTextColour",
          "dedication at x 44"),
    Fault("demo/demo_sequence.cpp", "DrawText(45, 80, kTextColour", "DrawText(45, 81, kTextColour",
          "dedication at y 81"),
    Fault("demo/demo_sequence.cpp", "0x54, 0xF9, 0x45", "0x54, 0xFA, 0x45", "a dot 0xFA for 0xF9"),
    Fault("demo/demo_sequence.cpp", "SetDacColour(kTextColour, 0, 0, 0);", "SetDacColour(kTextColour, 0, 0, 1);",
          "dedication starts faintly visible"),
    Fault("demo/demo_sequence.cpp", "  RandomSeedFromClock();\n  StartPlayback();", "  StartPlayback();\n  RandomSeedFromClock();",
          "seed taken after playback starts",
          "the seed is the time of day, which StartPlayback's few microseconds do not change "
          "(the player's first tick comes a whole timer period later): the same seed"),
    Fault("demo/demo_sequence.cpp", "  TickHookRemove();\n", "",
          "tick hook never removed"),
    Fault("demo/demo_sequence.cpp", "  GusStopAllVoices();\n", "", "no GusStopAllVoices at shut-down"),
    Fault("demo/demo_sequence.cpp", "firstSpriteX = 110;", "firstSpriteX = 111;", "sprite A one pixel right"),
    Fault("demo/demo_sequence.cpp", "secondSpriteX = 380;", "secondSpriteX = 390;", "sprite B enters from further right"),
    Fault("demo/demo_sequence.cpp", "firstSpriteX = Moved(firstSpriteX, 2 * elapsed);",
          "firstSpriteX = Moved(firstSpriteX, 3 * elapsed);", "stage 3 too fast"),
    Fault("demo/demo_sequence.cpp", "secondSpriteX = 170;", "secondSpriteX = 171;", "stage 5 B position"),
    Fault("demo/demo_sequence.cpp",
          "  if (RandomBelow(20) == 1) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, true);\n"
          "  if (RandomBelow(50) == 1) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, false);",
          "  const bool halfFlash = RandomBelow(20) == 1;\n"
          "  if (RandomBelow(50) == 1) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, false);\n"
          "  if (halfFlash) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, true);",
          "both flashes in a frame end at half brightness"),
    Fault("demo/demo_sequence.h", "constexpr uint16_t kSceneEndsAfter = 1500;", "constexpr uint16_t kSceneEndsAfter = 1400;",
          "scene ends too early"),
    Fault("demo/demo_sequence.h", "constexpr uint8_t kSceneEndRow = 62;", "constexpr uint8_t kSceneEndRow = 61;",
          "scene end row"),
    Fault("demo/screen.cpp", "  DisableInterrupts();\n  for (int64_t row = 0; row < height; ++row) {",
          "  for (int64_t row = 0; row < height; ++row) {", "CopyRect lets ticks in"),
    Fault("demo/screen.cpp", "  int64_t position = int64_t{stride} * y + x;\n  DisableInterrupts();",
          "  int64_t position = int64_t{stride} * y + x;", "DrawGlyph lets ticks in",
          "a glyph is plain memory writes, which take no virtual time: no tick can fall inside it either way"),
    Fault("demo/screen.cpp", "  OutPortByte(kDacWriteIndexPort, index);\n  OutPortByte(kDacDataPort, red);\n  OutPortByte(kDacDataPort, green);",
          "  OutPortByte(kDacWriteIndexPort, index);\n  OutPortByte(kDacDataPort, green);\n  OutPortByte(kDacDataPort, red);",
          "DAC components swapped"),
    Fault("demo/screen.cpp", "    position += int64_t{stride} - 8;", "    position += int64_t{stride} - 7;", "glyph rows skewed"),
    Fault("demo/tick_hook.cpp", "  DosSetVector(kTickProcedureVector, savedTickVector);\n", "",
          "vector 0x99 not restored"),
    Fault("demo/tick_hook.cpp", "  ++frameTicks;\n}", "}", "frameTicks never counted"),
    Fault("demo/tick_hook.cpp", "  SoftwareInterrupt(kTickProcedureVector);\n  CallAsInterrupt(chainedTimerVector);",
          "  CallAsInterrupt(chainedTimerVector);\n  SoftwareInterrupt(kTickProcedureVector);",
          "tick counted after the song's tick"),
    # ---- gus/ ---------------------------------------------------------------
    Fault("gus/voice.cpp", "((static_cast<uint32_t>(address) >> 7) & 0x1FFF)", "((static_cast<uint32_t>(address) >> 7) & 0x0FFF)",
          "address high word loses bit 19"),
    Fault("gus/voice.cpp", "((static_cast<uint32_t>(address) & 0x7F) << 9)", "((static_cast<uint32_t>(address) & 0x7F) << 8)",
          "address low word shifted wrong"),
    Fault("gus/voice.cpp", "constexpr uint8_t kStopKeepMask = 0xDF;", "constexpr uint8_t kStopKeepMask = 0xD7;",
          "stop clears the loop bit"),
    Fault("gus/voice.cpp", "static_cast<uint8_t>(mode & kStartModeMask));", "mode);", "start mode bit 0 kept"),
    Fault("gus/sample_memory.cpp", "  if (end > limit && gusMemoryPointer < limit) {", "  if (end >= limit && gusMemoryPointer < limit) {",
          "a sample ending at the bank's limit moves"),
    Fault("gus/sample_memory.cpp", "  GusPoke(s + record.loopEnd + 1, GusPeek(s + record.loopStart));\n", "",
          "no loop repair behind the loop end"),
    Fault("gus/sample_memory.cpp", "OutPortWord(gusDataHighPort, static_cast<uint16_t>((a >> 16) & 0xFF));",
          "OutPortWord(gusDataHighPort, static_cast<uint16_t>((a >> 16) & 0x0F));", "upload loses address bits 20..23",
          "the card decodes 20 address bits, so bits 20..23 never reach its memory"),
    Fault("gus/gf1.cpp", "  GusWriteRegister8(RegisterSelectPort(), kGf1ActiveVoices, kActiveVoices14);\n", "",
          "active voices never set (the card's power-on count stays)"),
    Fault("gus/gf1.cpp", "constexpr uint8_t kActiveVoices14 = 0xC0 | (14 - 1);", "constexpr uint8_t kActiveVoices14 = 0xC0 | 14;",
          "15 active voices: output rate 41160 Hz"),
    Fault("gus/gf1.cpp", "  OutPortByte(Port(kGusMixControl), kMixLineOutOn);", "  OutPortByte(Port(kGusMixControl), kMixLineOff);",
          "line output left off"),
    Fault("gus/gf1.cpp", "constexpr int kDelayReads = 7;", "constexpr int kDelayReads = 6;", "GusDelay of six reads"),
    Fault("gus/gf1.cpp", "  const uint8_t read = GusPeek(0);\n  gusBasePort = saved;\n  return read == kProbePattern;",
          "  const uint8_t read = GusPeek(0);\n  gusBasePort = saved;\n  return read != kProbeComplement;",
          "probe takes any answer for a card"),
    Fault("gus/voice.cpp", "  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) GusStopVoice(voice);",
          "  for (uint8_t voice = kFirstVoice; voice < kLastVoice; ++voice) GusStopVoice(voice);",
          "GusStopAllVoices leaves voice 14"),
    Fault("gus/sample_memory.cpp", "  GusPoke(gusMemoryPointer, 0);\n  ++gusMemoryPointer;\n\n  const int32_t end",
          "  ++gusMemoryPointer;\n\n  const int32_t end", "the second zero byte in front of a sample not written"),
    Fault("gus/sample_memory.cpp", "    OutPortByte(gusDramPort, loadBuffer[i]);\n    ++a;",
          "    OutPortByte(gusDramPort, loadBuffer[i]);\n    a += 2;", "upload skips every other byte"),
    # ---- modload/ -----------------------------------------------------------
    Fault("modload/module_header.cpp", "record.length = static_cast<uint16_t>(2 * BigEndianWord(h + kModSampleLengthField));",
          "record.length = static_cast<uint16_t>(BigEndianWord(h + kModSampleLengthField));", "sample length not doubled"),
    Fault("modload/module_header.cpp", "record.loopStart = static_cast<uint16_t>(2 * BigEndianWord(h + kModLoopStartField));",
          "record.loopStart = static_cast<uint16_t>(2 * BigEndianWord(h + kModLoopStartField - 2));", "loop start from the wrong field"),
    Fault("modload/module_header.cpp", "    if (record.loopEnd > record.length) record.loopEnd = record.length;\n", "",
          "loop end not limited to the sample"),
    Fault("modload/module_header.cpp", "  if (channels > kModMaxPlayedChannels) {", "  if (channels >= kModMaxPlayedChannels) {",
          "8 channels refused"),
    Fault("modload/pattern_conversion.cpp", "cell.period = static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]);",
          "cell.period = static_cast<uint16_t>((b[0] & 0x07) << 8 | b[1]);", "period loses bit 11"),
    Fault("modload/pattern_conversion.cpp", "cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) | b[2] >> 4);",
          "cell.instrument = static_cast<uint8_t>(b[2] >> 4);", "instruments 16..31 lost"),
    Fault("modload/pattern_conversion.cpp", "    if (orderList[i] > highest) highest = orderList[i];",
          "    if (i < songLength && orderList[i] > highest) highest = orderList[i];", "patterns counted from the song length only"),
    Fault("modload/memory_stream.cpp", "    std::memset(static_cast<uint8_t*>(destination) + copied, 0, count - copied);\n", "",
          "a read past the end leaves stale bytes"),
    # ---- player/ ------------------------------------------------------------
    Fault("player/row_effects.cpp", "  const int32_t ticksPerSecond = tempo * 4 / 10;\n  timerDivisor = static_cast<uint16_t>(kPitInputHz / ticksPerSecond);",
          "  const int32_t ticksPerSecond = tempo * 4 / 10;\n  timerDivisor = static_cast<uint16_t>((kPitInputHz + ticksPerSecond / 2) / ticksPerSecond);",
          "tempo divisor rounded"),
    Fault("player/row_effects.cpp", "      if (p < patternCount) {", "      if (p <= patternCount) {", "jump to patternCount taken"),
    Fault("player/tick_effects.cpp", "    period += channel.portaSpeed;\n    if (period > channel.targetPeriod) {",
          "    period += channel.portaSpeed;\n    if (period > channel.targetPeriod + 1) {", "portamento overshoots by one"),
    Fault("player/tick_effects.cpp", "vibratoWaveforms[waveform][channel.vibratoPosition & 63] * depth / 64",
          "vibratoWaveforms[waveform][channel.vibratoPosition & 63] * depth / 128", "vibrato half as deep"),
    Fault("player/tick_effects.cpp", "  if (position > 63) {", "  if (position >= 63) {", "vibrato wraps a step early"),
    Fault("player/tick_effects.cpp", "  const uint8_t step = static_cast<uint8_t>(channel.arpeggioStep % 3);",
          "  const uint8_t step = static_cast<uint8_t>(channel.arpeggioStep % 2);", "arpeggio of two notes"),
    Fault("player/tick_effects.cpp", "      case kPortamentoVolumeSlide:\n        VolumeSlide(c);\n        TonePortamento(c);",
          "      case kPortamentoVolumeSlide:\n        VolumeSlide(c);", "5xy without its portamento"),
    Fault("player/tick_effects.cpp", "      case kVibratoVolumeSlide:\n        Vibrato(c);\n        VolumeSlide(c);",
          "      case kVibratoVolumeSlide:\n        VolumeSlide(c);", "6xy without its vibrato"),
    Fault("player/tick_effects.cpp", "        GusSetPosition(voice, sampleAddresses[InstrumentRecord(channel.instrument)] + 2);",
          "        GusSetPosition(voice, sampleAddresses[InstrumentRecord(channel.instrument)]);", "retrigger from byte 0"),
    Fault("player/tick_effects.cpp", "        StartChannelNote(c, 2, true);", "        StartChannelNote(c, 2, false);",
          "delayed note plays as a trigger's note"),
    Fault("player/note_trigger.cpp", "      channel.targetPeriod = LimitPeriod(NotePeriod(record.finetune, work.note));",
          "      channel.targetPeriod = LimitPeriod(NotePeriod(0, work.note));", "portamento target without finetune"),
    Fault("player/note_trigger.cpp", "  if (record.length > 0) {\n    work.offset = 2;", "  if (record.length > 0) {\n    work.offset = 0;",
          "notes start at byte 0"),
    Fault("player/note_trigger.cpp", "    if (work.ins != channel.instrument) {\n      work.decision = Decision::kStart;",
          "    if (work.ins != channel.instrument) {\n      work.decision = Decision::kKeep;", "a new instrument alone does not start"),
    Fault("player/channel_voice.cpp", "  GusSetPosition(voice, sampleAddresses[InstrumentRecord(instrument)] - 1);",
          "  GusSetPosition(voice, sampleAddresses[InstrumentRecord(instrument)]);",
          "a silenced voice parked on its sample's first byte, not on the zero before it"),
    Fault("player/note_trigger.cpp", "    GusStartVoice(voice, kVoiceModeOneShot, start, start, a + record.length, frequency, volume);",
          "    GusStartVoice(voice, kVoiceModeOneShot, start, start, a + record.length - 1, frequency, volume);",
          "one-shot end one byte short"),
    Fault("player/sequencer.cpp", "    if (currentOrder >= songLength) {\n        currentOrder = 0;",
          "    if (currentOrder > songLength) {\n        currentOrder = 0;", "song wraps one entry late"),
    Fault("player/player_clock.cpp", "  for (int c = 0; c < kPlayerChannels; ++c) {\n    channels[c].pan = pans[c % 4];",
          "  for (int c = 0; c < kPlayerChannels; ++c) {\n    channels[c].pan = pans[(c + 1) % 4];", "pans rotated"),
    Fault("player/player_clock.cpp", "  EnableInterrupts();\n  PlayerTick();", "  PlayerTick();",
          "song tick with interrupts held off",
          "the tick's first voice operation enables interrupts anyway (each ends with an unconditional "
          "enable), and in the microseconds before it no interrupt is due"),
    Fault("player/row_effects.cpp", "  return y != 0 ? y : p;", "  return p > 15 ? p : y;", "volume slide: up wins over down"),
    Fault("player/row_effects.cpp", "      channel.period = channel.period < kMinPeriod + y ? kMinPeriod",
          "      channel.period = channel.period < kMinPeriod ? kMinPeriod", "fine slide up goes below 20"),
    Fault("player/row_effects.cpp", "      instruments[InstrumentRecord(channel.instrument)].finetune = y;", "",
          "E5y does nothing"),
    Fault("player/row_effects.cpp", "      channel.volume = y > channel.volume ? 0 : static_cast<uint8_t>(channel.volume - y);",
          "      channel.volume = y >= channel.volume ? 0 : static_cast<uint8_t>(channel.volume - y);",
          "EBy equal to the volume (gives 0 either way)",
          "y equal to the volume gives 0 by either branch: the same result"),
    Fault("player/row_effects.cpp", "        speed = p;", "        speed = p == 0 ? 1 : p;", "F00 does not halt"),
    Fault("player/player_clock.cpp", "    channel.pan = kCentrePan;\n", "",
          "start pan not centred before the channel pans",
          "the pans of all eight channels are set right after from the pan table"),
    Fault("player/player_clock.cpp", "  if (previous > timerAccumulator) {", "  if (previous >= timerAccumulator) {",
          "BIOS handler chained on an equal sum too",
          "the sum equals the previous value only when the divisor is 0 (65536), which the player never uses"),
    Fault("player/player_clock.cpp", "  for (uint8_t c = 0; c < kPlayerChannels; ++c) {\n    GusStopVoice(ChannelVoice(c));",
          "  for (uint8_t c = 0; c + 1 < kPlayerChannels; ++c) {\n    GusStopVoice(ChannelVoice(c));",
          "StopPlayback leaves voice 8 sounding"),
    Fault("player/player_clock.cpp", "constexpr uint16_t kStartPeriod = 428;", "constexpr uint16_t kStartPeriod = 214;",
          "start period"),
    Fault("player/player_state.cpp", "  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) {\n    GusStopVoice(voice);",
          "  for (uint8_t voice = kFirstVoice; voice <= 8; ++voice) {\n    GusStopVoice(voice);", "PlayerInit stops only 8 voices"),
    Fault("player/note_trigger.cpp", "  if (cell.effect == kTonePortamento || cell.effect == kPortamentoVolumeSlide) {",
          "  if (cell.effect == kTonePortamento) {", "5xy with a note restarts the note instead of sliding to it"),
    Fault("player/row_effects.cpp", "  if (offset >= record.length) {", "  if (offset > record.length) {",
          "9xx without a note, at the sample's length, plays the byte behind the sample"),
    Fault("player/row_effects.cpp", "  if (offset >= record.length) {", "  if (offset + 1 >= record.length) {",
          "9xx without a note, on the sample's last byte, counts as past its end"),
    Fault("player/note_trigger.cpp", "  if (offset >= record.length) {", "  if (offset > record.length) {",
          "9xx with a note, at the sample's length, starts behind the sample"),
    # ---- platform/machine/ --------------------------------------------------
    Fault("platform/machine/gf1_voice.cpp", "  const uint32_t step = voice.frequency;", "  const uint32_t step = voice.frequency & 0xFFFE;",
          "the frequency word's lowest bit dropped"),
    Fault("platform/machine/gf1_voice.cpp", "      const uint32_t overshoot = position - loopEnd;",
          "      const uint32_t overshoot = 0;", "loop drops the overshoot"),
    Fault("platform/machine/gf1_voice.cpp", "  const uint32_t loopStartByte = voice.loopStart >> kGf1AddressFractionBits;",
          "  const uint32_t loopStartByte = tailByte + 1;",
          "a loop's last byte interpolates toward the byte behind the loop"),
    Fault("platform/machine/gf1_voice.cpp", "    if (value == 0 || !heard) return;",
          "    return;", "stopped voice silent"),
    Fault("platform/machine/gf1_card.cpp", "      voice.positionLowBit = 0;\n      break;\n    case kGf1RegAddressLow:",
          "      break;\n    case kGf1RegAddressLow:", "address high write keeps the step's low bit",
          "the low word is always written right after the high word, and it clears the bit too"),
    Fault("platform/machine/pic8259.cpp", "    isr_ &= static_cast<uint8_t>(~LowestBit(isr_));", "    isr_ = 0;",
          "non-specific EOI clears every level",
          "only IRQ 0 is ever in service (IRQ 1 is masked), so clearing all equals clearing the lowest"),
    Fault("platform/machine/pic8259.cpp", "  imr_ = 0xFC;", "  imr_ = 0xFE;", "keyboard unmasked at power-on"),
    Fault("platform/machine/gf1_card.cpp", "  return static_cast<uint32_t>(kGf1VoiceClockHz / ActiveVoices());",
          "  return static_cast<uint32_t>(kGf1VoiceClockHz / (ActiveVoices() + 1));", "output rate one voice slower"),
    Fault("platform/machine/gf1_card.cpp", "         (mixControl_ & kGf1MixLineOutOff) == 0;", "         true;",
          "sound with the line output off"),
    Fault("platform/machine/pit8253.cpp", "  const uint64_t value = countTicks_ - 2 * (elapsed % half);",
          "  const uint64_t value = countTicks_ - (elapsed % half);", "count read back runs at half speed"),
    Fault("platform/machine/vga_dac.cpp", "        ++writeIndex_;", "", "DAC write index does not advance"),
    Fault("platform/machine/vga_dac.cpp", "    ++readIndex_;  // wraps from 255 to 0", "", "DAC read index does not advance"),
    Fault("platform/machine/vga_timing.cpp", "    status |= kVerticalRetrace;", "    status |= 0x01;",
          "retrace reported in the wrong bit"),
    Fault("platform/machine/gf1_card.cpp", "  const __m128d half = _mm_set1_pd(kRoundingHalf);",
          "  const __m128d half = _mm_set1_pd(kRoundingHalf - 1);", "output samples put out in pairs round a half down"),
    Fault("platform/machine/gf1_card.cpp", "  const double sample = std::clamp((sum + kRoundingHalf) * kOutputScale,",
          "  const double sample = std::clamp(sum * kOutputScale,", "an output sample put out alone is truncated"),
    Fault("platform/machine/gf1_voice.cpp", "  pairs = InsertPair<6>(pairs, LoadPair(memory, a3));",
          "  pairs = InsertPair<4>(pairs, LoadPair(memory, a3));", "SSE2 mixing: every fourth sample from the wrong bytes"),
    Fault("platform/machine/gf1_voice.cpp", "_mm256_or_si256(_mm256_slli_epi32(fractions, 16),",
          "_mm256_or_si256(_mm256_slli_epi32(fractions, 15),", "AVX2 mixing: the second byte at half its weight"),
    Fault("platform/machine/machine.cpp", "      if (host.StopRequested()) throw HostStop{};\n      TakeHostSenses();\n",
          "      if (host.StopRequested()) throw HostStop{};\n", "the host is asked only once whether it hears and sees"),
    Fault("platform/machine/machine.cpp", "  seesPictures = host.SeesPictures();\n", "",
          "a host that starts to see gets frames without pixels"),
    Fault("platform/machine/gf1_card.cpp", "      if (!summed && !Gf1VoiceRunning(voices_[v])) continue;",
          "      if (!summed) continue;", "a muted voice stops stepping"),
    Fault("platform/machine/gf1_card.cpp", "      const bool summed = mixed && (mutedVoices_ >> v & 1) == 0;",
          "      const bool summed = mixed;", "a muted voice is summed all the same"),
    # ---- host/core/ and host/sammalkuu_mod/: the values the options take ----
    Fault("host/core/options.cpp", "*kb != 512 && *kb != 768 && *kb != 1024)) {\n    throw UsageError{\"--gus-memory-kb wants",
          "*kb != 512 && *kb != 786 && *kb != 1024)) {\n    throw UsageError{\"--gus-memory-kb wants",
          "--gus-memory-kb 768 refused (786 taken)"),
    Fault("host/core/options.cpp", "  return name.size() > extension.size() && EndsWithNoCase(name, extension);",
          "  return name.size() >= extension.size() && EndsWithNoCase(name, extension);",
          "--screenshot 5=.png taken: a file named only by its extension"),
    Fault("host/core/options.cpp",
          "  if (!time || *time > kMaxScreenshotSeconds * machine::kNanosecondsPerSecond) return std::nullopt;",
          "  if (!time || *time >= kMaxScreenshotSeconds * machine::kNanosecondsPerSecond) return std::nullopt;",
          "--screenshot at its last second refused"),
    Fault("host/core/options.cpp", "const uint64_t limits[] = {23, 59, 59};", "const uint64_t limits[] = {23, 59, 58};",
          "--clock 23:59:59 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "  if (!loops || *loops == 0 || *loops > kMaxLoops) {",
          "  if (!loops || *loops == 0 || *loops >= kMaxLoops) {", "--loops 100 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "  if (!order || *order > 255) {", "  if (!order || *order >= 255) {",
          "--start-order 255 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "  if (*time > kMaxSongTime || (!zeroAllowed && *time == 0)) {",
          "  if (*time >= kMaxSongTime || (!zeroAllowed && *time == 0)) {", "--seconds 1800 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "  if (!volume || *volume > kMaxMasterVolume) {",
          "  if (!volume || *volume >= kMaxMasterVolume) {", "--master-volume 18 refused"),
    # ---- host/: what check, render and the song's file say ----------------
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (p >= loaded_.patternCount) {",
          "        if (p > loaded_.patternCount) {", "check: a jump to the pattern count not named as dropped"),
    Fault("host/sammalkuu_mod/song_check.cpp",
          "    for (int n = 1; n <= loaded_.instrumentCount && n < kInstrumentRecords; ++n) {",
          "    for (int n = 1; n < loaded_.instrumentCount && n < kInstrumentRecords; ++n) {",
          "check: the last instrument's sample cut short is not named"),
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (memory.tremoloDepth != 0) {", "        if (true) {",
          "check: a tremolo with nothing to repeat named"),
    Fault("host/sammalkuu_mod/sound_out.cpp",
          "  const bool sounding = samples[samples.size() - 1] != 0 || samples[samples.size() - 2] != 0;",
          "  const bool sounding = samples[samples.size() - 1] != 0;",
          "render: an end that sounds on the left alone is not faded"),
    Fault("host/sammalkuu_mod/sound_out.cpp",
          "  const bool sounding = samples[samples.size() - 1] != 0 || samples[samples.size() - 2] != 0;",
          "  const bool sounding = samples[samples.size() - 2] != 0;",
          "render: an end that sounds on the right alone is not faded"),
    Fault("host/core/song_file_kind.cpp", "(byte >= 0x20 && byte != 0x7F)", "(byte >= 0x20 && byte < 0x7F)",
          "a text file with UTF-8 letters not named as text"),
    # ---- host/core/options.cpp: more of sammalkuu's values and checks -------
    Fault("host/core/options.cpp", "  if (!kb || *kb > kMaxHeapKb) {", "  if (!kb || *kb >= kMaxHeapKb) {",
          "--heap-kb 640 refused"),
    Fault("host/core/options.cpp", "*port < kLowestGusPort || *port > kHighestGusPort || *port % 0x10 != 0",
          "*port < kLowestGusPort || *port > kHighestGusPort", "--gus-port 0x225 taken"),
    Fault("host/core/options.cpp", "*port < kLowestGusPort || *port > kHighestGusPort",
          "*port <= kLowestGusPort || *port > kHighestGusPort", "--gus-port 0x210 refused"),
    Fault("host/core/options.cpp", "  if (!crf || *crf > static_cast<uint64_t>(kMaxCrf)) {",
          "  if (!crf || *crf >= static_cast<uint64_t>(kMaxCrf)) {", "--crf 51 refused"),
    Fault("host/core/options.cpp", "*kbps < static_cast<uint64_t>(kMinAudioKbps)",
          "*kbps <= static_cast<uint64_t>(kMinAudioKbps)", "--audio-bitrate 64 refused"),
    Fault("host/core/options.cpp", "  if (!time || *time > kMaxLingerSeconds * machine::kNanosecondsPerSecond) {",
          "  if (!time || *time >= kMaxLingerSeconds * machine::kNanosecondsPerSecond) {", "--linger 3600 refused"),
    Fault("host/core/options.cpp", "  if (!time || *time == 0) {", "  if (!time) {", "--duration 0 taken"),
    Fault("host/core/options.cpp", "*scale > static_cast<uint64_t>(kMaxWindowScale)) {",
          "*scale >= static_cast<uint64_t>(kMaxWindowScale)) {", "--window-scale 12 refused"),
    Fault("host/core/options.cpp", "  if (level < kLowestVolumeDb || level > kHighestVolumeDb) {",
          "  if (level <= kLowestVolumeDb || level > kHighestVolumeDb) {", "--volume -45 refused"),
    Fault("host/core/options.cpp", "  if (negative || digits.starts_with(\"+\")) digits.remove_prefix(1);",
          "  if (negative) digits.remove_prefix(1);", "--volume +6 refused"),
    Fault("host/core/options.cpp", "  return word.size() > 1 && word.starts_with(\"-\") && !(word[1] >= '0' && word[1] <= '9');",
          "  return word.size() > 1 && word.starts_with(\"-\");", "--volume -6 taken for an option: no value"),
    Fault("host/core/options.cpp", "  if (headless && !Recording()) return 0;", "  if (headless) return 0;",
          "a headless recording does not linger"),
    Fault("host/core/options.cpp", "    case Charset::kAuto: break;\n  }\n  return outIsTerminal;",
          "    case Charset::kAuto: break;\n  }\n  return !outIsTerminal;", "--charset auto: bytes to a terminal, text to a pipe"),
    # ---- host/core/: the settings file ------------------------------------
    Fault("host/core/options.cpp", "\"scaling\", \"scanlines\", \"fullscreen\", \"window-scale\", \"volume\", \"linger\",",
          "\"scaling\", \"scanlines\", \"fullscreen\", \"window-scale\", \"volume\",", "settings file: linger refused"),
    Fault("host/core/options.cpp", "  for (std::string_view off : {\"no\", \"false\", \"off\", \"0\"}) {",
          "  for (std::string_view off : {\"no\", \"false\", \"off\"}) {", "settings file: a switch = 0 refused"),
    Fault("host/core/options.cpp", "entry.hasValue ? SwitchValue(entry.value) : std::optional<bool>(true);",
          "entry.hasValue ? SwitchValue(entry.value) : std::optional<bool>(false);",
          "settings file: a switch alone on its line turns it off"),
    Fault("host/core/options.cpp", "      if (isSwitch->flag == Flag::kScanlines) options.window.scanlines = *on;",
          "      if (isSwitch->flag == Flag::kScanlines) options.window.scanlines = true;",
          "settings file: scanlines = no turns them on"),
    Fault("host/core/options.cpp", "message.starts_with(option) ? message.substr(2) : message",
          "message", "settings file: a bad value named with the command line's dashes"),
    Fault("host/core/options.cpp", "[](const ConfigEntry& entry) { return entry.name == \"record-size\"; });",
          "[](const ConfigEntry& entry) { return entry.name == \"record_size\"; });",
          "settings file: its record-size replaced by a preset's size"),
    Fault("host/core/config_file.cpp", "    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\\t')) return line.substr(0, i);",
          "    if (line[i] == '#') return line.substr(0, i);", "settings file: a '#' inside a value starts a comment"),
    Fault("host/core/config_file.cpp", "    if (raw.ends_with('\\r')) raw.remove_suffix(1);  // a file written with CR LF line ends\n", "",
          "settings file: CR LF line ends refused"),
    Fault("host/core/config_file.cpp", "    return (byte < 0x20 && c != '\\t') || byte == 0x7F;", "    return byte < 0x20 && c != '\\t';",
          "settings file: a DEL byte taken"),
    Fault("host/core/config_file.cpp", "      if (!home.empty() && (value == \"~\" || value.starts_with(\"~/\"))) {",
          "      if (!home.empty() && value.starts_with(\"~\")) {", "settings file: ~user taken for the home directory"),
    Fault("host/core/config_file.cpp", "  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return",
          "  if (xdgConfigHome != nullptr && xdgConfigHome[0] != '\\0') return",
          "settings file: a relative XDG_CONFIG_HOME used"),
    Fault("host/core/config_file.cpp", "  } else if (static_cast<uint64_t>(status.st_size) > kMaxConfigBytes) {",
          "  } else if (static_cast<uint64_t>(status.st_size) >= kMaxConfigBytes) {",
          "settings file: a file of exactly 64 KB refused"),
    # ---- host/sammalkuu_mod/mod_command_line.cpp: sammalkuu-mod's values -----
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "    if (!channel || *channel < 1 || *channel > 8) {",
          "    if (!channel || *channel < 1 || *channel >= 8) {", "--mute 8 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "    mask = static_cast<uint8_t>(mask | 1u << (*channel - 1));",
          "    mask = static_cast<uint8_t>(mask | 1u << *channel);", "--mute 1 mutes channel 2"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "        options.fadeOut = Seconds(arg, value(), true);",
          "        options.fadeOut = Seconds(arg, value(), false);", "--fade-out 0 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "        options.start = Seconds(arg, value(), true);",
          "        options.start = Seconds(arg, value(), false);", "--start 0 refused"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "(args[i + 1].size() > 1 && args[i + 1].starts_with(\"-\"))",
          "args[i + 1].starts_with(\"-\")", "-o - taken for an option: no value"),
    Fault("host/sammalkuu_mod/mod_command_line.cpp", "  if (text.size() <= suffix.size()) return false;",
          "  if (text.size() < suffix.size()) return false;", "-o .wav taken: a file named only by its extension"),
    # ---- host/sammalkuu_mod/song_check.cpp: check's one-pass walk and findings
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (10 * x + y >= kRows) {", "        if (10 * x + y > kRows) {",
          "check: a break to row 64 not named"),
    Fault("host/sammalkuu_mod/song_check.cpp", "        } else if (p > kMaxSpeed && p < kMinTempo) {",
          "        } else if (p > kMaxSpeed && p <= kMinTempo) {", "check: the lowest tempo named as playing as itself"),
    Fault("host/sammalkuu_mod/song_check.cpp", "  return double(kPitInputHz / ticksPerSecond) / kPitInputHz;",
          "  return double(kPitInputHz) / ticksPerSecond / kPitInputHz;",
          "check: a rounded tempo's cost counted without the divisor's rounding"),
    Fault("host/sammalkuu_mod/song_check.cpp", "    if (cell.period != 0 || instrument == before) return;",
          "    if (cell.period != 0) return;", "check: the channel's own instrument again without a note named"),
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (y != 0) memory.tremoloDepth = static_cast<uint8_t>(y);",
          "        memory.tremoloDepth = static_cast<uint8_t>(y);", "check: 7x0 forgets the depth of the rows before"),
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (cell.effect == 0x6 && memory.vibratoDepth != 0) {",
          "        if (cell.effect == 0x6) {", "check: 6xy with no vibrato in its memory named as vibrato"),
    Fault("host/sammalkuu_mod/song_check.cpp", "      reached_.set(size_t{row.order} * kRows + row.row);\n", "",
          "check --all: the rows the pass plays marked as not reached"),
    Fault("host/sammalkuu_mod/song_check.cpp", "        if (reached) {\n          found_.resize(before);",
          "        if (reached) {\n          found_.resize(found_.size());", "check --all: a reached row's places listed twice"),
    Fault("host/sammalkuu_mod/song_check.cpp", "  return difference.reached && difference.kind != DifferenceKind::kHalfVibrato;",
          "  return difference.kind != DifferenceKind::kHalfVibrato;", "check --all: a place not reached sets the exit status"),
    Fault("host/sammalkuu_mod/song_check.cpp", "  pass.sceneEnds = scene.sceneEnds;", "  pass.sceneEnds = true;",
          "check: a song that never lets the scene end not named"),
    Fault("host/sammalkuu_mod/song_check.cpp", "    for (const RowStart& row : pass_.rows) ticksAtTempo_[row.tempo] += std::max<unsigned>(row.speed, 1);",
          "    for (const RowStart& row : pass_.rows) ticksAtTempo_[row.tempo] += 1;",
          "check: a rounded tempo's cost counted in rows, not ticks"),
    Fault("host/sammalkuu_mod/mod_commands.cpp",
          "      const bool listed = !options.quiet && (d.kind != DifferenceKind::kHalfVibrato || options.verbose);",
          "      const bool listed = !options.quiet;", "check: vibrato places listed without --verbose"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "    if (differs && status == 0) status = kExitDiffers;",
          "    if (differs) status = kExitDiffers;", "check: an unreadable file's status 1 replaced by a later song's 3"),
    # ---- host/sammalkuu_mod/: render (its end, --mute, --start, devices) ----
    Fault("host/sammalkuu_mod/sound_out.cpp", "    const int64_t remaining = static_cast<int64_t>(frames - 1 - k);",
          "    const int64_t remaining = static_cast<int64_t>(frames - k);", "render: the fade ends a step above silence"),
    Fault("host/sammalkuu_mod/sound_out.cpp", "  const size_t out = heldFrames - holdFrames_;", "  const size_t out = heldFrames;",
          "render: nothing held back, so a long song's end is not faded"),
    Fault("host/sammalkuu_mod/sound_out.cpp", "  return sounding ? std::min(kClickFadeFrames, samples.size() / kChannels) : 0;",
          "  return sounding ? kClickFadeFrames : 0;", "render: a song shorter than the fade",
          "the fade's one use, FadeOutEnd, fades no more frames than the sound holds: the same samples"),
    Fault("host/sammalkuu_mod/sound_destination.cpp", "  if (!host::record::CanCompleteInPlace(fd)) return std::make_unique<PipedStandardOutput>(fd);",
          "  if (host::record::CanCompleteInPlace(fd)) return std::make_unique<PipedStandardOutput>(fd);",
          "render -o -: a pipe gets the header that needs a rewind"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "    if ((channels >> c & 1) != 0) voices |= uint32_t{1} << ChannelVoice(c);",
          "    if ((channels >> c & 1) != 0) voices |= uint32_t{1} << c;", "--mute: the voice numbered as the channel muted"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "  if (options.start < length) return \"\";", "  if (options.start <= length) return \"\";",
          "--start at the song's very end taken"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "      if (seek.Live()) trace.Write(host::TraceLine(row) + \"\\n\");",
          "      trace.Write(host::TraceLine(row) + \"\\n\");", "--trace lists the rows before --start"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "  if (dot != std::string::npos && dot > 0) name.resize(dot);",
          "  if (dot != std::string::npos) name.resize(dot);", "render -o DIR/: a dot-file's output named only by the extension"),
    Fault("host/sammalkuu_mod/mod_commands.cpp", "  if (outcome.stop == StopReason::kOnePass && options.loops > 1) {",
          "  if (outcome.stop == StopReason::kOnePass && options.loops > 2) {", "render: the summary of two passes says one pass"),
    Fault("host/record/output_file.cpp", "    const bool device = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);",
          "    const bool device = S_ISFIFO(info.st_mode);", "render -o /dev/null refused: a device not written in place"),
    # ---- host/core/song_file_kind.cpp: what a file that is no MOD is --------
    Fault("host/core/song_file_kind.cpp", "  if (head.size() >= kModHeaderBytes && ModTagChannels(head.data() + kModTagOffset) != 0) return \"\";\n", "",
          "a tagged song judged by the other formats' marks and as an untagged one"),
    Fault("host/core/song_file_kind.cpp", "  if (namesWithControls >= kMostNamesWithControls) {", "  if (namesWithControls > kMostNamesWithControls) {",
          "an untagged file with three names of control characters taken"),
    Fault("host/core/song_file_kind.cpp", "  if (songLength == 0 || songLength > kModOrderListEntries) {",
          "  if (songLength == 0 || songLength >= kModOrderListEntries) {", "an untagged song of 128 order entries refused"),
    Fault("host/core/song_file_kind.cpp", "    if (pattern > kUntaggedMaxPattern) {", "    if (pattern >= kUntaggedMaxPattern) {",
          "an untagged song naming pattern 63 refused"),
    Fault("host/core/song_file_kind.cpp", "  if (claimed > 2 * fileBytes) {", "  if (claimed > fileBytes) {",
          "an untagged song cut short refused"),
    Fault("host/core/song_file_kind.cpp", "    if (instrument[kModVolumeField] > kModMaxVolume) {", "    if (instrument[kModVolumeField] >= kModMaxVolume) {",
          "an untagged song with an instrument at volume 64 refused"),
    Fault("host/core/song_file_kind.cpp", "    if (instrument[kModFinetuneField] > kMaxFinetune) {", "    if (instrument[kModFinetuneField] >= kMaxFinetune) {",
          "an untagged song with finetune byte 15 refused"),
    Fault("host/core/song_file_kind.cpp", "    if (HasAt(head, 8, \"WAVE\")) return \"a WAV file\";\n", "",
          "a WAV file named only a RIFF file"),
    Fault("host/core/song_file_kind.cpp", "  if (head.size() >= kModHeaderBytes && ForeignModTag(head.data() + kModTagOffset)) {",
          "  if (head.size() > kModHeaderBytes && ForeignModTag(head.data() + kModTagOffset)) {",
          "a file of just a header with a foreign tag not named as one"),
    # ---- host/record/: output files (unnamed files, the mode, the syncs) ----
    Fault("host/record/output_file.cpp", "    refused = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;",
          "    refused = errno == EISDIR || errno == EINVAL;", "a file system without unnamed files fails the write"),
    Fault("host/record/output_file.cpp", "constexpr mode_t kKeptModeBits = 0777;", "constexpr mode_t kKeptModeBits = 07777;",
          "a replaced file's set-user-ID bit kept"),
    Fault("host/record/output_file.cpp", "  if (!replacing || !S_ISREG(old.st_mode)) return;", "  if (!replacing) return;",
          "a replaced link's mode (0777) given to the new file"),
    Fault("host/record/output_file.cpp", "  if (!dataSynced && SyncFile(descriptor_) != 0 && errno != EINVAL) {",
          "  if (dataSynced && SyncFile(descriptor_) != 0 && errno != EINVAL) {", "the data not synced before its name"),
    Fault("host/record/output_file.cpp", "  if (target_ != OutputTarget::kRegularFile) host::record::SyncDirectory(directoryFd_);\n", "",
          "the directory not synced after the name"),
    Fault("host/record/output_file.cpp", "  if (target_ != OutputTarget::kRegularFile) host::record::SyncDirectory(directoryFd_);",
          "  if (target_ == OutputTarget::kRegularFile) host::record::SyncDirectory(directoryFd_);",
          "the directory synced after each frame file, not after a recording"),
    Fault("host/record/output_file.cpp",
          "  bool replacing = false;\n  KeepModeOfReplaced(replacing);\n  // The data reaches the disk before the name points at it: a crash just\n"
          "  // after the link or the rename must not leave an empty or torn file.\n"
          "  if (!dataSynced && SyncFile(descriptor_) != 0 && errno != EINVAL) {\n    error = ErrnoMessage(\"writing\", path_, errno);\n"
          "    Discard();\n    return false;\n  }\n",
          "  // The data reaches the disk before the name points at it: a crash just\n"
          "  // after the link or the rename must not leave an empty or torn file.\n"
          "  if (!dataSynced && SyncFile(descriptor_) != 0 && errno != EINVAL) {\n    error = ErrnoMessage(\"writing\", path_, errno);\n"
          "    Discard();\n    return false;\n  }\n  bool replacing = false;\n  KeepModeOfReplaced(replacing);\n",
          "the mode set after the data's sync"),
    Fault("host/record/file_calls.cpp", "  return Noted(renameat(directoryFd, from.c_str(), directoryFd, to.c_str()), FileCall::kRename, -1, to);",
          "  return Noted(renameat2(directoryFd, from.c_str(), directoryFd, to.c_str(), RENAME_NOREPLACE), FileCall::kRename, -1, to);",
          "a finished file never replaces one of its name"),
    Fault("host/record/output_file.cpp", "    if (LinkFile(descriptor_, directoryFd_, name_) == 0) return true;\n    if (errno != EEXIST) {",
          "    if (LinkFile(descriptor_, directoryFd_, name_) == 0) return true;\n    {",
          "a name taken meanwhile by another run fails the write"),
    # ---- host/core/seek.cpp and clip_sink.cpp: moving in time, clips --------
    Fault("host/core/seek.cpp", "  return SeekPointOfFrame((dots - kRetraceDot) / machine::kVgaDotsPerFrame);",
          "  return SeekPointOfFrame((dots - kRetraceDot + machine::kVgaDotsPerFrame - 1) / machine::kVgaDotsPerFrame);",
          "seek: to the retrace after the time, not at or before it"),
    Fault("host/core/seek.cpp", "  frame_ = std::max(point.frame, framesSeen_ + 1);", "  frame_ = std::max(point.frame, framesSeen_);",
          "seek: aimed at a frame already passed"),
    Fault("host/core/seek.cpp", "  if (state_ == State::kNear && frame.number >= frame_) state_ = State::kLive;",
          "  if (state_ == State::kNear && frame.number > frame_) state_ = State::kLive;", "seek: the point's own frame not shown"),
    Fault("host/core/seek.cpp", "  return {frame, machine::VgaTiming::RetraceStartNs(frame)};",
          "  return {frame, machine::VgaTiming::RetraceStartNs(frame - 1)};", "seek: the point's time a frame early"),
    Fault("host/core/clip_sink.cpp", "std::max(point.frame, SeekPointAt(point.time + lengthNs - 1).frame);",
          "std::max(point.frame, SeekPointAt(point.time + lengthNs).frame);",
          "clip: a length ending on a retrace takes that retrace's frame too"),
    Fault("host/core/clip_sink.cpp", "  if (frame.time >= endNs_ && framePassed_) {", "  if (frame.time > endNs_ && framePassed_) {",
          "clip: a frame at the clip's end kept"),
    Fault("host/core/clip_sink.cpp", "  if (frame.time >= endNs_ && framePassed_) {", "  if (frame.time >= endNs_) {",
          "clip: shorter than a frame, it has none"),
    Fault("host/core/clip_sink.cpp", "block.firstFrameTime - point_.time < machine::kNanosecondsPerSecond / block.rateHz;",
          "block.firstFrameTime == point_.time;", "clip: its sound starts a fraction of a sample late"),
    Fault("host/core/clip_sink.cpp", "  if (block.firstFrameTime < soundOriginNs_) return;", "  if (block.firstFrameTime <= soundOriginNs_) return;",
          "clip: the sound's first block dropped"),
    Fault("host/core/clip_sink.cpp", "  moved.firstFrame -= soundFirstFrame_;\n", "",
          "clip: the sound's frames counted from power-on"),
    # ---- host/web/: the page's native side (stage, web host) ----------------
    Fault("host/web/stage.cpp", "    case 3: return ExpandRow<3>;", "    case 3: return ExpandRow<2>;",
          "stage: a three-fold repeat drawn two-fold"),
    Fault("host/web/stage.cpp", "    for (int k = 1; k < ky; ++k) std::memcpy(", "    for (int k = 1; k + 1 < ky; ++k) std::memcpy(",
          "stage: the last row of a repeat not copied"),
    Fault("host/web/stage.cpp", "    part = {0, 0, frameWidth, frameHeight};\n", "",
          "stage: a resized stage painted only in the changed part"),
    Fault("host/web/stage.cpp", "  const int right = std::clamp(part[0] + std::max(0, part[2]), left, frameWidth);",
          "  const int right = std::clamp(part[0] + std::max(0, part[2]) - 1, left, frameWidth);",
          "stage: the part's last column not painted"),
    Fault("host/web/stage.cpp", "  const int kx = std::clamp(repeatX, 1, std::max(1, kMaxSide / std::max(1, frameWidth)));",
          "  const int kx = std::max(repeatX, 1);", "stage: no limit on its width"),
    Fault("host/web/web_host.cpp", "  return static_cast<uint8_t>((c << 2) | (c >> 4));", "  return static_cast<uint8_t>(c << 2);",
          "web: a DAC component of 63 shown as 252"),
    Fault("host/web/web_host.cpp", "  return {left, top, right - left + 1, bottom - top + 1};", "  return {left, top, right - left, bottom - top + 1};",
          "web: the changed part one column narrow"),
    Fault("host/web/web_host.cpp", "  if (drawnAny_ && frame.hash == shown_.hash) return nullptr;\n", "",
          "web: a picture the canvas shows handed over again"),
    Fault("host/web/web_host.cpp", "  while (due < queueCount_ && static_cast<int64_t>(Queued(due).time) <= shownNs) ++due;",
          "  while (due < queueCount_ && static_cast<int64_t>(Queued(due).time) < shownNs) ++due;",
          "web: a frame due exactly now waits a turn"),
    Fault("host/web/web_host.cpp",
          "    const int right = std::max(stageChanged_[0] + stageChanged_[2], changed[0] + changed[2]);\n"
          "    const int bottom = std::max(stageChanged_[1] + stageChanged_[3], changed[1] + changed[3]);\n"
          "    stageChanged_[0] = std::min(stageChanged_[0], changed[0]);\n"
          "    stageChanged_[1] = std::min(stageChanged_[1], changed[1]);\n",
          "    stageChanged_[0] = std::min(stageChanged_[0], changed[0]);\n"
          "    stageChanged_[1] = std::min(stageChanged_[1], changed[1]);\n"
          "    const int right = std::max(stageChanged_[0] + stageChanged_[2], changed[0] + changed[2]);\n"
          "    const int bottom = std::max(stageChanged_[1] + stageChanged_[3], changed[1] + changed[3]);\n",
          "web: two frames' changed parts joined from the moved corner"),
    Fault("host/web/web_host.cpp", "    const QueuedFrame& frame = Queued(due - 1);", "    const QueuedFrame& frame = Queued(0);",
          "web: the frame on show is the oldest due, not the newest"),
    Fault("host/web/web_host.cpp", "  if (newPicture) web::PagePictureQueued();\n", "  if (!newPicture) web::PagePictureQueued();\n",
          "web: the page told of the frames without a new picture, not of those with one"),
    Fault("host/web/web_host.cpp", "       audio_.size() / 2 + block.frames > kMaxKeptAudioFrames)) {",
          "       audio_.size() + block.frames > kMaxKeptAudioFrames)) {", "web: the sound handed over in half the blocks' size"),
    Fault("host/web/web_host.cpp", "    queueHead_ = (queueHead_ + 1) % queue_.size();\n    --queueCount_;",
          "    --queueCount_;", "web: a full queue drops its newest frame, not its oldest"),
]


def Run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def ListProblem(text, fault):
    """Why the entry cannot be applied to this text, or None."""
    count = text.count(fault.old)
    return None if count == 1 else f"the text occurs {count} times in the file"


def FirstBuildError(log):
    try:
        with open(log, errors="replace") as f:
            for line in f:
                if "error" in line:
                    return line.strip()[:200]
    except OSError:
        pass
    return "the build fails"


def Worker(index, repo, build, scratch, queue, lock, results, timeout, total):
    src = os.path.join(scratch, f"w{index}", "src")
    bld = os.path.join(scratch, f"w{index}", "build")
    # The tree as committed and edited, without build directories; mtimes
    # kept, so the copied build is up to date with it.
    files = Run(["git", "-C", repo, "ls-files", "-co", "--exclude-standard"]).stdout.split("\n")
    for rel in filter(None, files):
        if not os.path.isfile(os.path.join(repo, rel)):
            continue
        os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
        shutil.copy2(os.path.join(repo, rel), os.path.join(src, rel))
    shutil.copytree(build, bld, symlinks=True)
    mountPoint = os.path.join(repo, os.path.relpath(build, repo))
    os.makedirs(os.path.join(src, os.path.relpath(build, repo)), exist_ok=True)
    while True:
        with lock:
            if not queue:
                return
            n, fault = queue.pop(0)
        path = os.path.join(src, fault.path)
        with open(path) as f:
            text = f.read()
        problem = ListProblem(text, fault)
        if problem:
            results[n] = ("stale", problem)
            continue
        with open(path, "w") as f:
            f.write(text.replace(fault.old, fault.new))
        log = os.path.join(scratch, f"w{index}", f"ctest-{n + 1}.log")
        buildLog = os.path.join(scratch, f"w{index}", f"build-{n + 1}.log")
        script = (f"mount --bind {src} {repo} && mount --bind {bld} {mountPoint} && "
                  f"cmake --build {mountPoint} -j1 >{buildLog} 2>&1 || exit 90; "
                  f"ctest --test-dir {mountPoint} -j1 --stop-on-failure --timeout {timeout} >{log} 2>&1; "
                  f"code=$?; grep -m1 -E '[*]{{3}}(Failed|Timeout|Exception|Not Run)' {log}; exit $code")
        started = time.time()
        r = Run(["unshare", "-m", "--propagation", "private", "bash", "-c", script])
        seconds = time.time() - started
        if r.returncode == 90:
            results[n] = ("does not build", f"{FirstBuildError(buildLog)} ({seconds:.0f} s)")
        elif r.returncode != 0:
            line = (r.stdout.strip().splitlines() or ["a test fails"])[0]
            name = re.search(r"Test +#[0-9]+: (\S+)", line)
            results[n] = ("caught", f"by {name.group(1) if name else line[:80]} ({seconds:.0f} s)")
        else:
            results[n] = ("survived", f"({seconds:.0f} s)")
        # Put back with a new time, so that the next build compiles the file
        # again: with its old time, the mutant's object would look current.
        with open(path, "w") as f:
            f.write(text)
        with lock:
            print(f"[{n + 1:3}/{total}] {results[n][0]:8} {fault.path}: {fault.what}: {results[n][1]}",
                  flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default="build", help="a built build directory inside the tree")
    parser.add_argument("--workers", type=int, default=8, help="faults built and run at once, one build job each")
    parser.add_argument("--only", action="append", default=[],
                        help="only faults whose file or description contains this (may be given more than once)")
    parser.add_argument("--timeout", type=int, default=120, help="seconds a test may take")
    parser.add_argument("--controls", type=int, default=1,
                        help="runs of the control edit (more of them check that parallel runs do not disturb each other)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch copies and each fault's ctest log")
    args = parser.parse_args()

    repo = Run(["git", "rev-parse", "--show-toplevel"]).stdout.strip()
    build = os.path.realpath(os.path.join(repo, args.build_dir))
    if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
        sys.exit(f"mutate.py: {build} is not a build directory; build the tree first")
    if not build.startswith(repo + os.sep):
        sys.exit("mutate.py: the build directory must lie inside the tree")
    chosen = [(n, f) for n, f in enumerate(FAULTS)
              if not args.only or any(text in f.path or text in f.what for text in args.only)]
    chosen += [(len(FAULTS) + k, FAULTS[0]) for k in range(args.controls - 1)]
    results = {}
    # Entries that no longer fit the code are found before any build, and
    # not run.
    runnable = []
    for n, fault in chosen:
        try:
            with open(os.path.join(repo, fault.path)) as f:
                problem = ListProblem(f.read(), fault)
        except OSError as error:
            problem = f"the file cannot be read ({error.strerror})"
        if problem:
            results[n] = ("stale", problem)
            print(f"[{n + 1:3}] stale    {fault.path}: {fault.what}: {problem}", flush=True)
        else:
            runnable.append((n, fault))
    scratch = tempfile.mkdtemp(prefix="sammalkuu-mutants-")
    lock = threading.Lock()
    queue = list(runnable)
    print(f"{len(runnable)} faults to run ({len(chosen) - len(runnable)} stale), {args.workers} workers, "
          f"scratch {scratch}", flush=True)
    threads = [threading.Thread(target=Worker,
                                args=(i, repo, build, scratch, queue, lock, results, args.timeout,
                                      len(FAULTS) + args.controls - 1))
               for i in range(min(args.workers, len(runnable)))]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)

    print("\nSummary")
    caught = survivedExplained = 0
    gaps = []
    listErrors = {"stale": [], "does not build": []}
    for n, fault in chosen:
        state, detail = results.get(n, ("not run", ""))
        if state == "caught":
            caught += 1
        elif state == "survived" and fault.unobservable:
            survivedExplained += 1
            print(f"  survived, cannot be seen or heard: {fault.path}: {fault.what}: {fault.unobservable}")
        elif state in listErrors:
            listErrors[state].append((fault, detail))
        else:
            gaps.append((fault, state, detail))
    for fault, state, detail in gaps:
        print(f"  {state.upper()}: {fault.path}: {fault.what} {detail}")
    for state, entries in listErrors.items():
        for fault, detail in entries:
            print(f"  list error, {state}: {fault.path}: {fault.what}: {detail}")
    stale, unbuilt = len(listErrors["stale"]), len(listErrors["does not build"])
    print(f"{caught} caught, {survivedExplained} survived with a reason, {len(gaps)} survived without one; "
          f"errors of the list: {stale} stale, {unbuilt} that do not build")
    return 1 if gaps or stale or unbuilt else 0


if __name__ == "__main__":
    sys.exit(main())
