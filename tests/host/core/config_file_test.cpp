/*
 * Checks how the settings file is found, read and taken apart. The three steps are separate
 * functions, so most of it can be tested with plain values: ConfigPath gets the two environment
 * strings as arguments, ReadConfigText turns a path into text, and ParseConfigText turns text into
 * entries that remember their line. The last two answer false on failure and put the message into
 * the error argument. The reading tests need a directory of their own on the real file system,
 * because the result depends on the kind of file found there.
 */
#include "host/core/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

// A null pointer stands for a variable that is not set, and an empty string gives the same path as
// null. When neither argument is usable the path comes back empty. An absolute first argument is
// enough without a home.
TEST(ConfigPathTest, XdgConfigHomeWhenAbsoluteElseTheHomesDotConfig) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/sammalkuu/sammalkuu.conf"},
      {nullptr, "/home/u", "/home/u/.config/sammalkuu/sammalkuu.conf"},
      {"", "/home/u", "/home/u/.config/sammalkuu/sammalkuu.conf"},
      // A relative directory is no XDG directory: it would move with the
      // current one.
      {"conf", "/home/u", "/home/u/.config/sammalkuu/sammalkuu.conf"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"/x", nullptr, "/x/sammalkuu/sammalkuu.conf"},
  };
  for (const Case& c : cases) {
    // std::string cannot be built from a null pointer, so the trace puts a word in its place.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(ConfigPath(c.xdg, c.home), c.path);
  }
}

TEST(ConfigTextTest, SettingsSwitchesCommentsAndBlanks) {
  const std::string text =
      "# the window\n"
      "\n"
      "scaling = nearest\r\n"  // a file written on DOS
      "\tvolume=-6   # a little softer\n"
      "fullscreen\n"
      "screenshot-dir = ~/shots #1\n"
      "record-size =  1920x1080  ";  // no line end at the end
  ConfigFile config;
  std::string error;
  ASSERT_TRUE(ParseConfigText("f.conf", text, "/home/u", config, error)) << error;
  ASSERT_EQ(config.entries.size(), 5u);
  // hasValue is compared apart from the value, because an empty text alone does not tell a bare
  // name from a name with '=' and nothing after it.
  const auto expect = [&](size_t i, std::string_view name, std::string_view value, bool hasValue, int line) {
    SCOPED_TRACE(name);
    EXPECT_EQ(config.entries[i].name, name);
    EXPECT_EQ(config.entries[i].value, value);
    EXPECT_EQ(config.entries[i].hasValue, hasValue);
    EXPECT_EQ(config.entries[i].line, line);
  };
  expect(0, "scaling", "nearest", true, 3);
  expect(1, "volume", "-6", true, 4);
  expect(2, "fullscreen", "", false, 5);
  expect(3, "screenshot-dir", "/home/u/shots", true, 6);
  expect(4, "record-size", "1920x1080", true, 7);

  // Without a home directory "~/" stays as written; a '#' inside a word is
  // part of it.
  ASSERT_TRUE(ParseConfigText("f.conf", "screenshot-dir = ~/a#b\n", "", config, error)) << error;
  // config still held five entries before this call, so the new value at index 0 shows that
  // parsing replaces the old entries instead of adding to them.
  EXPECT_EQ(config.entries[0].value, "~/a#b");
  // Only "~" and "~/" stand for the home directory: "~user" is a name.
  ASSERT_TRUE(ParseConfigText("f.conf", "screenshot-dir = ~shots\n", "/home/u", config, error)) << error;
  EXPECT_EQ(config.entries[0].value, "~shots");
  ASSERT_TRUE(ParseConfigText("f.conf", "screenshot-dir = ~\n", "/home/u", config, error)) << error;
  EXPECT_EQ(config.entries[0].value, "/home/u");
  ASSERT_TRUE(ParseConfigText("f.conf", "", "/h", config, error));
  EXPECT_TRUE(config.entries.empty());
}

TEST(ConfigTextTest, ABadLineIsOneErrorNamingTheFileAndTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The case with a zero byte gives its length, 13, because a std::string made from the bare
  // literal would end at that byte and hold a good line.
  const Case cases[] = {
      {"scaling = nearest\n= smooth\n", "f.conf:2: a setting's name is missing before '='"},
      {"window scale = 2\n", "f.conf:1: expected 'name = value' or a name alone, not 'window scale = 2'"},
      {"# one\nvolume = -6\n\nvolume = 0\n", "f.conf:4: volume is set twice (also on line 2)"},
      {"scaling = near\x1b[2Jest\n", "f.conf:1: the line holds a control character"},
      {std::string("volume = -6\0\n", 13), "f.conf:1: the line holds a control character"},
      {"scaling = near\x7f\n", "f.conf:1: the line holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigFile config;
    std::string error;
    EXPECT_FALSE(ParseConfigText("f.conf", c.text, "/h", config, error));
    EXPECT_EQ(error, c.error);
  }
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time apart. Anything left under
    // the same name is removed first, so that absent.conf really is absent.
    dir_ = fs::temp_directory_path() / ("sammalkuu-config-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ConfigFileTest, AMissingFileIsNoSettingsAndAnUnreadableOneAnError) {
  std::string text, error;
  // Starts as true, so the first call has to set it to false itself.
  bool found = true;
  EXPECT_TRUE(ReadConfigText((dir_ / "absent.conf").string(), text, found, error));
  EXPECT_FALSE(found);
  EXPECT_TRUE(ReadConfigText((dir_ / "absent" / "x.conf").string(), text, found, error));
  EXPECT_FALSE(found);

  // The stream is a temporary, destroyed at the end of the statement, which flushes and closes the
  // file before the read below.
  std::ofstream(dir_ / "s.conf") << "volume = 3\n";
  ASSERT_TRUE(ReadConfigText((dir_ / "s.conf").string(), text, found, error)) << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(text, "volume = 3\n");

  fs::create_directories(dir_ / "dir.conf");
  EXPECT_FALSE(ReadConfigText((dir_ / "dir.conf").string(), text, found, error));
  EXPECT_EQ(error, "cannot read " + (dir_ / "dir.conf").string() + ": not a regular file");

  // A FIFO would hold up the start until someone wrote to it.
  ASSERT_EQ(mkfifo((dir_ / "fifo.conf").c_str(), 0600), 0);
  // Nobody opens the other end here, so a plain blocking open for reading would hang. The test
  // gets past this line only if the kind of file is found out without waiting.
  EXPECT_FALSE(ReadConfigText((dir_ / "fifo.conf").string(), text, found, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  // 64 KB is the most a settings file holds; a byte more is not one.
  std::ofstream(dir_ / "full.conf") << std::string(64 * 1024, '#');
  // Exactly 65,536 bytes are still read whole, while the 65,537 below are refused rather than cut
  // to the limit.
  ASSERT_TRUE(ReadConfigText((dir_ / "full.conf").string(), text, found, error)) << error;
  EXPECT_EQ(text.size(), 64u * 1024);
  std::ofstream(dir_ / "big.conf") << std::string(64 * 1024 + 1, '#');
  EXPECT_FALSE(ReadConfigText((dir_ / "big.conf").string(), text, found, error));
  EXPECT_NE(error.find("larger than 64 KB"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
