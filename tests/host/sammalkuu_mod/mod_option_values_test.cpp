// Every value that sammalkuu-mod's help names as accepted (each listed
// value, each end of each range) as the command line reads it, and beside
// them the near misses, each refused with a line that quotes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/sammalkuu_mod/mod_command_line.h"

namespace {

using modtool::ModOptions;

// One row of the table. The test appends option and value to context, parses the result, and for
// an accepted value compares read(options) with the number beside it. Each reader returns int64_t,
// so counts, nanoseconds and packed flags fit one table.
struct OptionValues {
  std::string_view option;
  std::vector<std::string_view> context;  // the command and what it needs beside the option
  std::function<int64_t(const ModOptions&)> read;
  std::vector<std::pair<std::string_view, int64_t>> accepted;
  std::vector<std::string_view> refused;
};

TEST(ModOptionValues, EveryValueTheHelpNamesIsTakenAndItsNearMissesAreNot) {
  // Times are compared in nanoseconds: "0.000000001" must read as 1 and "12.5" as 12'500'000'000,
  // while "1800.000000001" is a single nanosecond too long.
  constexpr int64_t kSecond = 1'000'000'000;
  const std::vector<std::string_view> render = {"render", "a.mod", "-o", "a.wav"};
  const auto memory = [](const ModOptions& o) { return int64_t{o.gusMemoryKb}; };
  const std::vector<std::pair<std::string_view, int64_t>> memorySizes = {
      {"256", 256}, {"512", 512}, {"768", 768}, {"1024", 1024}};
  // The neighbours on both sides of each size, so that a value rounded to the nearest size or
  // checked only against a range would show.
  const std::vector<std::string_view> notMemorySizes = {"255", "257", "511", "513", "767", "769",
                                                        "1000", "1023", "1025", "0", ""};
  // Packs three results into one number: hundreds for stdout, tens for a directory, units for the
  // format. "-" must give 100 and "d/" 10, which also requires the format to stay 0 (wav) for
  // both.
  const auto output = [](const ModOptions& o) {
    return int64_t{o.toStdout} * 100 + int64_t{o.toDirectory} * 10 + static_cast<int>(o.format);
  };
  constexpr int kFlac = static_cast<int>(modtool::SoundFormat::kFlac);
  // The memory sizes are tried under four commands, since each must take the option with the same
  // limits. The --format row writes to a directory, so no file extension names a format beside the
  // option, and the -o row leaves the output out of its context because the option supplies it.
  const OptionValues options[] = {
      {"--loops", render, [](const ModOptions& o) { return int64_t{o.loops}; },
       {{"1", 1}, {"100", 100}},
       {"0", "101", "1000", ""}},
      {"--start-order", render, [](const ModOptions& o) { return int64_t{o.startOrder}; },
       {{"0", 0}, {"255", 255}},
       {"256", ""}},
      {"--seconds", render, [](const ModOptions& o) { return static_cast<int64_t>(o.seconds); },
       {{"0.000000001", 1}, {"1800", 1800 * kSecond}, {"1800.000000000", 1800 * kSecond}},
       {"0", "0.0", "1800.000000001", "1801", ""}},
      {"--start", render, [](const ModOptions& o) { return static_cast<int64_t>(o.start); },
       {{"0", 0}, {"12.5", 12 * kSecond + kSecond / 2}, {"1800", 1800 * kSecond}},
       {"1800.000000001", "ten", ""}},
      {"--fade-out", render, [](const ModOptions& o) { return static_cast<int64_t>(o.fadeOut); },
       {{"0", 0}, {"1800", 1800 * kSecond}},
       {"1800.000000001", ""}},
      {"--master-volume", render, [](const ModOptions& o) { return int64_t{o.masterVolume}; },
       {{"0", 0}, {"18", 18}},
       {"19", "180", ""}},
      {"--gus-memory-kb", render, memory, memorySizes, notMemorySizes},
      {"--gus-memory-kb", {"check", "a.mod"}, memory, memorySizes, notMemorySizes},
      {"--gus-memory-kb", {"info", "a.mod"}, memory, memorySizes, notMemorySizes},
      {"--gus-memory-kb", {"play", "a.mod"}, memory, memorySizes, notMemorySizes},
      {"--format", {"render", "a.mod", "-o", "d/"}, [](const ModOptions& o) { return int64_t{static_cast<int>(o.format)}; },
       {{"wav", 0}, {"flac", kFlac}},
       {"wave", "fla", "ogg", ""}},
      // A file's name (not only its extension) in any case, "-", or a directory.
      {"-o", {"render", "a.mod"}, output,
       {{"a.wav", 0}, {"A.WAV", 0}, {"d/a.flac", kFlac}, {"a.FLAC", kFlac}, {"-", 100}, {"d/", 10}},
       {".wav", ".flac", "d/.wav", "a.wav.mp3", "a.wa", "a.fla", ""}},
  };
  for (const OptionValues& o : options) {
    for (const auto& [value, expected] : o.accepted) {
      // A fresh copy for each value, or the values tried before would still stand in the command
      // line.
      std::vector<std::string_view> args = o.context;
      args.push_back(o.option);
      args.push_back(value);
      SCOPED_TRACE(::testing::PrintToString(args));
      const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
      // Stops the whole test here, because the options of a refused command line are not worth
      // comparing.
      ASSERT_TRUE(line.run) << line.stderrText;
      EXPECT_EQ(o.read(line.options), expected);
    }
    for (const std::string_view value : o.refused) {
      std::vector<std::string_view> args = o.context;
      args.push_back(o.option);
      args.push_back(value);
      SCOPED_TRACE(::testing::PrintToString(args));
      const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
      EXPECT_FALSE(line.run);
      EXPECT_EQ(line.exitCode, modtool::kExitUsage);
      // One line that quotes the value it refuses.
      const std::string first = line.stderrText.substr(0, line.stderrText.find('\n'));
      // When stderrText has no line break, find gives npos and first is the whole text.
      EXPECT_TRUE(first.starts_with("sammalkuu-mod: ")) << first;
      // The quotes are part of the search: '0' is not found inside '100', and an empty value must
      // appear as two quotes in a row.
      EXPECT_NE(first.find("'" + std::string(value) + "'"), std::string::npos) << first;
    }
  }
}

}  // namespace
