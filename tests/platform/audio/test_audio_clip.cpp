// Clips decode from files and from bytes in every format the game ships, long ones stream,
// and a broken or truncated file is refused with one clear line instead of a crash.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "support/TestNames.h"

// libsndfile 1.2.0 leaks the Vorbis header state (about 6 KB) when it refuses a damaged Ogg
// file; the leak is the library's, not ours, so the leak checker is told to pass over it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace tiles {
namespace {

using audiotest::ReadBytes;
using audiotest::TempDir;
using audiotest::WriteBytes;
using audiotest::WriteClip;
using Format = AudioWriter::Format;

struct ClipCase {
  const char* name;
  const char* file;
  Format format;
  double seconds;
  int rate;
  int channels;
};

class ClipLoading : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipLoading, DecodesFromFileAndFromMemoryAlike) {
  const ClipCase c = GetParam();
  TempDir dir;
  const std::string path = WriteClip(dir, c.file, c.seconds, c.format, c.rate, c.channels);
  std::string error;
  auto fromFile = AudioClip::LoadFile(path, "song", error);
  ASSERT_NE(fromFile, nullptr) << error;
  auto fromMemory = AudioClip::LoadMemory("song", ReadBytes(path), error);
  ASSERT_NE(fromMemory, nullptr) << error;

  for (const AudioClip* clip : {fromFile.get(), fromMemory.get()}) {
    EXPECT_NEAR(clip->length(), c.seconds, 0.01);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_EQ(clip->IsStreamed(), c.seconds > AudioClip::kStreamAboveSeconds);
    // A streamed clip holds no decoded samples; a short one holds all of them.
    EXPECT_EQ(clip->samples().size(), clip->IsStreamed() ? 0u : static_cast<size_t>(clip->frames() * c.channels));
  }
}

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Formats, ClipLoading,
                         ::testing::Values(ClipCase{"ShortWav", "a.wav", Format::Wav, 0.5, 44100, 1},
                                           ClipCase{"ShortOggStereo", "b.ogg", Format::OggVorbis, 0.5, 44100, 2},
                                           ClipCase{"ShortFlac48kHz", "c.flac", Format::Flac, 0.5, 48000, 1},
                                           ClipCase{"LongOggStereo", "d.ogg", Format::OggVorbis, 12.0, 44100, 2},
                                           ClipCase{"LongWav22kHz", "e.wav", Format::Wav, 12.0, 22050, 1},
                                           ClipCase{"LongFlacStereo", "f.flac", Format::Flac, 12.0, 44100, 2}),
                         testing::CaseName());

// The same samples make the same Ogg bytes (libsndfile draws a stream serial at random), and the
// file with its serial fixed still decodes: every page's CRC was made again.
TEST(ClipWriting, TheSameSamplesGiveTheSameOggBytes) {
  TempDir dir;
  const std::string first = WriteClip(dir, "one.ogg", 3.0, Format::OggVorbis, 44100, 2);
  const std::string second = WriteClip(dir, "two.ogg", 3.0, Format::OggVorbis, 44100, 2);
  EXPECT_EQ(ReadBytes(first), ReadBytes(second));
  std::string error;
  auto clip = AudioClip::LoadFile(first, "song", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_NEAR(clip->length(), 3.0, 0.01);
}

TEST(ClipStream, ADecoderReadsTheWholeSongInChunksAndSeeks) {
  TempDir dir;
  const std::string path = WriteClip(dir, "long.ogg", 10.0, Format::OggVorbis, 44100, 2);
  std::string error;
  auto clip = AudioClip::LoadMemory("long", ReadBytes(path), error);
  ASSERT_NE(clip, nullptr) << error;
  auto decoder = clip->OpenDecoder();
  ASSERT_NE(decoder, nullptr);
  std::vector<int16_t> chunk(4096 * 2);
  int64_t total = 0;
  while (int64_t n = decoder->Read(chunk.data(), 4096)) total += n;
  EXPECT_EQ(total, clip->frames());
  ASSERT_TRUE(decoder->Seek(44100));
  EXPECT_EQ(decoder->position(), 44100);
  EXPECT_EQ(decoder->Read(chunk.data(), 4096), 4096);
}

// Damaged files: each must give one clear reason naming the clip, and never a clip.
struct Damage {
  const char* name;
  const char* file;
  Format format;
  double seconds;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
  const char* expect;  // fragments of the reason, any one will do ("a|b")
};

std::vector<uint8_t> Half(std::vector<uint8_t> b) {
  b.resize(b.size() / 2);
  return b;
}
std::vector<uint8_t> HeaderOnly(std::vector<uint8_t> b) {
  b.resize(std::min<size_t>(b.size(), 30));
  return b;
}
std::vector<uint8_t> Garbage(std::vector<uint8_t> b) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7919 + 13);
  return b;
}
std::vector<uint8_t> Nothing(std::vector<uint8_t>) { return {}; }

