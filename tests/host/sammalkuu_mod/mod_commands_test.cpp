// sammalkuu-mod's commands as a person uses them: the command line, check,
// info, render to WAV, FLAC, standard output and a directory, and each error
// with its message and exit code.
#include "host/sammalkuu_mod/mod_commands.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "host/core/song_session.h"
#include "host/memory/memory_host.h"
#include "host/sammalkuu_mod/mod_command_line.h"
#include "host/sammalkuu_mod/song_check.h"
#include "support/mod_builder.h"

namespace {

namespace fs = std::filesystem;

// Runs the commands in process, inside a directory that belongs to one test. Write and Path name
// files in dir_, Run parses the words as the program would and calls the command with two streams
// it can read back, and Result carries the exit code and both texts to the checks. Since each test
// gets a new fixture object and its own directory, tests can reuse names such as song.mod without
// meeting each other's files.
class ModCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process in the name: two runs of the suite at once (a mutation run's
    // workers, ctest -j over two build trees) must not share or remove each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("sammalkuu-mod-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // GoogleTest calls this after a failed ASSERT in the test body too, so the directory goes away
  // however the test ends.
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary ofstream is flushed and closed at the end of its statement, before the path is
  // returned, so a command given the path reads a complete file. Writing a name a second time
  // replaces the old contents, which the left and right passes of the fade test rely on for
  // side.mod.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Only forms the name and creates nothing. That makes it fit for outputs a command is to write
  // and for files that have to be missing, such as nowhere.mod.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // With "-o -" out holds the bytes of a whole WAV, zero bytes included, so it has to be treated
  // as data with a length and not as a C string.
  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  // outPath: standard output goes there (a device) rather than into a file kept for the result.
  Result Run(std::vector<std::string_view> args, const char* outPath = nullptr) {
    const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
    // Help, version and usage errors end in the parser: its exit code and texts become the result,
    // and no stream is opened.
    if (!line.run) return {line.exitCode, line.stdoutText, line.stderrText};
    // tmpfile opens for reading and writing, so Slurp can read back what the command wrote. A
    // stream opened on outPath is for writing only: reading it gives EOF at once, and the result's
    // out stays empty.
    std::FILE* out = outPath != nullptr ? std::fopen(outPath, "w") : std::tmpfile();
    std::FILE* err = std::tmpfile();
    const modtool::ModCommand command = line.options.command;
    // Whatever is neither info nor check goes to RunRender, so a play command that parses must not
    // be run through here. The commands have to leave both streams open, because Slurp rewinds and
    // closes them afterwards.
    const int code = command == modtool::ModCommand::kInfo    ? modtool::RunInfo(line.options, out, err)
                     : command == modtool::ModCommand::kCheck ? modtool::RunCheck(line.options, out, err)
                                                              : modtool::RunRender(line.options, out, err);
    return {code, Slurp(out), Slurp(err)};
  }

 private:
  // Takes over the stream: it reads from the start to the end and closes it, so a stream can be
  // passed only once. The rewind also flushes what was written, which C requires between writing
  // and reading the same stream.
  static std::string Slurp(std::FILE* file) {
    std::string text;
    std::rewind(file);
    // The character is kept as an int so that a byte 0xFF, common in sound data, is not mistaken
    // for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }
  fs::path dir_;
};

// The builder comes by value, so the caller picks the variant (a tag or the untagged format) and
// the song put into it is the same each time. Only pattern 0 has a note, but the sample loops: 100
// and 200 words make a loop from byte 200 to byte 600 of the 1000.
std::vector<uint8_t> TwoInstrumentSong(test::ModBuilder song) {
  song.Instrument(1, {.data = test::SampleRamp(1000), .loopStartWords = 100, .loopLengthWords = 200,
                      .finetune = 3, .volume = 48, .name = "moss bass"});
  song.Instrument(2, {.data = test::SampleRamp(64), .finetune = 13, .volume = 64, .name = "bell\x01"});
  // The orders are not in ascending order on purpose of the checks: entry 1 plays pattern 2, so
  // output that mixed up the entry number and the pattern number would not match.
  song.Orders({0, 2, 1}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  return song.Build();
}

// Checks info's report piece by piece, so a failure names the line that changed. The duration
// follows from the timer and not from a round 20 ms: 3 patterns x 64 rows x 6 ticks are 1152
// ticks, and at 23863 / 1193182 s each they last 23.0394 s, hence 0:23.039 and not 0:23.040.
TEST_F(ModCommands, InfoShowsTheTaggedVariant) {
  const std::string path = Write("tagged.mod", TwoInstrumentSong(test::ModBuilder("6CHN")));
  const Result r = Run({"info", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("title:        sammalkuu test song\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tag:          \"6CHN\": 6 channels, 31 instruments"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("channels:     6"), std::string::npos);
  // Three patterns of 64 rows at speed 6 and tempo 125: 192 rows of 120 ms.
  EXPECT_NE(r.out.find("duration:     0:23.039 (one pass)"), std::string::npos);
  EXPECT_NE(r.out.find("song length:  3"), std::string::npos);
  // C-2 at period 428 gets the word 194: 8354.9 Hz against PAL's 3546895 / 428 = 8287.1 Hz.
  EXPECT_NE(r.out.find("tuning:       +14 cents at C-2 against a PAL tracker (this player's periods count 3.58 "
                       "MHz, PAL's 3.55 MHz); C-1 to B-3 lie +1 to +16 cents\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("orders:       0 2 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("patterns:     3"), std::string::npos);
  EXPECT_NE(r.out.find("of at most 65535)"), std::string::npos);
  // Loop start 200, loop end 200 + 400 bytes; finetune and volume as stored.
  EXPECT_NE(r.out.find("    1  moss bass                 1000         200       600         3      48"),
            std::string::npos)
      << r.out;
  // An unprintable byte of a name shows as '.'; finetune 13 tunes down by 3.
  EXPECT_NE(r.out.find("    2  bell.                       64           0         0        -3      64"),
            std::string::npos);
  // Slots without a sample are listed as well: the song fills two instruments, yet the table goes
  // on to number 31.
  EXPECT_NE(r.out.find("   31  "), std::string::npos);
  EXPECT_NE(r.out.find("check:        plays as in a ProTracker-style tracker: nothing differs"), std::string::npos);
}

TEST_F(ModCommands, InfoReadsAnUntaggedSongAsTheOldVariant) {
  const std::string path = Write("old.mod", TwoInstrumentSong(test::ModBuilder::Untagged()));
  const Result r = Run({"info", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("the old 15-instrument, 4-channel format"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("channels:     4"), std::string::npos);
  EXPECT_NE(r.out.find("   15  "), std::string::npos);
  // The table has to stop at 15 here. The spaces on both sides of the number keep a 16 elsewhere
  // in the report, in a size for instance, from matching.
  EXPECT_EQ(r.out.find("   16  "), std::string::npos);
}

// Renders a song to a WAV and plays the same bytes into the in-memory host, then compares every
// sample. The fade is turned off because the session run directly below applies none of the render
// command's options.
TEST_F(ModCommands, RenderWritesTheSamplesTheMachineGives) {
  test::ModBuilder song("M.K.");
  song.Instrument(1, {.data = test::SampleRamp(2000), .loopStartWords = 0, .loopLengthWords = 1000});
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1}).Cell(0, 16, 1, {.period = 320, .instrument = 1});
  const std::vector<uint8_t> bytes = song.Build();
  const std::string wav = Path("out.wav");
  const Result r = Run({"render", Write("song.mod", bytes), "-o", wav, "--fade-out=0"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("64 rows (one pass)"), std::string::npos) << r.err;

  // The same song through the in-memory host.
  host::MemoryHost memory;
  // One outcome serves both the sink and the session, so it has to be the same object in both
  // calls. It is declared before the sink and the machine and therefore outlives them.
  ModPlayOutcome outcome;
  host::SongAudioSink sink(memory, outcome);
  modtool::ModOptions options;
  machine::Machine pc(modtool::ModMachineConfig(options), sink);
  machine::CurrentMachine current(pc);
  ModPlaySettings settings;
  // The settings hold a pointer to the song, so bytes must stay alive and unchanged until the
  // session has returned.
  settings.song = &bytes;
  host::RunSongSession(pc, settings, outcome);

  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  // libsndfile counts frames here, and a stereo frame is two values: the buffer needs twice
  // info.frames, while the read below takes and returns the plain frame count.
  std::vector<int16_t> samples(static_cast<size_t>(info.frames) * 2);
  EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  EXPECT_EQ(samples, memory.Audio());
  // Keeps the comparison above from passing on two empty or cut-off recordings. One pattern is 64
  // rows x 6 ticks of about 20 ms, some 7.68 s, so more than 7 s of stereo samples must be there.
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
  // 1.5 s are 66150 frames; the tolerance of 2 leaves room for rounding where the time limit falls
  // between two samples.
  EXPECT_NEAR(double(info.frames), 1.5 * 44100, 2);
}

// Each song is refused for a different reason, and each refusal has to give the failure code, one
// line that contains the message, and no output file. The last part runs info on a path that does
// not exist, where the system's own reason must appear in the message.
TEST_F(ModCommands, ErrorsAreOneLineAndNothingIsWritten) {
  test::ModBuilder nineChannels("9CHN");
  test::ModBuilder badOrder("M.K.");
  badOrder.Order(100, 200);
  std::vector<uint8_t> tooLarge = test::ModBuilder("M.K.").Build();
  tooLarge.resize(70000);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"nine.mod", nineChannels.Build(), {}, "tag \"9CHN\" names more than 8 channels"},
      {"order.mod", badOrder.Build(), {}, "order entry 100 names pattern 200"},
      {"big.mod", tooLarge, {}, "big.mod: 70000 bytes: the player holds songs of at most 65535 bytes, as the "
                                "presentation's loader reads the song as one 64 KB segment"},
  };
  for (const Case& c : cases) {
    const std::string song = Write(c.name, c.bytes);
    // The output is named after the case, so a file left by one case could not be taken for the
    // output of another.
    const std::string wav = Path(c.name + ".wav");
    const Result r = Run({"render", song, "-o", wav});
    EXPECT_EQ(r.code, modtool::kExitFailure) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(wav)) << c.name;
  }

  const Result missing = Run({"info", Path("nowhere.mod")});
  EXPECT_EQ(missing.code, modtool::kExitFailure);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  EXPECT_NE(missing.err.find("No such file"), std::string::npos);
}

// Files of other kinds are refused by every command, with what they are, in
// one line and with nothing written.
TEST_F(ModCommands, AFileThatIsNoSongIsNamedByEveryCommand) {
  std::vector<uint8_t> xm(3000), s3m(3000), it(3000);
  const std::string xmMark = "Extended Module: moss";
  // Apart from their marks the three buffers are zeros, so the marks are all that tells these
  // files apart. XM and IT carry theirs at the start and S3M at byte 44; copying 4 characters
  // leaves out the literal's closing zero.
  std::copy(xmMark.begin(), xmMark.end(), xm.begin());
  std::copy_n("SCRM", 4, s3m.begin() + 44);
  std::copy_n("IMPM", 4, it.begin());
  const std::string notes = "the moon over the moss\n";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* what;
  } files[] = {
      {"notes.txt", std::vector<uint8_t>(notes.begin(), notes.end()), "a text file"},
      {"empty.mod", {}, "an empty file"},
      {"tune.xm", xm, "an XM module"},
      {"tune.s3m", s3m, "an S3M module"},
      {"tune.it", it, "an IT module"},
      {"zeros.mod", std::vector<uint8_t>(70000, 0), "its song length is 0"},
  };
  // Six files times three commands give 18 runs, each of which has to name the file and its kind
  // in the same way.
  for (const auto& file : files) {
    const std::string path = Write(file.name, file.bytes);
    for (const char* command : {"info", "check", "render"}) {
      // Render gets an output because without one the parser would refuse it as a usage error, and
      // the song would not be looked at.
      const Result r = std::string(command) == "render" ? Run({command, path, "-o", Path("out.wav")}) : Run({command, path});
      EXPECT_EQ(r.code, modtool::kExitFailure) << command << " " << file.name;
      EXPECT_EQ(r.out, "") << command << " " << file.name;
      // A position of 0 means that the message starts with the program's name and the path, not
      // merely that it contains them.
      EXPECT_EQ(r.err.find("sammalkuu-mod: " + path + ": "), 0u) << r.err;
      EXPECT_NE(r.err.find(file.what), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("(this player reads ProTracker-style MOD files)\n"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // One check after the loop is enough, as all six renders were given this same path and nothing
  // removes it in between.
  EXPECT_FALSE(fs::exists(Path("out.wav")));
}

// The refusal has to come from the sizes in the song's header and not from the file's length: five
// samples of 60000 bytes are 300000, more than the 262144 bytes of a 256 KB card, though the file
// itself is only 4000 bytes long.
TEST_F(ModCommands, TooLittleCardMemorySaysHowMuchIsMissing) {
  test::ModBuilder song("M.K.");
  // A header that claims five 60000-byte samples, in a file cut short: the
  // loader places what the header says, more than 256 KB of card memory.
  for (int n = 1; n <= 5; ++n) song.Instrument(n, {.data = {1, 2}, .lengthWords = 30000});
  std::vector<uint8_t> bytes = song.Build();
  bytes.resize(4000);
  const std::string path = Write("wide.mod", bytes);
  const Result r = Run({"render", path, "-o", Path("wide.wav"), "--gus-memory-kb", "256"});
  EXPECT_EQ(r.code, modtool::kExitFailure);
  // 16 + 64 zero bytes + 300000 sample bytes, one bank move of the fifth sample.
  EXPECT_NE(r.err.find("the card holds 262144"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bytes are missing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("wide.wav")));
  // The same file renders with the default card memory, which shows that the size of the card
  // caused the refusal above. It has to come last because it writes to the path whose absence was
  // just checked.
  EXPECT_EQ(Run({"render", path, "-o", Path("wide.wav")}).code, 0);
}

// Returns the interleaved left and right samples, or nothing if the file cannot be opened. Two
// unreadable files would therefore compare equal, so callers check exit codes or sizes as well.
// The file must be stereo, since the buffer has room for two values a frame. The format is reduced
// to its container type and is left untouched on failure.
std::vector<int16_t> ReadSound(const std::string& path, int* format = nullptr) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<int16_t> samples(static_cast<size_t>(info.frames) * 2);
  sf_readf_short(file, samples.data(), info.frames);
  sf_close(file);
  if (format != nullptr) *format = info.format & SF_FORMAT_TYPEMASK;
  return samples;
}

// A looped square wave on channel 0 that sounds to the song's end.
std::vector<uint8_t> SoundingSong(int rows = 64) {
  test::ModBuilder song("M.K.");
  std::vector<uint8_t> square(64);
  // As signed bytes 0x50 is +80 and 0xB0 is -80, so the wave swings evenly around zero, and no
  // sample of it is itself silent.
  for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 0x50 : 0xB0;
  song.Instrument(1, {.data = square, .loopStartWords = 0, .loopLengthWords = 32});
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  // Effect B with parameter 0 jumps back to order entry 0, which ends the pass after the given
  // number of rows: with rows = 8 the jump stands in row 7. It sits on channel 1 to leave the
  // note's cell on channel 0 alone.
  if (rows < 64) song.Cell(0, rows - 1, 1, {.effect = 0xB, .param = 0});
  return song.Build();
}

// Places are counted along the order list, not per pattern: pattern 0 stands at entries 0 and 2,
// so its one E63 counts twice and, with the EE1 of pattern 1, makes 3. The report numbers channels
// from 1, so the cell on channel index 3 appears as channel 4.
TEST_F(ModCommands, CheckListsEachPlaceAndExitsThree) {
  test::ModBuilder song("M.K.");
  song.Orders({0, 1, 0}).Cell(0, 5, 0, {.effect = 0xE, .param = 0x63}).Cell(1, 9, 3, {.effect = 0xE, .param = 0xE1});
  const std::string path = Write("loops.mod", song.Build());
  const Result r = Run({"check", path});
  EXPECT_EQ(r.code, modtool::kExitDiffers);
  const std::string where = path + ": order ";
  EXPECT_NE(r.out.find(where + "  0  pattern   0  row  5  channel 1  E63: pattern loop is ignored"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(where + "  1  pattern   1  row  9  channel 4  EE1: pattern delay is ignored"), std::string::npos);
  EXPECT_NE(r.out.find(where + "  2  pattern   0  row  5  channel 1  E63"), std::string::npos);
  EXPECT_NE(r.out.find(": 3 places where the player differs"), std::string::npos);

  const Result quiet = Run({"check", "--quiet", path});
  EXPECT_EQ(quiet.code, modtool::kExitDiffers);
  EXPECT_EQ(quiet.out, path + ": 3 places where the player differs from a ProTracker-style tracker: 2 pattern loop, "
                              "1 pattern delay\n");

  // The presentation's own song, written for this player: one line, its
  // vibrato counted there; each place with --verbose. And a missing file.
  const std::string builtIn = Write("built_in.mod", {songBlob, songBlob + songBlobSize});
  // Vibrato depth is listed but not counted as a difference, which is why this song gives exit
  // code 0 while loops.mod above does not.
  const Result own = Run({"check", builtIn});
  EXPECT_EQ(own.code, 0) << own.out;
  EXPECT_EQ(std::count(own.out.begin(), own.out.end(), '\n'), 1) << own.out;
  EXPECT_NE(own.out.find(" vibrato depth (not counted; --verbose lists them)\n"), std::string::npos) << own.out;
  const Result verbose = Run({"check", "--verbose", builtIn});
  EXPECT_EQ(verbose.code, 0);
  EXPECT_GT(std::count(verbose.out.begin(), verbose.out.end(), '\n'), 1);
  EXPECT_NE(verbose.out.find(": vibrato at half the depth of ProTracker's\n"), std::string::npos);
  // The readable song comes first here, so its success must not hide the failure of the file after
  // it.
  const Result missing = Run({"check", builtIn, Path("nowhere.mod")});
  EXPECT_EQ(missing.code, modtool::kExitFailure);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  // A file that cannot be read outweighs a song that differs, before or after it.
  EXPECT_EQ(Run({"check", Path("nowhere.mod"), path}).code, modtool::kExitFailure);
  EXPECT_EQ(Run({"check", path, Path("nowhere.mod")}).code, modtool::kExitFailure);
}

// Renders the same 3 s to three places and takes the WAV as the reference, once its size is known
// to be right: 3 s x 44100 frames x 2 channels. The spelling a.FLAC also shows that the case of an
// extension does not matter.
TEST_F(ModCommands, WavFlacAndStandardOutputHoldTheSameSamples) {
  const std::string song = Write("song.mod", TwoInstrumentSong(test::ModBuilder("M.K.")));
  ASSERT_EQ(Run({"render", song, "-o", Path("a.wav"), "--seconds", "3"}).code, 0);
  ASSERT_EQ(Run({"render", song, "-o", Path("a.FLAC"), "--seconds", "3"}).code, 0);
  // With the sound on standard output, the summary has to go to standard error, or its text would
  // end up inside the WAV.
  const Result piped = Run({"render", song, "-o", "-", "--seconds", "3"});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_NE(piped.err.find("to standard output"), std::string::npos);

  int wavFormat = 0, flacFormat = 0;
  const std::vector<int16_t> wav = ReadSound(Path("a.wav"), &wavFormat);
  ASSERT_EQ(wav.size(), 2u * 3 * 44100);
  EXPECT_EQ(wavFormat, SF_FORMAT_WAV);
  EXPECT_EQ(ReadSound(Path("a.FLAC"), &flacFormat), wav);
  EXPECT_EQ(flacFormat, SF_FORMAT_FLAC);
  EXPECT_LT(fs::file_size(Path("a.FLAC")), fs::file_size(Path("a.wav")));
  // The stream's header holds the real sizes, then the same samples.
  const std::string written = Write("piped.wav", {piped.out.begin(), piped.out.end()});
  EXPECT_EQ(fs::file_size(written), fs::file_size(Path("a.wav")));
  // Reading the stream back through libsndfile tests its header too, since the number of frames
  // comes from the sizes written there.
  EXPECT_EQ(ReadSound(written), wav);
  EXPECT_EQ(piped.out.substr(0, 4), "RIFF");

  // On Linux every write to /dev/full fails for lack of space. The exit code is taken before Slurp
  // closes the stream, so the command itself must notice the failure, even if the data was still
  // in a buffer. The message is compared whole: no summary of success may stand beside it.
  const Result full = Run({"render", song, "-o", "-", "--seconds", "3"}, "/dev/full");
  EXPECT_EQ(full.code, modtool::kExitFailure);
  EXPECT_EQ(full.err, "sammalkuu-mod: writing standard output: No space left on device\n");

  // A device gets WAV, written in place: /dev/null takes it all, /dev/full none.
  const Result null = Run({"render", song, "-o", "/dev/null", "--seconds", "3"});
  EXPECT_EQ(null.code, 0) << null.err;
  // 25 rows are 150 ticks of 23863 / 1193182 s, which is 2.9999 s. The 26th row has thus just
  // begun when the limit of 3 s is reached, and it is counted.
  EXPECT_NE(null.err.find("3.000 s of song, 26 rows (time limit) to /dev/null"), std::string::npos) << null.err;
  const Result noSpace = Run({"render", song, "-o", "/dev/full", "--seconds", "3"});
  EXPECT_EQ(noSpace.code, modtool::kExitFailure);
  EXPECT_NE(noSpace.err.find("No space left on device"), std::string::npos) << noSpace.err;
}

TEST_F(ModCommands, LoopsPlayThePassAgainAndStartOrderStartsThere) {
  const std::string song = Write("song.mod", TwoInstrumentSong(test::ModBuilder("M.K.")));
  ASSERT_EQ(Run({"render", song, "-o", Path("one.wav")}).code, 0);
  const Result twice = Run({"render", song, "-o", Path("two.wav"), "--loops", "2"});
  ASSERT_EQ(twice.code, 0);
  EXPECT_NE(twice.err.find("384 rows (2 passes)"), std::string::npos) << twice.err;
  const double one = double(ReadSound(Path("one.wav")).size() / 2);
  // One tick in sound frames, about 882. The length comparisons below allow this much, because a
  // different number of passes or another starting place may move the end by a part of a tick.
  const double tickFrames = 44100.0 * 23863 / 1193182;
  EXPECT_NEAR(double(ReadSound(Path("two.wav")).size() / 2), 2 * one, tickFrames);

  // Entry 1 of 0 2 1 is pattern 2; the pass then runs 1, wraps to 0 and 2.
  const Result later = Run({"render", song, "-o", Path("later.wav"), "--start-order", "1", "--trace"});
  ASSERT_EQ(later.code, 0) << later.err;
  // The clock starts at 0 with the chosen entry, unlike with --start, where the trace keeps the
  // song's own time.
  EXPECT_EQ(later.out.substr(0, 40), "   0.000  order   1  pattern   2  row  0");
  EXPECT_NEAR(double(ReadSound(Path("later.wav")).size() / 2), one, tickFrames);

  // The entries are 0 to 2, so 3 is the first one past the end. The parser cannot know this; the
  // error comes once the song is read, as a failure and not as a usage error, and before the
  // output is created.
  const Result beyond = Run({"render", song, "-o", Path("x.wav"), "--start-order", "3"});
  EXPECT_EQ(beyond.code, modtool::kExitFailure);
  EXPECT_NE(beyond.err.find("--start-order 3: the song has 3 order entries"), std::string::npos) << beyond.err;
  EXPECT_FALSE(fs::exists(Path("x.wav")));
}

// --mute leaves a channel's notes out of the sound: the render is that of
// the same song with the channel's cells empty, and not the unmuted one.
TEST_F(ModCommands, AMutedChannelSoundsAsAnEmptyOne) {
  // Builds the song with or without the cells of channel index 1, which is channel 2 on the
  // command line. Their effects, a volume slide and a set volume, touch neither speed nor order;
  // otherwise leaving the cells out would change the timing too, and the two renders could not
  // match.
  const auto build = [](bool secondChannel) {
    test::ModBuilder song("M.K.");
    song.Instrument(1, {.data = test::SampleRamp(2000), .loopStartWords = 0, .loopLengthWords = 1000});
    song.Instrument(2, {.data = test::SampleRamp(600), .volume = 40});
    song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1}).Cell(0, 8, 2, {.period = 254, .instrument = 2});
    if (secondChannel) {
      song.Cell(0, 4, 1, {.period = 320, .instrument = 1})
          .Cell(0, 12, 1, {.period = 214, .instrument = 2, .effect = 0xA, .param = 0x02})
          .Cell(0, 20, 1, {.period = 170, .instrument = 1, .effect = 0xC, .param = 0x30});
    }
    return song.Build();
  };
  const std::string full = Write("full.mod", build(true));
  const std::string empty = Write("empty.mod", build(false));
  ASSERT_EQ(Run({"render", full, "-o", Path("muted.wav"), "--mute", "2", "--fade-out", "0"}).code, 0);
  ASSERT_EQ(Run({"render", empty, "-o", Path("empty.wav"), "--fade-out", "0"}).code, 0);
  ASSERT_EQ(Run({"render", full, "-o", Path("all.wav"), "--fade-out", "0"}).code, 0);
  ASSERT_EQ(Run({"render", full, "-o", Path("none.wav"), "--mute", "1,2,3", "--fade-out", "0"}).code, 0);
  const std::vector<int16_t> muted = ReadSound(Path("muted.wav"));
  EXPECT_EQ(muted, ReadSound(Path("empty.wav")));
  // Without this, a song whose second channel made no sound anyway would pass the comparison
  // above.
  EXPECT_NE(muted, ReadSound(Path("all.wav")));
  const std::vector<int16_t> none = ReadSound(Path("none.wav"));
  // all_of is true for an empty list, so the equal length is what shows that muting silences the
  // song without shortening it.
  EXPECT_EQ(none.size(), muted.size());
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](int16_t s) { return s == 0; }));
}

// --start begins the render at the retrace at or before that song time:
// the whole render's samples from there on, and past the end nothing.
TEST_F(ModCommands, AStartBeginsTheRenderThereInTheWholeRender) {
  const std::string song = Write("song.mod", TwoInstrumentSong(test::ModBuilder("M.K.")));
  ASSERT_EQ(Run({"render", song, "-o", Path("whole.wav"), "--fade-out", "0"}).code, 0);
  // Row 17 begins after 17 x 6 = 102 ticks, at 2.0399 s. The trace shows 2.039, so digits past the
  // milliseconds are cut off and not rounded.
  const Result later = Run({"render", song, "-o", Path("later.wav"), "--fade-out", "0", "--start", "2", "--trace"});
  ASSERT_EQ(later.code, 0) << later.err;
  // The trace starts with the first row to start from there (row 16 began
  // at 1.92 s), on the song's own clock.
  EXPECT_EQ(later.out.substr(0, 40), "   2.039  order   0  pattern   0  row 17") << later.out;
  const std::vector<int16_t> whole = ReadSound(Path("whole.wav"));
  const std::vector<int16_t> from = ReadSound(Path("later.wav"));
  // A retrace comes every 359200 / 25175000 s, which is 629 whole sound frames and a part; adding
  // 1 rounds up to 630. Starting with size_t makes the product 64 bits wide on a 64-bit system:
  // 44100 x 359200 does not fit in 32.
  const size_t retraceFrames = size_t{44100} * 359200 / 25175000 + 1;
  bool found = false;
  // Tries each possible starting frame from 87570 to 88200, the last retrace interval before 2 s.
  // The size is compared first: it admits a single k and also keeps std::equal within the whole
  // render.
  for (size_t k = 2 * 44100 - retraceFrames; k <= 2 * 44100 && !found; ++k) {
    found = whole.size() == from.size() + 2 * k && std::equal(from.begin(), from.end(), whole.begin() + 2 * long(k));
  }
  EXPECT_TRUE(found);
  const Result past = Run({"render", song, "-o", Path("past.wav"), "--start", "23.04"});
  EXPECT_EQ(past.code, modtool::kExitFailure);
  EXPECT_NE(past.err.find("--start 0:23.040 is past the end of the song, which lasts 0:23.039"), std::string::npos)
      << past.err;
  EXPECT_FALSE(fs::exists(Path("past.wav")));
  // The song's very end is past it too, the moment before is not.
  modtool::ModOptions options;
  const std::vector<uint8_t> bytes = TwoInstrumentSong(test::ModBuilder("M.K."));
  // The exact length of one pass comes from a run and not from the rounded text of the report, so
  // that the check can stand precisely on the border: a start equal to the length is refused, and
  // one nanosecond less is accepted.
  const ModPlayOutcome pass = modtool::SilentRun(options, bytes);
  options.start = pass.stopTime - pass.startTime;
  EXPECT_NE(modtool::StartPastTheEnd(options, bytes), "");
  options.start -= 1;
  EXPECT_EQ(modtool::StartPastTheEnd(options, bytes), "");
}

TEST_F(ModCommands, TheEndFadesOnlyWhereTheSongStopsOnASound) {
  const std::string sounding = Write("sounding.mod", SoundingSong(8));
  ASSERT_EQ(Run({"render", sounding, "-o", Path("raw.wav"), "--fade-out", "0"}).code, 0);
  ASSERT_EQ(Run({"render", sounding, "-o", Path("click.wav")}).code, 0);
  ASSERT_EQ(Run({"render", sounding, "-o", Path("long.wav"), "--fade-out", "0.5"}).code, 0);
  const std::vector<int16_t> raw = ReadSound(Path("raw.wav"));
  const std::vector<int16_t> click = ReadSound(Path("click.wav"));
  const std::vector<int16_t> faded = ReadSound(Path("long.wav"));
  ASSERT_EQ(click.size(), raw.size());
  ASSERT_EQ(faded.size(), raw.size());
  // A precondition for the rest: if the raw render happened to end on a zero sample, the zeros
  // expected below would prove nothing.
  ASSERT_NE(raw.back(), 0);
  EXPECT_EQ(click.back(), 0);
  EXPECT_EQ(faded.back(), 0);
  const size_t frames = raw.size() / 2;
  const size_t fadeFrames = 882;  // 20 ms
  EXPECT_TRUE(std::equal(raw.begin(), raw.end() - 2 * fadeFrames, click.begin()));
  // The comparison looks at the middle of the fade, 441 frames before the end, where the level has
  // clearly dropped; the factor 2 turns a frame number into the index of its left sample.
  EXPECT_NE(raw[2 * (frames - fadeFrames / 2)], click[2 * (frames - fadeFrames / 2)]);
  // Half way through a fade of 0.5 s, the level is about half.
  const size_t middle = 2 * (frames - 44100 / 4);
  EXPECT_NEAR(double(faded[middle]), double(raw[middle]) / 2, std::abs(double(raw[middle])) * 0.01 + 1);

  // The end sounds on one side only (E80 full left, E8F full right): that
  // side decides, whichever it is.
  for (const uint8_t pan : {uint8_t{0x80}, uint8_t{0x8F}}) {
    // The side is the offset of its sample within a stereo frame, 0 for left and 1 for right, and
    // serves as an index below.
    const int side = pan == 0x80 ? 0 : 1;
    SCOPED_TRACE(side == 0 ? "left" : "right");
    test::ModBuilder oneSide("M.K.");
    std::vector<uint8_t> square(64);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 0x50 : 0xB0;
    oneSide.Instrument(1, {.data = square, .loopStartWords = 0, .loopLengthWords = 32}).Orders({0});
    // The panning comes in row 1, after the note has started, so it is the end of the song that
    // sounds on a single side.
    oneSide.Cell(0, 0, 0, {.period = 428, .instrument = 1}).Cell(0, 1, 0, {.effect = 0xE, .param = pan});
    const std::string path = Write("side.mod", oneSide.Build());
    ASSERT_EQ(Run({"render", path, "-o", Path("side-raw.wav"), "--fade-out", "0"}).code, 0);
    ASSERT_EQ(Run({"render", path, "-o", Path("side.wav")}).code, 0);
    const std::vector<int16_t> sideRaw = ReadSound(Path("side-raw.wav"));
    const std::vector<int16_t> sideFaded = ReadSound(Path("side.wav"));
    ASSERT_EQ(sideFaded.size(), sideRaw.size());
    // Index of the left sample of the last frame. Then last + side is the sample that sounds, and
    // last + 1 - side is its neighbour: for the right side these are last + 1 and last.
    const size_t last = sideRaw.size() - 2;
    ASSERT_NE(sideRaw[last + side], 0);
    ASSERT_EQ(sideRaw[last + 1 - side], 0);
    EXPECT_EQ(sideFaded[last + side], 0);
    EXPECT_TRUE(std::equal(sideRaw.begin(), sideRaw.end() - 2 * fadeFrames, sideFaded.begin()));
  }

  // A song whose note has ended is left as it is.
  test::ModBuilder quiet("M.K.");
  // The sample has no loop: 200 bytes at roughly 8.3 kHz are over after about 24 ms, while the
  // pattern goes on for more than 7 s. The end is silent, and the default fade must change
  // nothing.
  quiet.Instrument(1, {.data = test::SampleRamp(200)}).Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  const std::string ended = Write("ended.mod", quiet.Build());
  ASSERT_EQ(Run({"render", ended, "-o", Path("e0.wav"), "--fade-out", "0"}).code, 0);
  ASSERT_EQ(Run({"render", ended, "-o", Path("e1.wav")}).code, 0);
  EXPECT_EQ(ReadSound(Path("e0.wav")), ReadSound(Path("e1.wav")));
}

TEST_F(ModCommands, AClippingLevelIsReportedWithItsCount) {
  test::ModBuilder song("8CHN");
  std::vector<uint8_t> square(64);
  // 0x7F and 0x80 are the largest and the smallest signed byte. Eight channels start this wave in
  // the same row at the same pitch, so their peaks add up and exceed 16 bits at master volume 18.
  for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 0x7F : 0x80;
  song.Instrument(1, {.data = square, .loopStartWords = 0, .loopLengthWords = 32});
  song.Orders({0});
  for (int c = 0; c < 8; ++c) song.Cell(0, 0, c, {.period = 428, .instrument = 1}).Cell(0, 7, c, {.effect = 0xB});
  const std::string path = Write("loud.mod", song.Build());
  const Result loud = Run({"render", path, "-o", Path("loud.wav"), "--master-volume", "18", "--fade-out", "0"});
  ASSERT_EQ(loud.code, 0) << loud.err;
  const std::vector<int16_t> samples = ReadSound(Path("loud.wav"));
  // Counts single samples, left and right apart, because the report's number is compared with this
  // one. Both ends of the 16-bit range count as full scale.
  const auto clipped = std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s == 32767 || s == -32768; });
  ASSERT_GT(clipped, 0);
  EXPECT_NE(loud.err.find("the level clips: " + std::to_string(clipped) + " samples at full scale at master volume 18"),
            std::string::npos)
      << loud.err;
  const Result soft = Run({"render", path, "-o", Path("soft.wav"), "--master-volume", "2"});
  EXPECT_EQ(soft.err.find("clips"), std::string::npos) << soft.err;
}

