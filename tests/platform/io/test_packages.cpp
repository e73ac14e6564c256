// Level bundles (zip archives read into memory) and files in the private data dir.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"
#include "platform/core/Log.h"
#include "platform/io/ZipWriter.h"

namespace tiles {
namespace {

using testing::TempDir;

// Packs zip bundles into a temporary folder, opens them through ContentPackage, and checks that
// what loads equals what was packed, or that the load fails with a fitting message and an empty
// output. PackageTest holds one chart and one song for its tests, and some of them damage the
// finished bundle's bytes before opening it. FilesTest points the process-wide Files directory at
// its own folder, then writes, replaces and reads files by bare name. That directory is shared
// state, so it is set before each test and reset afterwards.
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false); }

  // A bundle like the content server's: the chart deflated, the song stored.
  std::string MakeBundle(const std::string& name, std::vector<ZipWriter::Entry> entries) {
    const std::string path = dir / name;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a string. A failed write is recorded and the path is still returned.
    EXPECT_TRUE(ZipWriter::WriteFile(path, entries, error)) << error;
    return path;
  }
  std::string LevelBundle() {
    return MakeBundle("datalevel_12", {{"level_12", Bytes(chart), true},
                                       {"song_12", song, false}});
  }

  TempDir dir;
  std::string chart = R"({"ListNote": [{"typenode": 0, "startpos": 1.5, "longnode": 0}]})";
  // A byte pattern that repeats only every 832 bytes: index 13 gives 91 + 1 = 92, while index 0
  // gives 0. A shifted or shortened song therefore does not compare equal.
  std::vector<unsigned char> song = [] {
    std::vector<unsigned char> s(200000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i * 7 + i / 13);
    return s;
  }();
};

TEST_F(PackageTest, AssetsAreTakenByExactNameAndKeptAfterClose) {
  const std::string path = LevelBundle();
  // Listed after the bundle is written and before it is opened, so a file that loading added would
  // show up in the later comparison.
  const auto before = dir.Names();
  ContentPackage package;
  ASSERT_TRUE(package.Open(path)) << package.error();
  std::string text;
  std::vector<std::uint8_t> audio;
  ASSERT_TRUE(package.LoadText("level_12", text)) << package.error();
  ASSERT_TRUE(package.LoadAudio("song_12", audio)) << package.error();
  package.Close();
  EXPECT_FALSE(package.IsOpen());
  EXPECT_EQ(text, chart);
  // The four-iterator form of std::equal also compares lengths, so a truncated song fails here.
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), song.begin(), song.end()));
  EXPECT_EQ(dir.Names(), before) << "nothing is extracted to disk";
}

// A bundle written again from the same entries is the same bytes, so a server can tell a changed
// level from a rebuilt one: every entry carries the archive's fixed time (its DOS date 2000-01-01).
TEST_F(PackageTest, TheSameEntriesGiveTheSameBytesWithTheFixedTime) {
  const std::string first = LevelBundle();
  const std::string second = MakeBundle("again", {{"level_12", Bytes(chart), true}, {"song_12", song, false}});
  std::vector<std::uint8_t> a, b;
  ASSERT_TRUE(Files::ReadBinaryFile(first, a));
  ASSERT_TRUE(Files::ReadBinaryFile(second, b));
  EXPECT_EQ(a, b);
  ASSERT_GT(a.size(), 14u);
  // A zip local header keeps its date at bytes 12 and 13, low byte first. 2000-01-01 packs to 20 *
  // 512 + 32 + 1 = 10273, or 0x2821, so byte 12 is 0x21 and byte 13 is 0x28.
  const int dosDate = a[12] | a[13] << 8;
  EXPECT_EQ(dosDate, (2000 - 1980) << 9 | 1 << 5 | 1) << "the first entry's date";
}

