/*
 * Plays a clip on an OpenAL source in one of two ways, chosen by whether decoder_ is set. A short
 * clip leaves its play state and offset to the source. A stream keeps its own state_ and passes
 * buffers from idle_ through FillBuffer to the source and back through UnqueuePlayed or
 * ClearQueue; queue_ changes in step, so source offsets can be turned into clip frames. Update has
 * to run regularly to refill a stream and trim its pace. Starts, jumps and pitch changes of a
 * stream go through Unsettle, which drops the old pace measurement.
 */
#include "platform/audio/OpenAlVoice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/OpenAlClock.h"
#include "platform/core/Assert.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

// OpenAL objects shared by the voices: one buffer per short clip, a pool of idle sources.
struct Shared {
  // Keyed by address, so a clip's entry has to go (ReleaseClip) before another clip can take that
  // address.
  std::unordered_map<const AudioClip*, ALuint> clipBuffers;
  std::vector<ALuint> idleSources;
};
Shared& S() {
  static Shared* shared = new Shared();  // outlives every static clip freed at exit
  return *shared;
}

constexpr double kSettleSeconds = 1.0;   // how fast a gap is closed
constexpr double kMostTrim = 0.002;      // the largest pitch trim, far below hearing

ALenum FormatOf(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// Returns 0 when the device gives no more sources. A pooled source needs no setup, as
// ReleaseSource has already reset it.
ALuint AcquireSource() {
  if (!S().idleSources.empty()) {
    ALuint s = S().idleSources.back();
    S().idleSources.pop_back();
    return s;
  }
  // Clears any older error, so the check below speaks for alGenSources alone.
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return 0;
  // Music and effects are heard as they are: no distance or direction.
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0, 0, 0);
  return s;
}

// Undoes what a voice sets, for the next owner. The stop comes first because OpenAL refuses a
// buffer change on a playing source; setting buffer 0 also empties a stream's queue.
void ReleaseSource(ALuint s) {
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, 0);
  alSourcei(s, AL_LOOPING, AL_FALSE);
  alSourcef(s, AL_GAIN, 1.0f);
  alSourcef(s, AL_PITCH, 1.0f);
  S().idleSources.push_back(s);
}

// A failure returns 0 and is not remembered, so the next voice of the clip tries again.
ALuint BufferFor(const AudioClip& clip) {
  auto it = S().clipBuffers.find(&clip);
  if (it != S().clipBuffers.end()) return it->second;
  alGetError();
  ALuint b = 0;
  alGenBuffers(1, &b);
  const auto& pcm = clip.samples();
  alBufferData(b, FormatOf(clip.channels()), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
               clip.sampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    Log::Line("audio clip %s could not be handed to the sound device", clip.name().c_str());
    return 0;
  }
  S().clipBuffers[&clip] = b;
  return b;
}

}  // namespace

OpenAlVoice::OpenAlVoice(const AudioClip& clip) : AudioVoice(clip), shadow_(clip, true) {
  source_ = AcquireSource();
  if (!source_) return;
  if (!clip.IsStreamed()) {
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
    return;
  }
  decoder_ = clip.OpenDecoder();
  alGetError();
  alGenBuffers(kBuffers, buffers_);
  if (!decoder_ || alGetError() != AL_NO_ERROR) {
    // With no decoder and no source the voice is invalid, and the play calls return early.
    decoder_.reset();
    ReleaseSource(source_);
    source_ = 0;
    return;
  }
  // Nothing is decoded yet: the first Play fills the queue through Restart.
  idle_.assign(buffers_, buffers_ + kBuffers);
  scratch_.resize(static_cast<size_t>(kChunkFrames * clip.channels()));
}

OpenAlVoice::OpenAlVoice() : shadow_(true) { source_ = AcquireSource(); }

void OpenAlVoice::Bind(const AudioClip& clip) {
  TILES_ASSERT(!IsStreamed() && !clip.IsStreamed());
  AudioVoice::Bind(clip);
  shadow_.Bind(clip);
  loop_ = false;
  pitch_ = appliedPitch_ = 1.0f;
  moved_ = false;
  jumpedFrom_ = 0;
  if (!source_) return;
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
  alSourcei(source_, AL_LOOPING, AL_FALSE);
  alSourcef(source_, AL_GAIN, 1.0f);
  alSourcef(source_, AL_PITCH, 1.0f);
}