TEST_F(ModCommands, SeveralSongsGoIntoADirectoryUnderTheirNames) {
  fs::create_directories(Path("out"));
  const std::string a = Write("first.mod", SoundingSong(4));
  const std::string b = Write("second.MOD", SoundingSong(8));
  // The slash at the end is what makes the output a directory. Each song keeps its name and
  // changes its extension, and the upper-case .MOD is replaced just like .mod.
  const Result r = Run({"render", a, b, "-o", Path("out") + "/", "--format", "flac"});
  ASSERT_EQ(r.code, 0) << r.err;
  // 4 rows x 6 ticks x about 881.98 frames are 21167 frames, which also shows that the first song
  // was not mixed up with the second, twice as long.
  EXPECT_NEAR(double(ReadSound(Path("out/first.flac")).size() / 2), 4 * 6 * 44100.0 * 23863 / 1193182, 2);
  EXPECT_FALSE(ReadSound(Path("out/second.flac")).empty());
  // A name that is all extension, as a dot-file's, is kept whole.
  const std::string hidden = Write(".song", SoundingSong(4));
  ASSERT_EQ(Run({"render", hidden, "-o", Path("out") + "/"}).code, 0);
  EXPECT_TRUE(fs::exists(Path("out/.song.wav")));

  // The two songs lie in different directories but share a file name, so both would become
  // out/first.wav. The command has to refuse this and not let the second replace the first.
  fs::create_directories(Path("other"));
  const std::string twin = (fs::path(Path("other")) / "first.mod").string();
  fs::copy_file(a, twin);
  const Result same = Run({"render", a, twin, "-o", Path("out") + "/"});
  EXPECT_EQ(same.code, modtool::kExitFailure);
  EXPECT_NE(same.err.find("would both write"), std::string::npos) << same.err;
  const Result missingDir = Run({"render", a, "-o", Path("nowhere") + "/"});
  EXPECT_EQ(missingDir.code, modtool::kExitFailure);
  EXPECT_NE(missingDir.err.find("No such file or directory"), std::string::npos) << missingDir.err;
}