TEST_F(PackageTest, MissingAssetIsAClearError) {
  ContentPackage package;
  ASSERT_TRUE(package.Open(LevelBundle()));
  // Near misses of real names: a shorter number, other case, a trailing space, a leading slash and
  // a trailing slash. Lookup may not trim, fold or normalise.
  for (const char* name : {"song_1", "SONG_12", "song_12 ", "/song_12", "level_12/"}) {
    // Filled beforehand, so the emptiness check proves that a failed load clears the caller's
    // buffer.
    std::vector<std::uint8_t> audio{1, 2, 3};
    EXPECT_FALSE(package.LoadAudio(name, audio)) << name;
    EXPECT_TRUE(audio.empty());
    EXPECT_NE(package.error().find("no asset"), std::string::npos) << package.error();
  }
  package.Close();
  std::string text;
  EXPECT_FALSE(package.LoadText("level_12", text));  // closed
}

TEST_F(PackageTest, FilesThatAreNotSoundBundlesAreRefused) {
  const std::string good = testing::ReadFile(LevelBundle());
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  // Both cuts remove the end of the archive, where a zip keeps its central directory and end
  // record.
  const Case cases[] = {
      {"text", "this is not an archive at all, only words", "not a zip"},
      {"empty file", "", ""},
      {"cut in half", good.substr(0, good.size() / 2), ""},
      {"last bytes cut", good.substr(0, good.size() - 10), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "broken";
    testing::WriteFile(path, c.bytes);
    ContentPackage package;
    std::vector<std::uint8_t> audio;
    // Either step may be the one that refuses the file. The && stops at the first failure, so
    // error() still describes it.
    const bool usable = package.Open(path) && package.LoadAudio("song_12", audio);
    EXPECT_FALSE(usable);
    EXPECT_FALSE(package.error().empty());
    EXPECT_NE(package.error().find(c.says), std::string::npos) << package.error();
  }
  ContentPackage package;
  EXPECT_FALSE(package.Open(dir / "no-such-bundle"));
  EXPECT_NE(package.error().find("cannot open"), std::string::npos) << package.error();
}

TEST_F(PackageTest, DamagedEntryIsRefusedNotHalfRead) {
  std::string bytes = testing::ReadFile(LevelBundle());
  // Spoil the middle of the stored song: the archive opens, the song fails its checksum.
  const size_t at = bytes.find(std::string(song.begin() + 1000, song.begin() + 1100));
  ASSERT_NE(at, std::string::npos);
  // XOR with a non-zero value is sure to change the byte, and the file keeps its length, so the
  // directory offsets still hold.
  bytes[at + 50] ^= 0x5a;
  testing::WriteFile(dir / "spoilt", bytes);
  ContentPackage package;
  ASSERT_TRUE(package.Open(dir / "spoilt")) << package.error();
  std::vector<std::uint8_t> audio;
  EXPECT_FALSE(package.LoadAudio("song_12", audio));
  EXPECT_TRUE(audio.empty());
  EXPECT_NE(package.error().find("damaged"), std::string::npos) << package.error();
  std::string text;
  EXPECT_TRUE(package.LoadText("level_12", text)) << "the other asset is whole";
}

TEST_F(PackageTest, AssetsOverTheirCapAreRefused) {
  // A chart one byte over 16 MB packs to a few kilobytes: the unpacked size decides.
  std::vector<unsigned char> big(ContentPackage::kMaxTextBytes + 1, ' ');
  const std::string path = MakeBundle("bomb", {{"level_2", big, true}, {"song_2", song, false}});
  // The whole archive stays under 1 MiB although the chart unpacks to more than 16, so a check on
  // the file's size would not catch it.
  EXPECT_LT(std::filesystem::file_size(path), 1u << 20);
  ContentPackage package;
  ASSERT_TRUE(package.Open(path));
  std::string text;
  EXPECT_FALSE(package.LoadText("level_2", text));
  EXPECT_TRUE(text.empty());
  EXPECT_NE(package.error().find("too large"), std::string::npos) << package.error();

  // The song's cap, lowered so the test stays small; exactly at the cap is still fine.
  package.SetCaps(ContentPackage::kMaxTextBytes, song.size() - 1);
  std::vector<std::uint8_t> audio;
  // The caps are changed on a package that is already open and apply to the next load: 199999
  // refuses the 200000-byte song, 200000 accepts it.
  EXPECT_FALSE(package.LoadAudio("song_2", audio));
  package.SetCaps(ContentPackage::kMaxTextBytes, song.size());
  EXPECT_TRUE(package.LoadAudio("song_2", audio)) << package.error();
  EXPECT_EQ(audio.size(), song.size());
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Files::SetPrivateDir(dir.path());
  }
  // Runs before the fixture's members are destroyed, so Files lets go of the folder while it still
  // exists.
  void TearDown() override { Files::SetPrivateDir(""); }
  TempDir dir;
};