void OpenAlVoice::Unbind() {
  // The clip's buffer may be deleted next, which OpenAL refuses while a source holds it.
  if (source_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
  }
  shadow_.Unbind();
  AudioVoice::Unbind();
}

OpenAlVoice::~OpenAlVoice() {
  if (!source_) return;
  // Detaches the stream's buffers, which OpenAL would otherwise refuse to delete on the next line.
  ReleaseSource(source_);
  if (IsStreamed()) alDeleteBuffers(kBuffers, buffers_);
}

// --- play state

void OpenAlVoice::Play() {
  if (!source_) return;
  shadow_.Play();
  if (!IsStreamed()) {
    // A playing clip starts over; a paused one goes on where it stood.
    if (state() == State::Playing) alSourceRewind(source_);
    alSourcePlay(source_);
    Jumped();
    return;
  }
  Settle();
  if (state_ != State::Paused) Restart(0);  // stopped, finished or playing: from the start
  state_ = State::Playing;
  // Also needed after a pause: the device clock ran on while the frames stood still, which would
  // look like a gap to close.
  Unsettle();
  alSourcePlay(source_);
  Jumped();
}

void OpenAlVoice::Pause() {
  if (!source_) return;
  shadow_.Pause();
  if (!IsStreamed()) {
    alSourcePause(source_);
    return;
  }
  // A stream that has just played out becomes Stopped here instead of Paused, so the next Play
  // begins at the start.
  Settle();
  if (state_ != State::Playing) return;
  alSourcePause(source_);
  state_ = State::Paused;
}

void OpenAlVoice::Stop() {
  if (!source_) return;
  shadow_.Stop();
  if (!IsStreamed()) {
    alSourceStop(source_);
    alSourceRewind(source_);
    return;
  }
  ClearQueue();
  state_ = State::Stopped;
}

// For a stream this can change state_ through Settle. The source's own state is not enough there,
// since it also stops when the queue runs dry mid-song.
AudioVoice::State OpenAlVoice::state() {
  if (!source_) return State::Stopped;
  if (IsStreamed()) {
    Settle();
    return state_;
  }
  ALint s = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &s);
  return s == AL_PLAYING ? State::Playing : s == AL_PAUSED ? State::Paused : State::Stopped;
}

void OpenAlVoice::Settle() {
  // Both signs are needed: a stopped source with ended_ false has only run dry, and Update starts
  // it again.
  if (state_ != State::Playing || !ended_) return;
  ALint s = AL_PLAYING;
  alGetSourcei(source_, AL_SOURCE_STATE, &s);
  if (s != AL_STOPPED) return;
  ClearQueue();
  state_ = State::Stopped;
}

// --- time

int64_t OpenAlVoice::QueuedOffsetToFrame(int64_t offset) const {
  // Walks the chunks from the head. With chunks {start 90112, 1000 frames} and {start 0, 8192
  // frames}, offset 1500 is frame 500 after the loop. An offset past the queue gives the end of
  // the last chunk.
  for (const Chunk& c : queue_) {
    if (offset < c.frames) return c.start + offset;
    offset -= c.frames;
  }
  return queue_.empty() ? 0 : queue_.back().start + queue_.back().frames;
}

double OpenAlVoice::time() {
  if (!source_ || state() == State::Stopped) return 0.0;
  ALint offset = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  const int64_t frame = IsStreamed() ? QueuedOffsetToFrame(offset) : offset;
  return static_cast<double>(frame) / clip().sampleRate();
}

void OpenAlVoice::SetTime(double seconds) {
  if (!source_ || state() == State::Stopped) return;  // a stopped voice stays rewound
  shadow_.SetTime(seconds);
  // Rounds to the nearest frame and stays inside the clip: 2.5 s in a clip of 88200 frames at
  // 44100 Hz gives 110250, held to 88199. The inner max keeps the bounds in order for an empty
  // clip.
  const int64_t frame = std::clamp<int64_t>(static_cast<int64_t>(seconds * clip().sampleRate() + 0.5), 0,
                                            std::max<int64_t>(0, clip().frames() - 1));
  if (!IsStreamed()) {
    alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    Jumped();
    return;
  }
  Restart(frame);
  Unsettle();
  // A paused stream stays paused with the new frames queued, and Play goes on from them.
  if (state_ == State::Playing) alSourcePlay(source_);
  Jumped();
}

// --- settings

void OpenAlVoice::SetGain(float gain) {
  if (source_) alSourcef(source_, AL_GAIN, gain);
}

