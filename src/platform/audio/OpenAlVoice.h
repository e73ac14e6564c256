// OpenAlVoice (engine internals): a voice on an OpenAL Soft source.
//
// A short clip plays from one OpenAL buffer shared by all its voices (made on first use,
// freed with the clip). A streamed clip has its own decoder and a small ring of buffers
// refilled by Update, so a song of any length holds the same few hundred kilobytes.
// The playback time is the source's sample offset mapped through the queued buffers, so
// it is exact to one mixing period of the device.
//
// Keeping time: OpenAL Soft steps through a source in fixed point, so a pitch such as 1.3
// plays a few parts in 10^5 fast or slow, some 9 ms over a 3-minute song. While a stream
// plays, Update compares the frames played with pitch x the device clock since playback
// settled and trims the source's pitch by at most 0.2% to close the gap, so the song keeps
// to its pitch exactly over any length.
// What is heard: the source's offset with the device clock it was mixed at, the device's
// latency (AL_SOFT_source_latency) and the steady clock's moment of the read. Beside the source runs a shadow voice on the game clock,
// so a reading also tells where the game clock expects the song to be.
// A voice of the one-shot pool is made unbound with its own source, which it keeps while it
// is bound to one short clip after another (Bind sets the clip's buffer on the source).
// Needs a current OpenAL context (AudioDevice makes it); ReleaseAll frees every OpenAL
// object made here before the context goes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/AudioVoice.h"
#include "platform/audio/VirtualVoice.h"

namespace tiles {

class AudioDecoder;

class OpenAlVoice : public AudioVoice {
 public:
  static constexpr int kBuffers = 4;
  static constexpr int64_t kChunkFrames = 8192;

  explicit OpenAlVoice(const AudioClip& clip);
  OpenAlVoice();  // unbound, for the one-shot pool: short clips only
  ~OpenAlVoice() override;
  bool IsValid() const { return source_ != 0; }

  void Bind(const AudioClip& clip) override;
  void Unbind() override;

  void Play() override;
  void Pause() override;
  void Stop() override;
  State state() override;
  double time() override;
  void SetTime(double seconds) override;
  void SetGain(float gain) override;
  float gain() override;
  void SetPitch(float pitch) override;
  void SetLooping(bool loop) override;
  void Update() override;
  bool ReadHeard(Heard& out) override;

  static void ReleaseClip(const AudioClip* clip);
  static void ReleaseAll();

 private:
  struct Chunk {
    int64_t start;   // first frame of the clip in this buffer
    int64_t frames;
    int64_t serial;  // frames queued since the voice was made, up to this buffer (never wraps)
  };
  bool IsStreamed() const { return decoder_ != nullptr; }
  void Settle();                 // a stream that played out its last buffer has ended
  void Restart(int64_t frame);   // a stream: empty the queue, seek, queue afresh
  void ClearQueue();
  void UnqueuePlayed();
  void FillQueue();
  bool FillBuffer(unsigned buffer);
  int64_t QueuedOffsetToFrame(int64_t offset) const;
  // Frames played so far, counted through loops, and the device clock they were played by.
  bool PlayedAt(double& serialFrames, int64_t& clockNs) const;
  void KeepTime();    // trims the pitch towards the song's exact pace
  void Unsettle();    // playback jumps or changes pace: measure afresh
  void Jumped();      // playback starts or jumps: not heard moving until the next mix

  unsigned source_ = 0;
  bool loop_ = false;
  // Streams only.
  std::unique_ptr<AudioDecoder> decoder_;
  unsigned buffers_[kBuffers] = {};
  std::vector<unsigned> idle_;
  std::deque<Chunk> queue_;  // mirrors the source's buffer queue, head first
  std::vector<int16_t> scratch_;
  bool ended_ = false;       // the decoder has nothing more to give
  State state_ = State::Stopped;
  float pitch_ = 1.0f;
  int64_t queuedSerial_ = 0;  // frames queued so far
  bool settled_ = false;      // an anchor of the pace is set
  bool unsettledAt_ = false;  // waiting for playback to move past unsettledFrom_
  double unsettledFrom_ = 0;
  double anchorFrames_ = 0;
  int64_t anchorClock_ = 0;
  // What is heard.
  VirtualVoice shadow_;          // the same calls on the game clock
  float appliedPitch_ = 1.0f;    // the pitch with its trim, as the source has it
  bool moved_ = false;           // the offset has moved since the last start or jump
  int64_t jumpedFrom_ = 0;       // the frame playback started or jumped from
};

}  // namespace tiles