TEST_F(FilesTest, WritesReadBackAndReplaceWholeWithNoTemporaryLeft) {
  EXPECT_FALSE(Files::Exists("datalevel_3"));
  // The second content is shorter on purpose: overwriting in place without truncating would leave
  // 990 old bytes behind.
  const std::vector<std::uint8_t> first(1000, 1), second(10, 2);
  ASSERT_TRUE(Files::WriteAllBytes("datalevel_3", first));
  EXPECT_TRUE(Files::Exists("datalevel_3"));
  ASSERT_TRUE(Files::WriteAllBytes("datalevel_3", second));
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(Files::ReadAllBytes("datalevel_3", back));
  EXPECT_EQ(back, second);
  EXPECT_EQ(Files::PathOf("datalevel_3"), dir / "datalevel_3");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"datalevel_3"});
  ASSERT_TRUE(Files::WriteAllBytes("empty", {}));
  // back still holds ten bytes from the earlier read, so this also shows that reading an empty
  // file clears the buffer.
  EXPECT_TRUE(Files::ReadAllBytes("empty", back));
  EXPECT_TRUE(back.empty());
}

TEST_F(FilesTest, WithoutStorageOptionTheDirIsThePerUserDataDir) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the pointer from getenv. Afterwards saved only
  // tells whether the variable was set.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  Files::SetPrivateDir("");
  EXPECT_EQ(Files::PrivateDir(), dir / "tiles");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tiles"));
  EXPECT_TRUE(Files::WriteAllBytes("datalevel_4", std::vector<std::uint8_t>{4}));
  EXPECT_TRUE(std::filesystem::exists(dir / "tiles/datalevel_4"));
  // An unset variable is removed again rather than left empty. The checks above are all EXPECT,
  // which do not return early, so this restore is reached even when one fails.
  if (saved) {
    ::setenv("XDG_DATA_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(FilesTest, NamesThatLeaveTheDirAreRefused) {
  // The last name is built with an explicit length of 3, since a plain literal would end at the
  // null byte and become "a".
  const std::vector<std::string> names = {"",    ".",           "..",  "../datalevel_2", "a/b",
                                          "/etc/passwd", "a\\b", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Files::IsValidName(name));
    EXPECT_FALSE(Files::WriteAllBytes(name, std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(Files::Exists(name));
    EXPECT_EQ(Files::PathOf(name), "");
  }
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_TRUE(Files::IsValidName("datalevel_12"));
  EXPECT_TRUE(Files::IsValidName("..hidden"));
}

TEST_F(FilesTest, AProcessKilledMidWriteLeavesTheOldFileWhole) {
  const std::vector<std::uint8_t> old(4096, 'o');
  ASSERT_TRUE(Files::WriteAllBytes("datalevel_5", old));
  for (int delayMs : {0, 2, 10, 30}) {
    SCOPED_TRACE(delayMs);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never leave this block, or it would go on running the tests as a second
    // process.
    if (child == 0) {
      const std::vector<std::uint8_t> huge(64u << 20, 'n');
      for (;;) Files::WriteAllBytes("datalevel_5", huge);  // never lands: killed first
    }
    ::usleep(delayMs * 1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::vector<std::uint8_t> now;
    ASSERT_TRUE(Files::ReadAllBytes("datalevel_5", now));
    // Either complete content passes, since a write may finish before the kill. Later rounds then
    // start from the new content, which the second half of the test accepts.
    const bool whole = now == old || (now.size() == (64u << 20) &&
                                      std::all_of(now.begin(), now.end(),
                                                  [](std::uint8_t b) { return b == 'n'; }));
    EXPECT_TRUE(whole) << "a half file of " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace tiles