// The table holds command lines that must end in the parser, each with its exit code and a piece
// of the expected text. After it come the complete wording of two errors and then command lines
// that are accepted, with the options they result in.
TEST(ModCommandLine, UsageErrorsHelpAndVersion) {
  struct Case {
    std::vector<std::string_view> args;
    int code;
    std::string text;  // expected in stdout (code 0) or stderr (code 2)
  } cases[] = {
      {{"--help"}, 0, "usage: sammalkuu-mod COMMAND"},
      {{"--version"}, 0, "sammalkuu-mod "},
      {{"-V"}, 0, "sammalkuu-mod "},
      {{"-h"}, 0, "usage: sammalkuu-mod COMMAND"},
      {{"render", "--help"}, 0, "usage: sammalkuu-mod render FILE -o OUT.wav"},
      {{"info", "--help"}, 0, "usage: sammalkuu-mod info FILE"},
      {{"play", "--help"}, 0, "usage: sammalkuu-mod play FILE"},
      {{}, 2, "a command is needed"},
      {{"mix", "a.mod"}, 2, "unknown command 'mix'"},
      {{"info"}, 2, "a song file is needed"},
      {{"render", "a.mod"}, 2, "render needs -o OUT.wav"},
      {{"render", "a.mod", "-o", "a.mp3"}, 2, "render writes a .wav or .flac file"},
      {{"render", "a.mod", "-o", ".wav"}, 2, "render writes a .wav or .flac file"},
      {{"render", "a.mod", "b.mod", "-o", "a.wav"}, 2, "several songs need -o DIR/"},
      {{"render", "a.mod", "-o", "a.wav", "--format", "flac"}, 2, "--format is for -o DIR/"},
      {{"render", "a.mod", "-o", "d/", "--format=ogg"}, 2, "--format takes wav or flac"},
      {{"render", "a.mod", "-o", "-", "--trace"}, 2, "would both write to standard output"},
      {{"render", "a.mod", "-o", "a.wav", "--loops", "0"}, 2, "--loops takes 1 to 100"},
      {{"render", "a.mod", "-o", "a.wav", "--start-order", "256"}, 2, "--start-order takes"},
      {{"render", "a.mod", "-o", "a.wav", "--fade-out=-1"}, 2, "--fade-out takes a number"},
      {{"render", "a.mod", "-o", "a.wav", "--trace=yes"}, 2, "--trace takes no value"},
      {{"render", "a.mod", "-o"}, 2, "-o needs a value"},
      {{"check", "a.mod", "--loops", "2"}, 2, "unknown option '--loops'"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "0"}, 2, "--seconds must be above 0"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "1801"}, 2, "at most 1800"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "ten"}, 2, "--seconds takes a number"},
      {{"render", "a.mod", "-o", "a.wav", "--gus-memory-kb", "300"}, 2, "256, 512, 768 or 1024"},
      {{"render", "a.mod", "-o", "a.wav", "--master-volume", "19"}, 2, "0 to 18"},
      {{"info", "a.mod", "--trace"}, 2, "unknown option '--trace'"},
      {{"play", "a.mod", "--mute", "9"}, 2, "--mute takes channels from 1 to 8"},
      {{"play", "a.mod", "--mute", "0"}, 2, "--mute takes channels from 1 to 8"},
      {{"render", "a.mod", "-o", "a.wav", "--mute", "1,"}, 2, "--mute takes channels"},
      {{"render", "a.mod", "-o", "a.wav", "--mute", ",2"}, 2, "--mute takes channels"},
      {{"info", "a.mod", "--mute", "2"}, 2, "unknown option '--mute'"},
      {{"render", "a.mod", "-o", "a.wav", "--start", "1801"}, 2, "at most 1800"},
      {{"check", "a.mod", "--start", "2"}, 2, "unknown option '--start'"},
      // An option where a value belongs is not taken as the value; "-" is not an option.
      {{"render", "a.mod", "-o", "--trace"}, 2, "-o needs a value"},
      {{"play", "a.mod", "--seconds", "-1"}, 2, "--seconds needs a value"},
      {{"render", "a.mod", "-o", "-", "--trace"}, 2, "--trace and -o - would both write"},
      // A value given twice is an error, never a silent choice of the last.
      {{"render", "a.mod", "-o", "a.wav", "-o", "b.wav"}, 2, "-o is given more than once"},
      {{"render", "a.mod", "-o", "a.wav", "--output", "b.wav"}, 2, "--output is given more than once"},
      {{"play", "a.mod", "--seconds", "1", "--seconds", "2"}, 2, "--seconds is given more than once"},
      {{"play", "a.mod", "--trace", "--trace"}, 2, "--trace is given more than once"},
      // Seconds in the rule that sammalkuu keeps too: no point without a digit after it.
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "5."}, 2, "--seconds takes a number"},
      {{"render", "a.mod", "-o", "a.wav", "--fade-out", "."}, 2, "--fade-out takes a number"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "1800.000000001"}, 2, "at most 1800"},
      {{"render", "a.mod", "-o", "a.wav", "--seconds", "99999999999999999999999"}, 2, "at most 1800"},
      // A value's control bytes reach the terminal escaped.
      {{"render", "a.mod", "-o", "a\x1b]0;x\x07"}, 2, "(WAV): 'a\\x1B]0;x\\x07'"},
  };
  for (const Case& c : cases) {
    const modtool::ModCommandLine line = modtool::ParseModCommandLine(c.args);
    // Help and version count as not running too; only the exit code tells them from an error, and
    // it also selects the stream to look at.
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitCode, c.code) << c.text;
    const std::string& text = c.code == 0 ? line.stdoutText : line.stderrText;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // A usage error: the problem on one line, then where to read more.
    if (c.code == 2) {
      // If the text has no newline, find returns npos, and npos + 1 wraps to 0: the whole text is
      // then compared with the hint, and the check fails as it should.
      const std::string after = text.substr(text.find('\n') + 1);
      EXPECT_TRUE(after == "Try 'sammalkuu-mod --help'.\n" || (after.starts_with("Try 'sammalkuu-mod ") &&
                  after.ends_with(" --help'.\n") && std::count(after.begin(), after.end(), '\n') == 1)) << text;
    }
  }
  // A problem within a known command points to the help of that command, whereas an unknown
  // command, below, can only point to the general help.
  EXPECT_EQ(modtool::ParseModCommandLine(std::vector<std::string_view>{"render", "a.mod"}).stderrText,
            "sammalkuu-mod: render needs -o OUT.wav, OUT.flac, - or DIR/\nTry 'sammalkuu-mod render --help'.\n");
  EXPECT_EQ(modtool::ParseModCommandLine(std::vector<std::string_view>{"mix"}).stderrText,
            "sammalkuu-mod: unknown command 'mix'\nTry 'sammalkuu-mod --help'.\n");
  // A value as the next word or after '='; an upper-case extension names its format.
  const std::vector<std::string_view> good = {"render", "a.mod", "-o", "A.FLAC", "--seconds=12.25",
                                              "--master-volume", "14", "--trace", "--loops=3",
                                              "--start-order", "2", "--fade-out=0.5"};
  const modtool::ModCommandLine line = modtool::ParseModCommandLine(good);
  ASSERT_TRUE(line.run) << line.stderrText;
  // Times are kept as whole nanoseconds, so 12.25 s becomes exactly 12250000000, with no
  // floating-point remainder to allow for.
  EXPECT_EQ(line.options.seconds, 12'250'000'000ull);
  EXPECT_EQ(line.options.masterVolume, 14);
  EXPECT_TRUE(line.options.trace);
  EXPECT_EQ(line.options.format, modtool::SoundFormat::kFlac);
  EXPECT_EQ(line.options.loops, 3u);
  EXPECT_EQ(line.options.startOrder, 2);
  EXPECT_EQ(line.options.fadeOut, 500'000'000ull);
  const std::vector<std::string_view> several = {"render", "a.mod", "b.mod", "-o", "out/", "--format", "flac"};
  const modtool::ModCommandLine many = modtool::ParseModCommandLine(several);
  ASSERT_TRUE(many.run);
  EXPECT_TRUE(many.options.toDirectory);
  EXPECT_EQ(many.options.songPaths.size(), 2u);
  // Several songs to play one after the other; channels to mute, and the
  // song time to begin at.
  const std::vector<std::string_view> play = {"play", "a.mod", "b.mod", "--mute", "2,4,2", "--start=1.5"};
  const modtool::ModCommandLine player = modtool::ParseModCommandLine(play);
  ASSERT_TRUE(player.run) << player.stderrText;
  EXPECT_EQ(player.options.songPaths.size(), 2u);
  // Channel n is bit n - 1, so 2 and 4 set bits 1 and 3. Naming channel 2 twice is allowed and
  // changes nothing, unlike giving the whole option twice.
  EXPECT_EQ(player.options.mutedChannels, 0b1010);
  EXPECT_EQ(player.options.start, 1'500'000'000ull);
  EXPECT_EQ(modtool::ParseModCommandLine(std::vector<std::string_view>{"play", "a.mod", "--mute", "8,1"})
                .options.mutedChannels,
            0b1000'0001);
}

}  // namespace
