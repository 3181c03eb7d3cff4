/*
 * Checks how the words of a command line and the text of a settings file become one set of options
 * or a refusal. ParseCommandLine does this in a single call: it returns options with run set, or
 * run false with an exit code and the text for standard output or standard error. Many of the
 * tests are tables whose rows hold the input and either a check on the options or a part of the
 * expected message. Parse calls it without settings and ParseWith with them, which shows how the
 * two sources give way to each other. Times, paths and sizes are compared as plain values.
 */
#include "host/core/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

// Parses without a settings file. The vector is gone when the function returns, but the views in
// it point at text that belongs to the caller, mostly string literals.
CommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

// These defaults are the ground the tables below build on: a row there names what it changes and
// leaves the rest as it is here.
TEST(OptionsTest, NoOptionsRunTheDefaultPcInAWindow) {
  const CommandLine line = Parse({});
  ASSERT_TRUE(line.run);
  EXPECT_TRUE(line.stdoutText.empty());
  EXPECT_TRUE(line.stderrText.empty());
  const Options& o = line.options;
  EXPECT_TRUE(o.Windowed());
  EXPECT_FALSE(o.Recording());

  // Without --clock the machine starts at the time handed in, so the test passes a fixed one
  // instead of the real time of day.
  const machine::MachineConfig config = o.MachineConfig(DosTime{7, 8, 9, 0});
  EXPECT_EQ(config.profile, &machine::kProfile486);
  EXPECT_EQ(config.heapBytes, 512u * 1024);
  EXPECT_EQ(config.startTime.hour, 7);
  EXPECT_EQ(config.startTime.minute, 8);
  EXPECT_EQ(config.startTime.second, 9);
  // The ports are a list, here with the single port 0x220. With --gus-port none the list is empty.
  EXPECT_EQ(config.gusBasePorts, std::vector<uint16_t>{0x220});
  EXPECT_EQ(config.gusMemoryBytes, 1024u * 1024);
  EXPECT_FALSE(config.tracePorts);
  // The default shape is 4:3 with 1080 rows, and 1080 * 4 / 3 gives the width of 1440.
  EXPECT_EQ(o.recording.videoWidth, 1440);
  EXPECT_EQ(o.recording.videoHeight, 1080);
}

// A command line that has to be accepted, and the check run on the options it gives. The check
// looks at the fields its row is about and leaves the others alone.
struct GoodCase {
  std::vector<std::string_view> args;
  std::function<void(const Options&)> check;
};

