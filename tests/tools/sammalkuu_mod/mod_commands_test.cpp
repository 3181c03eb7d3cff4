// sammalkuu-mod's commands as a person uses them: the command line, info,
// render to WAV, and each error with its message and exit code.
#include "tools/sammalkuu_mod/mod_commands.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/memory_host.h"
#include "host/core/song_session.h"
#include "support/mod_builder.h"
#include "tools/sammalkuu_mod/mod_command_line.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own and runs the commands inside the test process, with their
// two output streams caught in temporary files. A test writes its songs with Write, calls Run, and
// then looks at the exit code, the texts and the files left behind.
class ModCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the path, so two tests that run at the same time do not write
    // into each other's files.
    dir_ = fs::temp_directory_path() /
           ("sammalkuu-mod-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Runs after a failed ASSERT as well, since that only leaves the test's body; the songs and WAV
  // files go with the directory.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a command. Binary mode keeps bytes of value 10 from being
    // changed on platforms that translate line ends.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  // Does the work of a main function: a command line that parses to nothing runnable (help,
  // version, usage errors) already carries its texts and code, so no command is called. Anything
  // other than info goes to RunRender, so a valid play command must not be passed here. The views
  // may point into temporary strings of the call, which live until Run has returned.
  Result Run(std::vector<std::string_view> args) {
    const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
    if (!line.run) return {line.exitCode, line.stdoutText, line.stderrText};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = line.options.command == modtool::ModCommand::kInfo
                         ? modtool::RunInfo(line.options, out, err)
                         : modtool::RunRender(line.options, out, err);
    return {code, Slurp(out), Slurp(err)};
  }

 private:
  // Closes the file, so each stream can be read once. The rewind is also what C requires between
  // writing to a stream and reading from it.
  static std::string Slurp(std::FILE* file) {
    std::string text;
    std::rewind(file);
    // An int holds the character so that a byte of 255 is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }
  fs::path dir_;
};

// Takes the builder by value, so the caller chooses the variant and the rest of the song stays
// equal. The loop is given in words: 100 and 200 words are bytes 200 to 600 of the 1000. The
// second instrument has no loop, and the order list names pattern 2 as its highest.
std::vector<uint8_t> TwoInstrumentSong(test::ModBuilder song) {
  song.Instrument(1, {.data = test::SampleRamp(1000), .loopStartWords = 100, .loopLengthWords = 200,
                      .finetune = 3, .volume = 48, .name = "moss bass"});
  song.Instrument(2, {.data = test::SampleRamp(64), .volume = 64, .name = "bell"});
  song.Orders({0, 2, 1}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  return song.Build();
}

TEST_F(ModCommands, InfoShowsTheTaggedVariant) {
  const std::string path = Write("tagged.mod", TwoInstrumentSong(test::ModBuilder("6CHN")));
  const Result r = Run({"info", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("tag \"6CHN\", 31 instruments"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("channels:     6"), std::string::npos);
  EXPECT_NE(r.out.find("song length:  3"), std::string::npos);
  // The line end is part of the text, so the list must stop after the three entries used.
  EXPECT_NE(r.out.find("orders:       0 2 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("patterns:     3"), std::string::npos);
  EXPECT_NE(r.out.find("of at most 65535)"), std::string::npos);
  // Loop start 200, loop end 200 + 400 bytes; finetune and volume as stored.
  EXPECT_NE(r.out.find("    1  moss bass                 1000         200       600         3      48"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    2  bell                        64           0         0         0      64"),
            std::string::npos);
  // Instrument 31 was never filled; its row shows that empty slots are listed too.
  EXPECT_NE(r.out.find("   31  "), std::string::npos);
}

TEST_F(ModCommands, InfoReadsAnUntaggedSongAsTheOldVariant) {
  const std::string path = Write("old.mod", TwoInstrumentSong(test::ModBuilder::Untagged()));
  const Result r = Run({"info", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("untagged, 15 instruments"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("channels:     4"), std::string::npos);
  EXPECT_NE(r.out.find("   15  "), std::string::npos);
  // Row 15 present and row 16 absent pin the table to the old variant's 15 instruments.
  EXPECT_EQ(r.out.find("   16  "), std::string::npos);
}

// Renders a song through the command and again through the in-memory host, then compares the two
// sample for sample. This holds only while a run is repeatable and the command's defaults equal
// those of a fresh ModOptions.
TEST_F(ModCommands, RenderWritesTheSamplesTheMachineGives) {
  test::ModBuilder song("M.K.");
  // The loop of 1000 words covers all 2000 bytes, so the notes keep sounding instead of running
  // out.
  song.Instrument(1, {.data = test::SampleRamp(2000), .loopStartWords = 0, .loopLengthWords = 1000});
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1}).Cell(0, 16, 1, {.period = 320, .instrument = 1});
  const std::vector<uint8_t> bytes = song.Build();
  const std::string wav = Path("out.wav");
  const Result r = Run({"render", Write("song.mod", bytes), "-o", wav});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("64 rows (one pass)"), std::string::npos) << r.err;

  // The same song through the in-memory host.
  host::MemoryHost memory;
  // One outcome object is given to both the sink and the session.
  host::SessionOutcome outcome;
  host::SongAudioSink sink(memory, outcome);
  modtool::ModOptions options;
  machine::Machine pc(modtool::ModMachineConfig(options), sink);
  machine::CurrentMachine current(pc);
  host::SessionSettings settings;
  // The settings hold a pointer, so the song's bytes have to outlive the session.
  settings.song = &bytes;
  host::RunSongSession(pc, settings, outcome);

  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  // libsndfile counts frames, one sample per channel each, so a stereo buffer needs twice as many
  // values.
  std::vector<int16_t> samples(static_cast<size_t>(info.frames) * 2);
  EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  EXPECT_EQ(samples, memory.Audio());
  // Guards against two equal but empty recordings. One pass of 64 rows at the usual 6 ticks a row
  // and 50 ticks a second lasts 7.68 seconds, so 7 seconds of stereo is a lower bound with some
  // room.
  EXPECT_GT(samples.size(), 2u * 44100 * 7);
}

TEST_F(ModCommands, RenderStopsAfterTheGivenSeconds) {
  const std::string wav = Path("short.wav");
  const Result r = Run({"render", Write("song.mod", TwoInstrumentSong(test::ModBuilder("M.K."))), "-o",
                        wav, "--seconds", "1.5"});
  ASSERT_EQ(r.code, 0) << r.err;
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  // 1.5 seconds are 66150 frames; the tolerance of 2 allows for rounding where the recording
  // stops.
  EXPECT_NEAR(double(info.frames), 1.5 * 44100, 2);
}

// Each refused song must give the failure code, its own message on a single line and no WAV file.
// The three fail for different reasons: the tag, an order entry, and the size of the file.
TEST_F(ModCommands, ErrorsAreOneLineAndNothingIsWritten) {
  test::ModBuilder nineChannels("9CHN");
  test::ModBuilder badOrder("M.K.");
  badOrder.Order(100, 200);
  const std::vector<uint8_t> tooLarge(70000, 0);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"nine.mod", nineChannels.Build(), {}, "tag \"9CHN\" names more than 8 channels"},
      {"order.mod", badOrder.Build(), {}, "order entry 100 names pattern 200"},
      {"big.mod", tooLarge, {}, "is 70000 bytes: the player holds songs of at most 65535 bytes"},
  };
  for (const Case& c : cases) {
    const std::string song = Write(c.name, c.bytes);
    const std::string wav = Path(c.name + ".wav");
    const Result r = Run({"render", song, "-o", wav});
    EXPECT_EQ(r.code, modtool::kExitFailure) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // Exactly one newline means one line of text, ended properly.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Each case has a WAV name of its own, so a file left by one case could not be blamed on the
    // next.
    EXPECT_FALSE(fs::exists(wav)) << c.name;
  }

  const Result missing = Run({"info", Path("nowhere.mod")});
  EXPECT_EQ(missing.code, modtool::kExitFailure);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  // The system's own reason must follow the program's words.
  EXPECT_NE(missing.err.find("No such file"), std::string::npos);
}

TEST_F(ModCommands, TooLittleCardMemorySaysHowMuchIsMissing) {
  test::ModBuilder song("M.K.");
  // A header that claims five 60000-byte samples, in a file cut short: the
  // loader places what the header says, more than 256 KB of card memory.
  for (int n = 1; n <= 5; ++n) song.Instrument(n, {.data = {1, 2}, .lengthWords = 30000});
  std::vector<uint8_t> bytes = song.Build();
  // The header of a 31-instrument module takes 1084 bytes, so the claimed lengths survive the cut
  // although nearly all of the sample data is gone.
  bytes.resize(4000);
  const std::string path = Write("wide.mod", bytes);
  const Result r = Run({"render", path, "-o", Path("wide.wav"), "--gus-memory-kb", "256"});
  EXPECT_EQ(r.code, modtool::kExitFailure);
  // 16 + 64 zero bytes + 300000 sample bytes, one bank move of the fifth sample.
  EXPECT_NE(r.err.find("the card holds 262144"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bytes are missing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("wide.wav")));
  // The same file renders once the 256 KB limit is dropped, which shows that the failure above
  // came from the card's memory and not from the shortened file.
  EXPECT_EQ(Run({"render", path, "-o", Path("wide.wav")}).code, 0);
}

// Checks the parser alone; no song is opened, so the file names need not exist. Every line in the
// table must end without a command to run, and the exit code decides which of the two texts is
// searched.
TEST(ModCommandLine, UsageErrorsHelpAndVersion) {
  struct Case {
    std::vector<std::string_view> args;
    int code;
    std::string text;  // expected in stdout (code 0) or stderr (code 2)
  } cases[] = {
      {{"--help"}, 0, "usage: sammalkuu-mod COMMAND"},
      {{"--version"}, 0, "sammalkuu-mod "},
      {{"render", "--help"}, 0, "usage: sammalkuu-mod render FILE -o OUT.wav"},
      {{"info", "--help"}, 0, "usage: sammalkuu-mod info FILE"},
      {{"play", "--help"}, 0, "usage: sammalkuu-mod play FILE"},
      {{}, 2, "a command is needed"},
      {{"mix", "a.mod"}, 2, "unknown command 'mix'"},
      {{"info"}, 2, "a song file is needed"},
      {{"render", "a.mod"}, 2, "render needs -o OUT.wav"},
      {{"render", "a.mod", "-o", "a.mp3"}, 2, "render writes a .wav file"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "0"}, 2, "--seconds must be above 0"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "1801"}, 2, "at most 1800"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "ten"}, 2, "--seconds takes a number"},
      {{"render", "a.mod", "-o", "a.wav", "--gus-memory-kb", "300"}, 2, "256, 512, 768 or 1024"},
      {{"render", "a.mod", "-o", "a.wav", "--master-volume", "19"}, 2, "0 to 18"},
      {{"info", "a.mod", "--trace"}, 2, "unknown option '--trace'"},
      {{"play", "a.mod", "b.mod"}, 2, "one song at a time"},
  };
  for (const Case& c : cases) {
    const modtool::ModCommandLine line = modtool::ParseModCommandLine(c.args);
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitCode, c.code) << c.text;
    const std::string& text = c.code == 0 ? line.stdoutText : line.stderrText;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  // The counterpart of the table: a line that must be accepted, with its values converted.
  const std::vector<std::string_view> good = {"render", "a.mod", "-o", "a.wav", "--seconds", "12.25",
                                              "--master-volume", "14", "--trace"};
  const modtool::ModCommandLine line = modtool::ParseModCommandLine(good);
  ASSERT_TRUE(line.run);
  // Seconds are kept as whole nanoseconds: 12.25 becomes 12250000000, which needs more than 32
  // bits.
  EXPECT_EQ(line.options.seconds, 12'250'000'000ull);
  EXPECT_EQ(line.options.masterVolume, 14);
  EXPECT_TRUE(line.options.trace);
}

}  // namespace