float OpenAlVoice::gain() {
  ALfloat g = 0;
  if (source_) alGetSourcef(source_, AL_GAIN, &g);
  return g;
}

void OpenAlVoice::SetPitch(float pitch) {
  pitch_ = std::max(0.0f, pitch);
  shadow_.SetPitch(pitch_);
  appliedPitch_ = pitch_;
  if (source_) alSourcef(source_, AL_PITCH, pitch_);
  // An anchor taken at the old pitch would make the new pace look like a gap.
  if (IsStreamed()) Unsettle();
}

void OpenAlVoice::SetLooping(bool loop) {
  loop_ = loop;
  shadow_.SetLooping(loop);
  // A stream loops by seeking its decoder; OpenAL's own looping is for whole buffers.
  if (source_ && !IsStreamed()) alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

// --- the stream

void OpenAlVoice::Update() {
  if (!source_ || !IsStreamed() || state_ == State::Stopped) return;
  Settle();
  if (state_ == State::Stopped) return;
  // Before FillQueue, because it hands the played buffers back to idle_.
  UnqueuePlayed();
  FillQueue();
  // A paused stream is kept filled too, but must not be started below.
  if (state_ != State::Playing) return;
  ALint s = AL_PLAYING;
  alGetSourcei(source_, AL_SOURCE_STATE, &s);
  // The queue ran dry (a long hitch): carry on from what has been queued since.
  if (s != AL_PLAYING && !queue_.empty()) {
    alSourcePlay(source_);
    Unsettle();
    return;
  }
  KeepTime();
}

// --- keeping time

bool OpenAlVoice::PlayedAt(double& serialFrames, int64_t& clockNs) const {
  if (!OpenAlClock::IsAvailable() || queue_.empty()) return false;
  int64_t v[2] = {0, 0};
  OpenAlClock::ReadOffsetClock(source_, v);
  // The head chunk's serial plus the 32.32 offset: serial 16384 and an offset of 1.5 frames give
  // 16385.5. The sum keeps growing through loops and unqueued buffers.
  serialFrames = static_cast<double>(queue_.front().serial) + static_cast<double>(v[0]) / 4294967296.0;
  clockNs = v[1];
  return true;
}

void OpenAlVoice::Unsettle() {
  settled_ = false;
  double frames = 0;
  int64_t clock = 0;
  // False when the position can't be read, for instance with an empty queue; KeepTime then anchors
  // at its first reading.
  unsettledAt_ = PlayedAt(frames, clock);
  unsettledFrom_ = frames;
  appliedPitch_ = pitch_;
  if (source_) alSourcef(source_, AL_PITCH, pitch_);
}

void OpenAlVoice::KeepTime() {
  double frames = 0;
  int64_t clock = 0;
  if (pitch_ <= 0 || !PlayedAt(frames, clock)) return;
  if (!settled_) {
    // The anchor is the first mix that moved the song: before it the source had not started.
    if (unsettledAt_ && frames <= unsettledFrom_) return;
    settled_ = true;
    anchorFrames_ = frames;
    anchorClock_ = clock;
    return;
  }
  const double rate = clip().sampleRate();
  const double ideal = pitch_ * rate * static_cast<double>(clock - anchorClock_) * 1e-9;
  // Measured from the fixed anchor, not from the last call, so small errors do not add up.
  const double ahead = (frames - anchorFrames_) - ideal;  // frames
  // At 48000 Hz, 24 frames ahead gives a trim of -0.0005, turning pitch 1.3 into 1.29935; 240
  // frames ahead would give -0.005 and is held to -0.002.
  const double trim = std::clamp(-ahead / (rate * kSettleSeconds), -kMostTrim, kMostTrim);
  appliedPitch_ = static_cast<float>(pitch_ * (1.0 + trim));
  alSourcef(source_, AL_PITCH, appliedPitch_);
}

// --- what is heard

void OpenAlVoice::Jumped() {
  moved_ = false;
  ALint offset = 0;
  // Read back from the source, so callers start or move it before calling this.
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  jumpedFrom_ = IsStreamed() ? QueuedOffsetToFrame(offset) : offset;
}

bool OpenAlVoice::ReadHeard(Heard& out) {
  out = Heard{};
  if (!source_ || !OpenAlClock::IsAvailable() || state() != State::Playing) return false;
  int64_t offsetClock[2] = {0, 0}, offsetLatency[2] = {0, 0};
  OpenAlClock::ReadOffsetClock(source_, offsetClock);
  // Read after the offset: a read that waited for a mix to end is stamped after that mix.
  out.readAt = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  OpenAlClock::ReadOffsetLatency(source_, offsetLatency);
  const int64_t whole = offsetClock[0] >> 32;
  const double part = static_cast<double>(offsetClock[0] & 0xffffffff) / 4294967296.0;
  // Only the whole frames go through the queue; the fraction is added back afterwards.
  const int64_t wholeFrame = IsStreamed() ? QueuedOffsetToFrame(whole) : whole;
  const double frame = static_cast<double>(wholeFrame) + part;
  // Stays true until the next Jumped, even if a loop brings the same frame round again.
  moved_ = moved_ || wholeFrame != jumpedFrom_;
  const double rate = clip().sampleRate();
  out.position = frame / rate;
  out.clock = static_cast<double>(offsetClock[1]) * 1e-9;
  out.latency = static_cast<double>(offsetLatency[1]) * 1e-9;
  out.pace = appliedPitch_;
  out.expected = shadow_.time();
  out.mixed = moved_;
  return true;
}

void OpenAlVoice::ClearQueue() {
  // Stopping marks every queued buffer as processed, so those not yet played can be unqueued too.
  alSourceStop(source_);
  ALint queued = 0;
  alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(source_, 1, &b);
    idle_.push_back(b);
  }
  queue_.clear();
  // Back to the initial state, so buffers queued next count as not yet played.
  alSourceRewind(source_);
}