// One line that says what is wrong: any of the reasons in `expect` ("a|b").
bool Explains(const std::string& error, const std::string& expect) {
  if (error.empty() || error.find('\n') != std::string::npos) return false;
  size_t from = 0;
  while (from <= expect.size()) {
    const size_t bar = std::min(expect.find('|', from), expect.size());
    if (error.find(expect.substr(from, bar - from)) != std::string::npos) return true;
    from = bar + 1;
  }
  return false;
}

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class DamagedClip : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedClip, IsRefusedWithAClearReason) {
  const Damage d = GetParam();
  TempDir dir;
  const std::string good = WriteClip(dir, d.file, d.seconds, d.format, 44100, 1);
  const std::vector<uint8_t> bytes = d.damage(ReadBytes(good));
  const std::string bad = dir.File(std::string("bad-") + d.file);
  WriteBytes(bad, bytes);

  std::string error;
  EXPECT_EQ(AudioClip::LoadFile(bad, "hurt", error), nullptr);
  EXPECT_NE(error.find("audio clip hurt"), std::string::npos) << error;
  EXPECT_TRUE(Explains(error, d.expect)) << error;
  error.clear();
  EXPECT_EQ(AudioClip::LoadMemory("hurt", bytes, error), nullptr);
  EXPECT_TRUE(Explains(error, d.expect)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedClip,
    ::testing::Values(Damage{"ShortWavCutInHalf", "a.wav", Format::Wav, 1.0, Half, "truncated|cannot be decoded"},
                      Damage{"ShortOggCutInHalf", "a.ogg", Format::OggVorbis, 1.0, Half, "truncated|cannot be decoded"},
                      Damage{"ShortFlacCutInHalf", "a.flac", Format::Flac, 1.0, Half, "truncated|cannot be decoded"},
                      Damage{"LongWavCutInHalf", "b.wav", Format::Wav, 12.0, Half, "truncated|cannot be decoded"},
                      Damage{"LongOggCutInHalf", "b.ogg", Format::OggVorbis, 12.0, Half, "truncated|cannot be decoded"},
                      Damage{"LongFlacCutInHalf", "b.flac", Format::Flac, 12.0, Half, "truncated|cannot be decoded"},
                      Damage{"HeaderOnly", "c.ogg", Format::OggVorbis, 1.0, HeaderOnly, "cannot be decoded"},
                      Damage{"Garbage", "d.wav", Format::Wav, 1.0, Garbage, "cannot be decoded"},
                      Damage{"Empty", "e.wav", Format::Wav, 1.0, Nothing, "cannot be decoded"}),
    testing::CaseName());

TEST(AudioLibrary, FindsNamedClipsInSoundsAndLogsWhatIsMissing) {
  Log::SetEcho(false);
  Log::Clear();
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "sounds");
  WriteClip(dir, "sounds/Click.wav", 0.1, Format::Wav);
  WriteClip(dir, "sounds/Theme.ogg", 0.5, Format::OggVorbis);
  WriteBytes(dir.File("sounds/Broken.wav"), {'R', 'I', 'F', 'F', 1, 2, 3});
  AudioLibrary::SetDirectory(dir.path().string());

  AudioClip* click = AudioLibrary::Get("Click");
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(AudioLibrary::Get("Click"), click);  // one clip per name for the run
  EXPECT_NE(AudioLibrary::Get("Theme"), nullptr);

  EXPECT_EQ(AudioLibrary::Get("Missing"), nullptr);
  EXPECT_TRUE(Log::Contains("audio clip Missing not found"));
  EXPECT_EQ(AudioLibrary::Get("Broken"), nullptr);
  EXPECT_TRUE(Log::Contains("audio clip Broken"));

  EXPECT_EQ(AudioLibrary::LoadFromMemory("song_7", {1, 2, 3, 4}), nullptr);
  EXPECT_TRUE(Log::Contains("audio clip song_7"));
  AudioLibrary::Clear();
}

TEST(AudioLibrary, ASongFromMemoryIsKeptUnderItsName) {
  TempDir dir;
  const std::string path = WriteClip(dir, "song.ogg", 9.0, Format::OggVorbis);
  AudioClip* song = AudioLibrary::LoadFromMemory("song_3", ReadBytes(path));
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(song->IsStreamed());
  EXPECT_TRUE(song->IsSpilled());  // the encoded song waits on disk, not in memory
  // The bundle is not read twice: the same name gives the same clip.
  EXPECT_EQ(AudioLibrary::LoadFromMemory("song_3", ReadBytes(path)), song);
  AudioLibrary::Clear();
}

}  // namespace
}  // namespace tiles