// A value may be a word of its own or follow '=', and the rows mix the two forms. Rows without
// words check what holds when nothing is said.
TEST(OptionsTest, AcceptsEveryOptionInBothSpellings) {
  // Zero has two meanings in these rows: from MaxRunNs it stands for no limit, from LingerNs for a
  // final screen that does not stay. After '=' a value may begin with a dash, as in
  // --screenshot-dir=-odd, where a word of its own would look like an option. Numbers such as -6
  // for --volume are taken in both forms.
  const std::vector<GoodCase> cases = {
      {{"--headless"}, [](const Options& o) { EXPECT_FALSE(o.Windowed()); }},
      {{"--fullscreen"}, [](const Options& o) { EXPECT_TRUE(o.fullscreen && o.Windowed()); }},
      {{}, [](const Options& o) {
         // The scale 0 lies outside the range of 1 to 12 that --window-scale takes, so it can only
         // mean that no scale was given.
         EXPECT_EQ(o.window.scaling, Scaling::kSharp);
         EXPECT_FALSE(o.window.scanlines);
         EXPECT_EQ(o.window.windowScale, 0);
       }},
      {{"--scaling", "nearest", "--scanlines", "--window-scale=12"},
       [](const Options& o) {
         EXPECT_EQ(o.window.scaling, Scaling::kNearest);
         EXPECT_TRUE(o.window.scanlines);
         EXPECT_EQ(o.window.windowScale, 12);
       }},
      {{"--scaling=smooth", "--window-scale", "1"},
       [](const Options& o) {
         EXPECT_EQ(o.window.scaling, Scaling::kSmooth);
         EXPECT_EQ(o.window.windowScale, 1);
       }},
      {{"--machine", "386"}, [](const Options& o) { EXPECT_EQ(o.profile, &machine::kProfile386); }},
      {{"--machine=486"}, [](const Options& o) { EXPECT_EQ(o.profile, &machine::kProfile486); }},
      {{"--heap-kb", "0"}, [](const Options& o) { EXPECT_EQ(o.MachineConfig({}).heapBytes, 0u); }},
      {{"--heap-kb=640"}, [](const Options& o) { EXPECT_EQ(o.MachineConfig({}).heapBytes, 640u * 1024); }},
      {{"--clock", "23:59:07"},
       [](const Options& o) {
         // The time handed in, 1:02:03 and 4 hundredths, must be replaced as a whole. If its
         // hundredths were kept, two runs with the same --clock could start at different moments.
         const DosTime t = o.MachineConfig({1, 2, 3, 4}).startTime;
         EXPECT_EQ(t.hour, 23);
         EXPECT_EQ(t.minute, 59);
         EXPECT_EQ(t.second, 7);
         EXPECT_EQ(t.hundredths, 0);
       }},
      {{"--gus-port", "0x210"},
       [](const Options& o) { EXPECT_EQ(o.MachineConfig({}).gusBasePorts, std::vector<uint16_t>{0x210}); }},
      {{"--gus-port=270"},
       [](const Options& o) { EXPECT_EQ(o.MachineConfig({}).gusBasePorts, std::vector<uint16_t>{0x270}); }},
      {{"--gus-port", "none"}, [](const Options& o) { EXPECT_TRUE(o.MachineConfig({}).gusBasePorts.empty()); }},
      {{"--gus-memory-kb", "256"},
       [](const Options& o) { EXPECT_EQ(o.MachineConfig({}).gusMemoryBytes, 256u * 1024); }},
      {{"--record", "out/run.MKV", "--record-size", "640x480"},
       [](const Options& o) {
         // A recording takes the window's place, so Windowed is false here without --headless. The
         // ending is recognised in capitals too, and the path is kept as it was written.
         EXPECT_TRUE(o.Recording());
         EXPECT_FALSE(o.Windowed());
         EXPECT_EQ(o.recording.mediaPath, "out/run.MKV");
         EXPECT_EQ(o.recording.videoWidth, 640);
         EXPECT_EQ(o.recording.videoHeight, 480);
       }},
      {{"--record", "a.mp4"},
       [](const Options& o) {
         // What a video gets when nothing but its path is given. The presets and the single
         // options further down change these values.
         EXPECT_EQ(o.recording.aspect, host::PictureAspect::k4x3);
         EXPECT_EQ(o.recording.crf, host::kDefaultCrf);
         EXPECT_EQ(o.recording.chroma, host::ChromaFormat::k420);
         EXPECT_EQ(o.recording.rate, host::VideoRate::kVga);
       }},
      {{"--record", "a.mkv", "--aspect", "16:10", "--crf", "0", "--chroma", "444", "--fps", "60"},
       [](const Options& o) {
         EXPECT_EQ(o.recording.aspect, host::PictureAspect::k16x10);
         // 0 is the lower end of the range and a value in its own right. It must not be taken for
         // a quality that was not given, which would bring back the default.
         EXPECT_EQ(o.recording.crf, 0);
         EXPECT_EQ(o.recording.chroma, host::ChromaFormat::k444);
         EXPECT_EQ(o.recording.rate, host::VideoRate::k60);
       }},
      {{"--record", "a.mp4", "--aspect=4:3", "--crf=51", "--chroma=420", "--fps=50"},
       [](const Options& o) {
         EXPECT_EQ(o.recording.aspect, host::PictureAspect::k4x3);
         EXPECT_EQ(o.recording.crf, 51);
         EXPECT_EQ(o.recording.chroma, host::ChromaFormat::k420);
         EXPECT_EQ(o.recording.rate, host::VideoRate::k50);
       }},
      {{"--record", "a.mp4", "--fps", "70.086"},
       [](const Options& o) { EXPECT_EQ(o.recording.rate, host::VideoRate::kVga); }},
      {{"--record=sound.wav"}, [](const Options& o) { EXPECT_EQ(o.recording.mediaPath, "sound.wav"); }},
      // The default size follows the shape: 1080 rows either way.
      {{"--record", "a.mkv", "--aspect", "16:10"},
       [](const Options& o) {
         // The rows stay at 1080 and the width follows the shape: 1080 * 16 / 10 = 1728.
         EXPECT_EQ(o.recording.videoWidth, 1728);
         EXPECT_EQ(o.recording.videoHeight, 1080);
       }},
      {{"--record", "a.mkv", "--lossless", "--scanlines"},
       [](const Options& o) {
         // Beside a video --scanlines sets the recording's own field. The same switch without a
         // recording leaves that field false, as a row further down checks.
         EXPECT_TRUE(o.recording.lossless);
         EXPECT_TRUE(o.recording.scanlines);
       }},
      {{"--record", "a.mp4"},
       [](const Options& o) {
         EXPECT_FALSE(o.recording.lossless);
         EXPECT_FALSE(o.recording.scanlines);
         EXPECT_EQ(o.recording.audioKbps, 384);
       }},
      {{"--record", "a.mp4", "--audio-bitrate", "192"}, [](const Options& o) { EXPECT_EQ(o.recording.audioKbps, 192); }},
      // In the window, scanlines are the window's alone.
      {{"--scanlines"}, [](const Options& o) { EXPECT_FALSE(o.recording.scanlines); }},
      // A preset's values, and each of them overridden by an option beside it.
      {{"--preset", "web", "--record", "w.mp4"},
       [](const Options& o) {
         // The preset brings 2160 rows, and the 4:3 shape makes them 2160 * 4 / 3 = 2880 columns
         // wide.
         EXPECT_EQ(o.recording.videoWidth, 2880);
         EXPECT_EQ(o.recording.videoHeight, 2160);
         EXPECT_EQ(o.recording.rate, host::VideoRate::k60);
         EXPECT_EQ(o.recording.crf, host::kWebCrf);
         EXPECT_EQ(o.recording.chroma, host::ChromaFormat::k420);
         EXPECT_EQ(o.recording.audioKbps, 384);
         EXPECT_FALSE(o.recording.lossless);
       }},
      {{"--record", "w.mp4", "--fps", "50", "--preset=web", "--record-size", "1920x1080", "--crf", "16",
        "--audio-bitrate", "320"},
       [](const Options& o) {
         // --fps stands before the preset, and the size, the quality and the bit rate stand after
         // it, yet all four win. The preset therefore fills in just what no option names, wherever
         // it stands among the words.
         EXPECT_EQ(o.recording.videoWidth, 1920);
         EXPECT_EQ(o.recording.videoHeight, 1080);
         EXPECT_EQ(o.recording.rate, host::VideoRate::k50);
         EXPECT_EQ(o.recording.crf, 16);
         EXPECT_EQ(o.recording.audioKbps, 320);
       }},
      {{"--preset", "web", "--aspect", "16:10", "--record", "w.mkv"},
       [](const Options& o) {
         // 2160 * 16 / 10 = 3456. The preset's width depends on the shape, so it has to be worked
         // out with --aspect known and cannot be a fixed pair of numbers.
         EXPECT_EQ(o.recording.videoWidth, 3456);
         EXPECT_EQ(o.recording.videoHeight, 2160);
       }},
      {{"--preset", "archive", "--record", "a.mkv"},
       [](const Options& o) {
         EXPECT_TRUE(o.recording.lossless);
         EXPECT_EQ(o.recording.videoWidth, 1600);
         EXPECT_EQ(o.recording.videoHeight, 1200);
         EXPECT_EQ(o.recording.rate, host::VideoRate::kVga);
       }},
      {{"--preset", "archive", "--aspect", "16:10", "--fps", "60", "--record", "a.mkv"},
       [](const Options& o) {
         // A rate and a shape leave the recording lossless. A quality does not, as the next row
         // shows.
         EXPECT_TRUE(o.recording.lossless);
         // The preset's 1200 rows in the wider shape: 1200 * 16 / 10 = 1920.
         EXPECT_EQ(o.recording.videoWidth, 1920);
         EXPECT_EQ(o.recording.rate, host::VideoRate::k60);
       }},
      // A quality asked for beside it is no longer lossless, and then an MP4 will do.
      {{"--preset", "archive", "--crf", "4", "--record", "a.mp4"},
       [](const Options& o) {
         // The quality takes the place of the preset's lossless setting and of nothing else, so
         // the 1200 rows stay. An explicit --lossless beside --crf is refused instead, as the bad
         // cases check: there the two were both asked for by name.
         EXPECT_FALSE(o.recording.lossless);
         EXPECT_EQ(o.recording.crf, 4);
         EXPECT_EQ(o.recording.videoHeight, 1200);
       }},
      // A video and a WAV, in either order: both are written.
      {{"--record", "run.mp4", "--record", "run.wav", "--record-size", "640x480"},
       [](const Options& o) {
         // With a video and a WAV, the video goes to mediaPath and the WAV to soundPath. A WAV
         // alone stands in mediaPath, as in the --record=sound.wav row, so code that looks for the
         // sound file has to consider both fields.
         EXPECT_EQ(o.recording.mediaPath, "run.mp4");
         EXPECT_EQ(o.recording.soundPath, "run.wav");
       }},
      {{"--record=run.wav", "--record=run.mkv"},
       [](const Options& o) {
         EXPECT_EQ(o.recording.mediaPath, "run.mkv");
         EXPECT_EQ(o.recording.soundPath, "run.wav");
       }},
      {{"--frames", "frames"},
       [](const Options& o) {
         EXPECT_TRUE(o.Recording());
         EXPECT_EQ(o.recording.framesDir, "frames");
       }},
      {{"--screenshot", "12=a.png", "--screenshot=0.0143=b.png", "--screenshot", "1.000000001=c=d.png"},
       [](const Options& o) {
         // ASSERT_EQ returns from the lambda it stands in, so a wrong count skips the indexing
         // below, while the loop that called the lambda goes on to the next row.
         ASSERT_EQ(o.recording.screenshots.size(), 3u);
         // Times are kept to the nanosecond: 0.0143 s becomes 14,300,000 and 1.000000001 s keeps
         // its last digit. The text is split at its first '=', so the rest of 1.000000001=c=d.png
         // is the path c=d.png.
         EXPECT_EQ(o.recording.screenshots[0].time, 12'000'000'000u);
         EXPECT_EQ(o.recording.screenshots[0].path, "a.png");
         EXPECT_EQ(o.recording.screenshots[1].time, 14'300'000u);
         EXPECT_EQ(o.recording.screenshots[2].time, 1'000'000'001u);
         EXPECT_EQ(o.recording.screenshots[2].path, "c=d.png");
       }},
      // The final screen stands 5 s in the window and in recordings, never headless.
      {{}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 5'000'000'000u); }},
      {{"--headless"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 0u); }},
      {{"--headless", "--frames", "d"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 5'000'000'000u); }},
      {{"--linger", "0"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 0u); }},
      {{"--linger=2.5", "--record", "a.mkv"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 2'500'000'000u); }},
      {{"--linger", "3600"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 3'600'000'000'000u); }},
      // Runs that nobody watches stop after 10 minutes unless told otherwise; the window never.
      {{}, [](const Options& o) { EXPECT_EQ(o.MaxRunNs(), 0u); }},
      {{"--headless"}, [](const Options& o) { EXPECT_EQ(o.MaxRunNs(), 600'000'000'000u); }},
      {{"--record", "a.wav"}, [](const Options& o) { EXPECT_EQ(o.MaxRunNs(), 600'000'000'000u); }},
      {{"--screenshot", "5=a.png", "--max-seconds=0"}, [](const Options& o) { EXPECT_EQ(o.MaxRunNs(), 0u); }},
      // Seconds as sammalkuu-mod takes them: the point may start the number.
      {{"--linger", ".5"}, [](const Options& o) { EXPECT_EQ(o.LingerNs(), 500'000'000u); }},
      {{"--screenshot", ".25=a.png"},
       [](const Options& o) { EXPECT_EQ(o.recording.screenshots.at(0).time, 250'000'000u); }},
      {{"--frames", "d", "--overwrite"}, [](const Options& o) { EXPECT_TRUE(o.recording.overwriteFrames); }},
      {{"--frames", "d"}, [](const Options& o) { EXPECT_FALSE(o.recording.overwriteFrames); }},
      {{"--song=my song.mod", "--headless"}, [](const Options& o) { EXPECT_EQ(o.songPath, "my song.mod"); }},
      {{"--headless", "--headless"}, [](const Options& o) { EXPECT_FALSE(o.Windowed()); }},
      {{"--gus-port", "none", "--record=-a.wav"}, [](const Options& o) { EXPECT_EQ(o.recording.mediaPath, "-a.wav"); }},
      // The volume's range, both ends; a negative number is a value.
      {{}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, 0); }},
      {{"--volume", "-6"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, -6); }},
      {{"--volume", "-45"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, -45); }},
      {{"--volume=+12"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, 12); }},
      {{"--volume", "12"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, 12); }},
      {{"--volume", "-0"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, 0); }},
      {{"--volume", "-7"}, [](const Options& o) { EXPECT_EQ(o.window.volumeDb, -7); }},
      {{"--screenshot-dir", "shots/today"}, [](const Options& o) { EXPECT_EQ(o.window.screenshotDir, "shots/today"); }},
      {{"--screenshot-dir=-odd"}, [](const Options& o) { EXPECT_EQ(o.window.screenshotDir, "-odd"); }},
      {{"--headless", "--no-config"}, [](const Options& o) { EXPECT_FALSE(o.Windowed()); }},
  };
  // The same lines serve a great many rows, so the trace prints the words. Without them a failure
  // inside a lambda would not show which command line led to it.
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = Parse(c.args);
    // A refused row ends the whole test here. Its options would mean little, and a check that
    // calls screenshots.at(0) could throw.
    ASSERT_TRUE(line.run) << line.stderrText;
    // An accepted line has to be silent as well. Even a switch given twice, as in --headless
    // --headless, brings no warning.
    EXPECT_TRUE(line.stderrText.empty());
    c.check(line.options);
  }
}

// A command line that has to be refused. The reason is looked for inside the first line of the
// message, so a row can give just the option's name where the exact wording does not matter to it.
struct BadCase {
  std::vector<std::string_view> args;
  std::string_view reason;  // part of the one error line
};

// The rows go through unknown words, missing values, repeats, values out of range or badly formed,
// and options that lack the company they need, such as --fps without a video. Neighbours of good
// values are there on purpose: 641 KB of heap is one more than the most allowed.
TEST(OptionsTest, ABadCommandLineGivesOneLineAndAPointerToTheHelpAndExitCode2) {
  // Two scanline rows follow from how the picture fits its frame. At 4:3 a width of 800 would need
  // 600 rows, so 800x598 is held to 598; at 16:10 a frame of 960x540 holds 864 columns by 540
  // rows. Both stay under the 600 rows needed. In the last row the literal is split after \x9b,
  // because the digit 1 behind it would otherwise be read as part of the hexadecimal escape.
  const std::vector<BadCase> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-H"}, "unknown option '-H'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--machine"}, "--machine needs a value"},
      // The next word is an option: it is not taken as the value.
      {{"--machine", "--clock", "12:00:00"}, "--machine needs a value"},
      {{"--record", "-V"}, "--record needs a value"},
      {{"--screenshot", "--headless"}, "--screenshot needs a value"},
      // A single value given twice is never a silent choice of the last.
      {{"--machine", "386", "--machine", "486"}, "--machine is given more than once"},
      {{"--record", "a.mkv", "--record=b.mkv"}, "--record is given more than once"},
      {{"--record", "a.mkv", "--record", "b.mp4"}, "--record is given more than once"},
      {{"--record", "a.wav", "--record", "a.wav"}, "--record is given more than once"},
      {{"--record", "a.mkv", "--record", "b.wav", "--record", "c.wav"}, "--record is given more than once"},
      {{"--frames", "a", "--frames", "a"}, "--frames is given more than once"},
      {{"--clock=12:00:00", "--clock=12:00:00"}, "--clock is given more than once"},
      {{"--record", "a.mp4", "--fps", "60", "--fps", "70.086"}, "--fps is given more than once"},
      {{"--machine", "8086"}, "unknown machine '8086' (known: 486, 386)"},
      {{"--heap-kb", "641"}, "--heap-kb"},
      {{"--heap-kb", "-1"}, "--heap-kb"},
      {{"--heap-kb", "12k"}, "--heap-kb"},
      {{"--heap-kb", "99999999999999999999999"}, "--heap-kb"},
      {{"--clock", "24:00:00"}, "--clock"},
      {{"--clock", "12:60:00"}, "--clock"},
      {{"--clock", "12:00:60"}, "--clock"},
      {{"--clock", "1:02:03"}, "--clock"},
      {{"--clock", "12:00"}, "--clock"},
      {{"--clock", "+1:02:03"}, "--clock"},
      {{"--gus-port", "0x200"}, "--gus-port"},
      {{"--gus-port", "0x280"}, "--gus-port"},
      {{"--gus-port", "0x228"}, "--gus-port"},
      {{"--gus-port", "0x"}, "--gus-port"},
      {{"--gus-port", "0x22g"}, "--gus-port"},
      {{"--gus-port", "auto"}, "--gus-port"},
      {{"--gus-memory-kb", "2048"}, "--gus-memory-kb"},
      {{"--gus-memory-kb", "0"}, "--gus-memory-kb"},
      {{"--song"}, "--song needs a value"},
      {{"--song="}, "--song wants a MOD file"},
      {{"--record", "out.avi"}, "--record wants a file ending in .mkv, .mp4 or .wav"},
      {{"--record", ".mkv"}, "--record"},
      {{"--record", "dir/.wav"}, "--record"},
      {{"--record", "a.mkv", "--record-size", "641x480"}, "--record-size"},
      {{"--record", "a.mkv", "--record-size", "640"}, "--record-size"},
      {{"--record", "a.mkv", "--record-size", "32x32"}, "--record-size"},
      {{"--record", "a.mkv", "--record-size", "8000x4000"}, "--record-size"},
      {{"--record", "a.mkv", "--record-size", "x480"}, "--record-size"},
      {{"--record-size", "640x480"}, "--record-size needs --record with a .mkv or .mp4 file"},
      {{"--record", "a.wav", "--record-size", "640x480"}, "--record-size needs --record"},
      {{"--record", "a.mkv", "--aspect", "16:9"}, "--aspect wants 4:3 or 16:10, not '16:9'"},
      {{"--record", "a.mkv", "--aspect", "4:3 "}, "--aspect"},
      {{"--record", "a.mkv", "--crf", "52"}, "--crf wants a whole number from 0 (lossless) to 51, not '52'"},
      {{"--record", "a.mkv", "--crf", "-1"}, "--crf"},
      {{"--record", "a.mkv", "--crf", "18.5"}, "--crf"},
      {{"--record", "a.mkv", "--crf", ""}, "--crf"},
      {{"--record", "a.mkv", "--chroma", "422"}, "--chroma wants 420 or 444, not '422'"},
      {{"--record", "a.mkv", "--fps", "30"}, "--fps wants 70.086, 60 or 50, not '30'"},
      {{"--record", "a.mkv", "--fps", "70"}, "--fps"},
      {{"--crf", "18"}, "--crf needs --record with a .mkv or .mp4 file"},
      {{"--frames", "f", "--fps", "60"}, "--fps needs --record with a .mkv or .mp4 file"},
      {{"--record", "a.wav", "--aspect", "16:10"}, "--aspect needs --record"},
      {{"--record", "a.wav", "--chroma", "444"}, "--chroma needs --record"},
      {{"--frames", ""}, "--frames wants a directory"},
      {{"--screenshot", "5"}, "--screenshot"},
      {{"--screenshot", "=a.png"}, "--screenshot"},
      {{"--screenshot", "5=a.jpg"}, "--screenshot"},
      {{"--screenshot", "5="}, "--screenshot"},
      {{"--screenshot", "-1=a.png"}, "--screenshot"},
      {{"--screenshot", "1.=a.png"}, "--screenshot"},
      {{"--screenshot", "1.0000000001=a.png"}, "--screenshot"},
      {{"--screenshot", "86400.5=a.png"}, "--screenshot"},
      {{"--screenshot", "1e3=a.png"}, "--screenshot"},
      {{"--fullscreen", "--headless"}, "--fullscreen needs the window"},
      {{"--fullscreen", "--frames", "d"}, "--fullscreen needs the window"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--linger=-1"}, "--linger wants seconds from 0 to 3600"},
      {{"--linger", "-1"}, "--linger wants seconds from 0 to 3600 (fraction allowed), not '-1'"},
      {{"--volume", "-46"}, "--volume wants a whole number of dB from -45 to +12, not '-46'"},
      {{"--volume", "13"}, "--volume wants"},
      {{"--volume", "+13"}, "--volume wants"},
      {{"--volume", "-6dB"}, "--volume wants"},
      {{"--volume", "-1.5"}, "--volume wants"},
      {{"--volume", "+-3"}, "--volume wants"},
      {{"--volume", "99999999999999999999999"}, "--volume wants"},
      {{"--volume="}, "--volume wants"},
      {{"--volume", "--6"}, "--volume needs a value"},
      {{"--volume", "-3", "--volume", "-6"}, "--volume is given more than once"},
      {{"--volume", "-6", "--headless"}, "--volume needs the window"},
      {{"--screenshot-dir="}, "--screenshot-dir wants a directory"},
      {{"--screenshot-dir", "d", "--record", "a.wav"}, "--screenshot-dir needs the window"},
      {{"--charset", "latin1"}, "--charset wants cp437, utf-8 or auto, not 'latin1'"},
      {{"--charset", "UTF-8"}, "--charset wants"},
      {{"--no-config=yes"}, "--no-config takes no value"},
      {{"--linger", "3600.5"}, "--linger"},
      {{"--linger", "five"}, "--linger"},
      {{"--linger", "5", "--headless"}, "--linger needs the window or a recording"},
      {{"--max-seconds", "30"}, "--max-seconds needs --headless or a recording (in the window the viewer ends the run)"},
      {{"--scaling", "linear"}, "--scaling wants sharp, nearest or smooth, not 'linear'"},
      {{"--scaling"}, "--scaling needs a value"},
      {{"--scanlines=1"}, "--scanlines takes no value"},
      {{"--window-scale", "0"}, "--window-scale wants a whole number from 1 to 12"},
      {{"--window-scale", "13"}, "--window-scale"},
      {{"--window-scale", "2x"}, "--window-scale"},
      {{"--scaling", "smooth", "--headless"}, "--scaling needs the window"},
      {{"--record", "a.wav", "--scanlines"}, "--scanlines needs the window or --record with a .mkv or .mp4 file"},
      {{"--headless", "--scanlines"}, "--scanlines needs the window or --record"},
      {{"--record", "a.mkv", "--record-size", "800x598", "--scanlines"},
       "--scanlines needs a picture of 600 rows or more (3 for each VGA row); 800x598 gives it 598"},
      {{"--record", "a.mkv", "--record-size", "960x540", "--aspect", "16:10", "--scanlines"}, "gives it 540"},
      {{"--record", "a.mp4", "--lossless"}, "--lossless needs --record with a .mkv file"},
      {{"--lossless"}, "--lossless needs --record with a .mkv file"},
      {{"--record", "a.mkv", "--lossless", "--crf", "0"}, "--crf does not go with --lossless"},
      {{"--record", "a.mkv", "--chroma", "444", "--lossless"}, "--chroma does not go with --lossless"},
      {{"--record", "a.mp4", "--preset", "archive"}, "--preset archive needs --record with a .mkv file"},
      {{"--record", "a.mkv", "--preset", "youtube"}, "--preset wants web or archive, not 'youtube'"},
      {{"--preset", "web"}, "--preset needs --record with a .mkv or .mp4 file"},
      {{"--record", "a.mkv", "--preset", "web", "--preset", "web"}, "--preset is given more than once"},
      {{"--record", "a.mkv", "--audio-bitrate", "384"}, "--audio-bitrate needs --record with a .mp4 file"},
      {{"--record", "a.mp4", "--audio-bitrate", "32"}, "--audio-bitrate wants kbit/s as a whole number from 64 to 512"},
      {{"--record", "a.mp4", "--audio-bitrate", "384k"}, "--audio-bitrate wants"},
      {{"--record", "a.mp4", "--audio-bitrate", "513"}, "--audio-bitrate wants"},
      {{"--window-scale", "2", "--screenshot", "1=a.png"}, "--window-scale needs the window"},
      {{"--start", "5", "--headless"}, "--start needs the window or a recording"},
      {{"--duration", "5"}, "--duration needs a recording"},
      {{"--duration", "5", "--headless"}, "--duration needs a recording"},
      {{"--start", "5", "--start", "6"}, "--start is given more than once"},
      {{"--linger", "."}, "--linger wants seconds"},
      {{"--overwrite"}, "--overwrite needs --frames"},
      {{"--record", "a.wav", "--overwrite"}, "--overwrite needs --frames"},
      // A value's control bytes reach the terminal escaped, never as they are.
      {{"--machine", "\x01\x1b[2J"}, "unknown machine '\\x01\\x1B[2J'"},
      {{"--record", "\x9b" "1m.avi"}, "not '\\x9B1m.avi'"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = Parse(c.args);
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitCode, kExitUsage);
    // The message belongs on standard error alone, so whoever reads standard output does not take
    // it for the program's own text.
    EXPECT_TRUE(line.stdoutText.empty());
    // Cutting at the first line end checks two things: the whole reason stands on one line, and
    // what follows is exactly the pointer to the help, with nothing after it.
    const size_t newline = line.stderrText.find('\n');
    // Without a line end the test has to stop here: npos + 1 wraps round to 0, and the last check
    // would then compare the whole text with the pointer.
    ASSERT_NE(newline, std::string::npos);
    const std::string first = line.stderrText.substr(0, newline);
    EXPECT_TRUE(first.starts_with("sammalkuu: ")) << first;
    EXPECT_NE(first.find(c.reason), std::string::npos) << first;
    EXPECT_EQ(line.stderrText.substr(newline + 1), "Try 'sammalkuu --help'.\n");
  }
}

// StdoutAsText is told whether standard output is a terminal and answers whether the bytes are to
// be turned into text.
TEST(OptionsTest, CharsetChoosesTextOrBytesWhateverStandardOutputIs) {
  struct Case {
    std::string_view value;
    bool onTerminal;
    bool intoPipe;
  };
  // auto follows the place the output goes to: text for a terminal, bytes for a pipe. The other
  // two values give the same answer for both.
  for (const Case& c : {Case{"auto", true, false}, Case{"utf-8", true, true}, Case{"cp437", false, false}}) {
    SCOPED_TRACE(c.value);
    const CommandLine line = Parse({"--headless", "--charset", c.value});
    ASSERT_TRUE(line.run) << line.stderrText;
    EXPECT_EQ(line.options.StdoutAsText(true), c.onTerminal);
    EXPECT_EQ(line.options.StdoutAsText(false), c.intoPipe);
  }
  EXPECT_FALSE(Parse({}).options.StdoutAsText(false));  // the default is auto
}

// Parses with a settings text, given together with the path that messages name and the home
// directory that "~/" stands for. config ends with this function while the tests read the result
// afterwards, so the options have to hold their own copies of text such as screenshotDir.
CommandLine ParseWith(std::string_view settings, std::vector<std::string_view> args) {
  const ConfigText config{"/home/u/.config/sammalkuu/sammalkuu.conf", std::string(settings), "/home/u"};
  return ParseCommandLine(args, &config);
}

// Takes one settings text through runs of different kinds. A setting that a run has no use for is
// passed over, where the same thing said as an option would be refused. That difference lets one
// file serve the window, headless runs and recordings alike.
TEST(OptionsTest, TheSettingsFileSetsWhatTheCommandLineDoesNotSay) {
  const std::string_view settings =
      "scaling = nearest\nvolume = -6\nscanlines\nwindow-scale = 2\nlinger = 1.5\n"
      "screenshot-dir = ~/shots\nrecord-size = 640x480\n";
  CommandLine line = ParseWith(settings, {});
  ASSERT_TRUE(line.run) << line.stderrText;
  EXPECT_EQ(line.options.window.scaling, Scaling::kNearest);
  EXPECT_EQ(line.options.window.volumeDb, -6);
  EXPECT_TRUE(line.options.window.scanlines);
  EXPECT_EQ(line.options.window.windowScale, 2);
  // Seconds in the file may have a fraction, as on the command line: 1.5 becomes 1,500,000,000 ns.
  EXPECT_EQ(line.options.LingerNs(), 1'500'000'000u);
  // The file says ~/shots, and the home directory handed to ParseWith takes the place of the "~".
  EXPECT_EQ(line.options.window.screenshotDir, "/home/u/shots");
  // The text does not mention fullscreen, so the default stands.
  EXPECT_FALSE(line.options.fullscreen);

  // The command line wins, value by value.
  line = ParseWith(settings, {"--scaling", "smooth", "--volume=-12", "--linger", "0"});
  ASSERT_TRUE(line.run) << line.stderrText;
  EXPECT_EQ(line.options.window.scaling, Scaling::kSmooth);
  EXPECT_EQ(line.options.window.volumeDb, -12);
  // 0 is a given value and has to beat the file's 1.5. If it were taken for "not said", the final
  // screen would stay for a second and a half.
  EXPECT_EQ(line.options.LingerNs(), 0u);
  // window-scale is not among the words, so the file's 2 still holds beside three values that were
  // replaced.
  EXPECT_EQ(line.options.window.windowScale, 2);

  // Window settings do not stop a headless run or a recording, and the
  // video's size waits for a video.
  line = ParseWith(std::string(settings) + "fullscreen\n", {"--headless"});
  // --fullscreen beside --headless on the command line is an error. The same word from the file is
  // not, or the file would make headless runs impossible.
  ASSERT_TRUE(line.run) << line.stderrText;
  EXPECT_FALSE(line.options.Windowed());
  line = ParseWith(settings, {"--record", "a.mkv"});
  ASSERT_TRUE(line.run) << line.stderrText;
  // The same size line was passed over in the runs without a video above. Here there is a video,
  // and it takes effect.
  EXPECT_EQ(line.options.recording.videoWidth, 640);
  EXPECT_EQ(line.options.recording.videoHeight, 480);
  line = ParseWith(settings, {"--record", "a.mkv", "--record-size", "1920x1080"});
  ASSERT_TRUE(line.run) << line.stderrText;
  EXPECT_EQ(line.options.recording.videoWidth, 1920);
  // A preset, given now, before the file's size; the file's scanlines are
  // the window's and leave the recorded picture alone.
  line = ParseWith(settings, {"--record", "a.mp4", "--preset", "web"});
  ASSERT_TRUE(line.run) << line.stderrText;
  // From strongest to weakest the sources are the option, the preset, the file and the default:
  // the preset's 2880 columns replace the file's 640, while an explicit --record-size would
  // replace both.
  EXPECT_EQ(line.options.recording.videoWidth, 2880);
  EXPECT_FALSE(line.options.recording.scanlines);

  // A switch alone, or with each word the help's yes or no stands for.
  EXPECT_TRUE(ParseWith("fullscreen\n", {}).options.fullscreen);
  for (const std::string_view on : {"yes", "true", "on", "1"}) {
    EXPECT_TRUE(ParseWith("scanlines = " + std::string(on) + "\n", {}).options.window.scanlines) << on;
  }
  for (const std::string_view off : {"no", "false", "off", "0"}) {
    // Both switches are turned off in one text. A reader that took the mere presence of the name
    // for "on" would be caught by either of the checks below.
    const CommandLine switchedOff = ParseWith("fullscreen = " + std::string(off) + "\nscanlines = " + std::string(off) + "\n", {});
    ASSERT_TRUE(switchedOff.run) << switchedOff.stderrText;
    EXPECT_FALSE(switchedOff.options.fullscreen) << off;
    EXPECT_FALSE(switchedOff.options.window.scanlines) << off;
  }
}

// A mistake in the file stops the run though the command line is good. Messages give the names
// without dashes, the way they are written in the file.
TEST(OptionsTest, ABadSettingIsOneLineNamingTheFileAndTheLineAndExitCode2) {
  // The first text is the file, the second the message from just behind the path. A bare "volume"
  // and "volume =" fail in different ways: the first has no value, the second an empty one that is
  // no number. An option that the file may not hold, such as clock, is told apart from an unknown
  // name.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"scaling = blurry\n", ":1: scaling wants sharp, nearest or smooth, not 'blurry'"},
      {"# volume\n\nvolume = -60\n", ":3: volume wants a whole number of dB from -45 to +12, not '-60'"},
      {"volume\n", ":1: volume needs a value: volume = VALUE"},
      {"volume =\n", ":1: volume wants"},
      {"colour = green\n", ":1: unknown setting 'colour'"},
      {"--scaling = nearest\n", ":1: unknown setting '--scaling' (names go without the dashes)"},
      {"clock = 12:00:00\n", ":1: clock is for the command line only, not the settings file"},
      {"headless\n", ":1: headless is for the command line only"},
      {"no-config\n", ":1: no-config is for the command line only"},
      {"fullscreen = maybe\n", ":1: fullscreen is a switch: alone on its line, or = yes or no, not 'maybe'"},
      {"record-size = 640x481\n", ":1: record-size wants WIDTHxHEIGHT"},
      {"linger = 9999\n", ":1: linger wants seconds from 0 to 3600"},
      {"screenshot-dir =\n", ":1: screenshot-dir wants a directory"},
      {"scaling = a\nscaling = b\n", ":2: scaling is set twice (also on line 1)"},
  };
  for (const auto& [settings, reason] : cases) {
    SCOPED_TRACE(settings);
    // This run has no window, yet a wrong scaling is still refused: settings are checked whether
    // or not the run at hand uses them. Otherwise a mistake would stay hidden until the window is
    // opened.
    const CommandLine line = ParseWith(settings, {"--headless"});
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitCode, kExitUsage);
    // Comparing from the start ties the path, the line number and the reason together in that
    // order, and leaves the rest of the message free.
    EXPECT_TRUE(line.stderrText.starts_with("sammalkuu: /home/u/.config/sammalkuu/sammalkuu.conf" + std::string(reason)))
        << line.stderrText;
    // One line end and no more. The pointer to the help that follows a wrong command line must not
    // appear here.
    EXPECT_EQ(std::count(line.stderrText.begin(), line.stderrText.end(), '\n'), 1) << line.stderrText;
  }
  // The command line's own mistakes, --help and --version come first.
  EXPECT_NE(ParseWith("scaling = blurry\n", {"--bogus"}).stderrText.find("unknown option '--bogus'"),
            std::string::npos);
  // Help has to stay within reach while the settings file is broken, since it is where the right
  // values are listed.
  EXPECT_EQ(ParseWith("scaling = blurry\n", {"--help"}).exitCode, 0);
  EXPECT_EQ(ParseWith("volume = -6\nvolume = -3\n", {"--version"}).exitCode, 0);
}

// ConfigWanted looks for --no-config as a whole word. In --song=--no-config it is part of a value,
// so the file is still wanted. Its answer does not depend on the other words being good: with
// --bogus beside it the result is the same.
TEST(OptionsTest, NoConfigAsAWordOfItsOwn) {
  const auto wanted = [](std::vector<std::string_view> args) { return ConfigWanted(args); };
  EXPECT_TRUE(wanted({}));
  EXPECT_TRUE(wanted({"--headless", "--song=--no-config"}));
  EXPECT_FALSE(wanted({"--headless", "--no-config"}));
  EXPECT_FALSE(wanted({"--no-config", "--bogus"}));
}

// Every value that --help names as accepted (each listed value, each end of
// each range) as the option reads it, and beside them the near misses, each
// refused with a line that names the option. `context` holds the other
// words a value needs (a video for the video's options).
struct OptionValues {
  // Written with its dashes. The loops below add the value to it as the next word or after '='.
  std::string_view option;
  std::vector<std::string_view> context;
  // Turns the setting into one number, so that times, sizes, enums and switches fit into the same
  // table.
  std::function<int64_t(const Options&)> read;
  // The text of a value and the number that read has to return for it.
  std::vector<std::pair<std::string_view, int64_t>> accepted;
  std::vector<std::string_view> refused;
};

// Tries the ends of the ranges from both sides: --linger takes 3600 and refuses 3600.000000001.
// Whoever moves a limit has to change its row here too, or the old limit is still the one
// expected.
TEST(OptionsTest, EveryValueTheHelpNamesIsTakenAndItsNearMissesAreNot) {
  constexpr int64_t kSecond = 1'000'000'000;
  // The port is optional and is empty after "none". -1 stands for that, a number that no accepted
  // port has.
  const auto port = [](const Options& o) { return o.gusPort ? int64_t{*o.gusPort} : -1; };
  // Packs both sides into one number: 7680x4320 becomes 76804320. The factor of 10000 is larger
  // than the greatest height, 4320, so two different accepted sizes cannot give the same number.
  const auto videoSize = [](const Options& o) {
    return int64_t{o.recording.videoWidth} * 10000 + o.recording.videoHeight;
  };
  // at() throws on an empty list, so a screenshot that was not stored fails the test instead of
  // being read from past the end.
  const auto screenshot = [](const Options& o) {
    return static_cast<int64_t>(o.recording.screenshots.at(0).time);
  };
  // A nanosecond is the finest step for seconds: 0.000000001 gives 1, and a tenth decimal is
  // refused even where the value lies within the range. Sizes need even sides, so 65x64 fails for
  // its width though it is large enough, and 62x64 is even but too small. Listed words must match
  // to the letter: 70.0860 is not 70.086, and None is not none. The reader for --machine compares
  // with the 386 profile, which is why 486 stands for 0.
  const OptionValues options[] = {
      {"--linger", {}, [](const Options& o) { return static_cast<int64_t>(o.LingerNs()); },
       {{"0", 0}, {"3600", 3600 * kSecond}, {"3600.000000000", 3600 * kSecond}, {"0.000000001", 1}},
       {"3600.000000001", "3601", "", "0.0000000001"}},
      {"--max-seconds", {"--headless"}, [](const Options& o) { return static_cast<int64_t>(o.MaxRunNs()); },
       {{"0", 0}, {"30", 30 * kSecond}, {"0.5", kSecond / 2}, {"86400", 86400 * kSecond}},
       {"86400.000000001", "-1", "", "ten", "30s"}},
      {"--scaling", {}, [](const Options& o) { return int64_t{static_cast<int>(o.window.scaling)}; },
       {{"sharp", static_cast<int>(Scaling::kSharp)}, {"nearest", static_cast<int>(Scaling::kNearest)},
        {"smooth", static_cast<int>(Scaling::kSmooth)}},
       {"sharper", "near", ""}},
      {"--window-scale", {}, [](const Options& o) { return int64_t{o.window.windowScale}; },
       {{"1", 1}, {"12", 12}},
       {"0", "13", "01x", ""}},
      {"--machine", {}, [](const Options& o) { return int64_t{o.profile == &machine::kProfile386}; },
       {{"486", 0}, {"386", 1}},
       {"586", "286", "48", ""}},
      {"--heap-kb", {}, [](const Options& o) { return int64_t{o.MachineConfig({}).heapBytes}; },
       {{"0", 0}, {"640", 640 * 1024}},
       {"641", "1024", ""}},
      {"--clock", {},
       [](const Options& o) {
         // Seconds since midnight: 23:59:59 gives 23 * 3600 + 59 * 60 + 59 = 86399. This holds the
         // three parts in one number, and a mix-up of minutes and seconds would show in a time
         // where they differ.
         const DosTime t = o.MachineConfig({}).startTime;
         return int64_t{t.hour} * 3600 + t.minute * 60 + t.second;
       },
       {{"00:00:00", 0}, {"23:59:59", 86399}},
       {"24:00:00", "23:60:00", "23:59:60", "00:00:0", "00:00:000"}},
      {"--gus-port", {}, port,
       {{"0x210", 0x210}, {"0x220", 0x220}, {"0x230", 0x230}, {"0x240", 0x240}, {"0x250", 0x250},
        {"0x260", 0x260}, {"0x270", 0x270}, {"none", -1}},
       {"0x200", "0x20f", "0x211", "0x26f", "0x271", "0x280", "0x1220", "None", ""}},
      {"--gus-memory-kb", {}, [](const Options& o) { return int64_t{o.MachineConfig({}).gusMemoryBytes}; },
       {{"256", 256 * 1024}, {"512", 512 * 1024}, {"768", 768 * 1024}, {"1024", 1024 * 1024}},
       {"255", "257", "511", "513", "767", "769", "1000", "1023", "1025", "128", "0", ""}},
      {"--record", {}, [](const Options& o) { return int64_t{o.Recording()}; },
       {{"a.mkv", 1}, {"a.MP4", 1}, {"d/a.wav", 1}},
       {".mkv", ".mp4", ".wav", "d/.mp4", "a.mkv.txt", "a.mk", "a.wave", ""}},
      {"--record-size", {"--record", "a.mkv"}, videoSize,
       {{"64x64", 640064}, {"7680x4320", 76804320}, {"7680x64", 76800064}, {"64x4320", 644320}},
       {"62x64", "64x62", "65x64", "64x65", "7682x4320", "7680x4322", "64x", "x64", "64x64x64"}},
      {"--aspect", {"--record", "a.mkv"}, [](const Options& o) { return int64_t{static_cast<int>(o.recording.aspect)}; },
       {{"4:3", static_cast<int>(PictureAspect::k4x3)}, {"16:10", static_cast<int>(PictureAspect::k16x10)}},
       {"16:9", "4:3:", "16:1", ""}},
      {"--crf", {"--record", "a.mkv"}, [](const Options& o) { return int64_t{o.recording.crf}; },
       {{"0", 0}, {"51", 51}},
       {"52", "510", ""}},
      {"--audio-bitrate", {"--record", "a.mp4"}, [](const Options& o) { return int64_t{o.recording.audioKbps}; },
       {{"64", 64}, {"512", 512}},
       {"63", "513", "64k", ""}},
      {"--chroma", {"--record", "a.mp4"}, [](const Options& o) { return int64_t{static_cast<int>(o.recording.chroma)}; },
       {{"420", static_cast<int>(ChromaFormat::k420)}, {"444", static_cast<int>(ChromaFormat::k444)}},
       {"422", "4200", "44", ""}},
      {"--fps", {"--record", "a.mkv"}, [](const Options& o) { return int64_t{static_cast<int>(o.recording.rate)}; },
       {{"70.086", static_cast<int>(VideoRate::kVga)}, {"60", static_cast<int>(VideoRate::k60)},
        {"50", static_cast<int>(VideoRate::k50)}},
       {"70.08", "70.0860", "70", "59", "61", "60.0", "49", "51", ""}},
      {"--screenshot", {}, screenshot,
       {{"0=a.png", 0}, {"86400=a.png", 86400 * kSecond}, {"5=d/a.PNG", 5 * kSecond}},
       {"86400.000000001=a.png", "5=.png", "5=d/.png", "5=a.png.jpg", "5=a.pn", "5=a.png/"}},
      {"--start", {}, [](const Options& o) { return static_cast<int64_t>(o.start); },
       {{"0", 0}, {"24", 24 * kSecond}, {"86400", 86400 * kSecond}, {"0.000000001", 1}},
       {"86400.000000001", "-1", "1.", "1e3", ""}},
      {"--duration", {"--record", "a.wav"}, [](const Options& o) { return static_cast<int64_t>(*o.duration); },
       {{"10", 10 * kSecond}, {"0.000000001", 1}, {"86400", 86400 * kSecond}},
       {"0", "0.000000000", "86400.1", "ten", ""}},
  };
  // Accepted values go in as a word of their own and refused ones after '='. With '=' the value
  // belongs to the option whatever it begins with, so the refusal comes from the value itself and
  // not from a word mistaken for the next option.
  for (const OptionValues& o : options) {
    for (const auto& [value, expected] : o.accepted) {
      // A copy, so that the words for one value do not pile up in the context of the next.
      std::vector<std::string_view> args = o.context;
      args.push_back(o.option);
      args.push_back(value);
      SCOPED_TRACE(::testing::PrintToString(args));
      const CommandLine line = Parse(args);
      // The readers trust the options: the one for --duration dereferences an optional without
      // asking whether it is set. A refused line must not get that far.
      ASSERT_TRUE(line.run) << line.stderrText;
      EXPECT_EQ(o.read(line.options), expected);
    }
    for (const std::string_view value : o.refused) {
      std::vector<std::string_view> args = o.context;
      // args holds views, so the joined text needs a variable that lives until the parse and the
      // trace are done. A temporary passed to push_back would leave a view of freed text.
      const std::string word = std::string(o.option) + "=" + std::string(value);
      args.push_back(word);
      SCOPED_TRACE(::testing::PrintToString(args));
      const CommandLine line = Parse(args);
      EXPECT_FALSE(line.run);
      EXPECT_EQ(line.exitCode, kExitUsage);
      // The line names the option ("unknown machine" the machine).
      const std::string first = line.stderrText.substr(0, line.stderrText.find('\n'));
      // substr(2) drops the dashes, so that "unknown machine '586'" counts as naming --machine.
      EXPECT_NE(first.find(o.option.substr(2)), std::string::npos) << first;
    }
  }
}

// The word that comes first decides: --help before --bogus prints the help and exits with 0, while
// the bad cases hold the same two words the other way round and expect an error.
TEST(OptionsTest, HelpAndVersionPrintToStdoutAndExit0) {
  const CommandLine help = Parse({"--headless", "--help", "--bogus"});
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.stdoutText, UsageText());
  EXPECT_TRUE(help.stderrText.empty());
  EXPECT_TRUE(help.stdoutText.starts_with("Usage: sammalkuu [OPTION]...\n"));
  // The names are written out by hand, so a new option is looked for in the help only once it has
  // been added to this list.
  for (std::string_view option : {"--headless", "--fullscreen", "--machine", "--heap-kb", "--clock", "--gus-port",
                                  "--gus-memory-kb", "--record", "--record-size", "--aspect", "--crf", "--chroma",
                                  "--fps", "--frames", "--screenshot", "--scaling", "--scanlines", "--window-scale",
                                  "--lossless", "--preset", "--audio-bitrate", "--volume", "--screenshot-dir",
                                  "--charset", "--no-config", "--start", "--duration", "--help", "--version"}) {
    // The blanks on both sides keep a longer name from passing for a shorter one: without the
    // second blank, --record would be found inside --record-size.
    EXPECT_NE(help.stdoutText.find(" " + std::string(option) + " "), std::string::npos) << option;
  }

  // These are looked for without blanks around them, so a key may stand next to a comma or a
  // bracket in the help. The last word, "resampled", is no key but a piece of the help's text that
  // has to be there as well.
  for (std::string_view key : {"F11", "Alt+Enter", "Space", "F12", "Esc", "Left, Right", "Home, End", ". and ,",
                                "[ and ]", "resampled"}) {
    EXPECT_NE(help.stdoutText.find(key), std::string::npos) << key;
  }

  // The short and the long spelling must give the same text, compared as a whole.
  for (std::string_view shortHelp : {"-h", "--help"}) EXPECT_EQ(Parse({shortHelp}).stdoutText, UsageText());
  for (std::string_view version : {"--version", "-V"}) {
    const CommandLine line = Parse({version});
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitCode, 0);
    // SAMMALKUU_VERSION has to expand to a string literal, because the compiler joins it with the
    // literals on either side of it. A bare number would not compile here.
    EXPECT_EQ(line.stdoutText, "sammalkuu " SAMMALKUU_VERSION "\n");
  }
}

}  // namespace
}  // namespace host