void OpenAlVoice::Restart(int64_t frame) {
  ClearQueue();
  // The only place that clears ended_. A failed seek counts as the end, and FillQueue then queues
  // nothing. state_ is left to the caller.
  ended_ = !decoder_->Seek(frame);
  FillQueue();
}

void OpenAlVoice::UnqueuePlayed() {
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed && !queue_.empty(); ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(source_, 1, &b);
    idle_.push_back(b);
    // Dropped together with the source's head buffer, as offsets count from there.
    queue_.pop_front();
  }
}

void OpenAlVoice::FillQueue() {
  while (!idle_.empty() && !ended_) {
    // The buffer leaves idle_ only once it is queued, so a failed fill does not lose it.
    if (!FillBuffer(idle_.back())) break;
    idle_.pop_back();
  }
}

// One chunk from the decoder; a looping stream wraps to its start at the end of the clip.
bool OpenAlVoice::FillBuffer(unsigned buffer) {
  // Taken before the read, which moves the position on.
  int64_t start = decoder_->position();
  int64_t got = decoder_->Read(scratch_.data(), kChunkFrames);
  // A chunk never spans the wrap: a clip of 20000 frames gives 8192, 8192 and 3616, then a new
  // chunk from 0. At start 0 a seek back would gain nothing.
  if (got == 0 && loop_ && start > 0 && decoder_->Seek(0)) {
    start = 0;
    got = decoder_->Read(scratch_.data(), kChunkFrames);
  }
  if (got == 0) {
    if (start < clip().frames()) {
      Log::Line("audio clip %s stopped decoding at frame %lld of %lld", clip().name().c_str(),
                static_cast<long long>(start), static_cast<long long>(clip().frames()));
    }
    // Chunks already queued still play; Settle ends the stream after them.
    ended_ = true;
    return false;
  }
  // OpenAL copies the samples, so scratch_ is free for the next chunk.
  alBufferData(buffer, FormatOf(clip().channels()), scratch_.data(),
               static_cast<ALsizei>(got * clip().channels() * static_cast<int64_t>(sizeof(int16_t))),
               clip().sampleRate());
  alSourceQueueBuffers(source_, 1, &buffer);
  queue_.push_back({start, got, queuedSerial_});
  queuedSerial_ += got;
  return true;
}

// --- shared objects

void OpenAlVoice::ReleaseClip(const AudioClip* clip) {
  // Voices of the clip must have let go of its buffer first (Unbind or destruction).
  auto it = S().clipBuffers.find(clip);
  if (it == S().clipBuffers.end()) return;
  alDeleteBuffers(1, &it->second);
  S().clipBuffers.erase(it);
}

void OpenAlVoice::ReleaseAll() {
  // Reaches only pooled sources, so voices have to be destroyed before this. Sources go before the
  // buffers they might hold.
  for (ALuint s : S().idleSources) alDeleteSources(1, &s);
  S().idleSources.clear();
  for (auto& [clip, b] : S().clipBuffers) alDeleteBuffers(1, &b);
  S().clipBuffers.clear();
}

}  // namespace tiles
