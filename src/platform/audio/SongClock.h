// SongClock: bends the song clock (Time::songTime) to follow one source as it is heard.
//
// Once a frame (AudioDevice::Update) it reads the followed source: the clip position the
// device mixed, the device-clock time of that mix, the latency to the ear and the moment of
// the read on the machine's steady clock. Two leads put the mix on the game clock, each the
// least of the last few seconds' reads (so a clock that drifts is followed): the steady
// clock's over the device clock (a read just after a mix shows it; eight seconds; the device's
// clock is read every frame whatever plays, so this is known before a song starts), and the
// read's over the frame's moment on the game clock (a read made as the frame began shows
// it; four seconds). The first holds through the background, where the game clock stands
// still and the device clock runs on; only the second is measured afresh after it, and one
// frame's read measures it well. So the position heard now is known, and set against where
// the game clock expects the song, it says how far the sound trails the game clock.
// The song clock closes that gap, plus the listener's own offset, a share each frame, with
// every step between a quarter and 1.75 times the game's step: it moves forward every frame
// and never jumps. When the sound is heard moving again after a spell (a start, a pause, the
// background) the gap closes as fast as those steps allow. While nothing plays (no source,
// paused, between songs) the clock keeps the gap it had and is not bent: what stands still
// with the song goes on with it in step. A source that keeps the game clock itself (the
// virtual backend) is heard as it plays: with no offset the song clock stays the game clock
// to the bit.
#pragma once

#include <functional>

#include "platform/audio/AudioVoice.h"

namespace tiles {

class AudioSource;

class SongClock {
 public:
  // The source to follow (nullptr: none). It must stay alive or be forgotten (AudioDevice
  // forgets a source that goes away).
  static void Follow(AudioSource* source);
  // Readings from elsewhere than a source (a device a test plays out by hand); false while
  // nothing is heard. Follow or Reset ends it.
  using Reader = std::function<bool(AudioVoice::Heard&)>;
  static void FollowReader(Reader reader);
  static const AudioSource* followed();
  static void Forget(const AudioSource* source);

  // The listener's own delay in seconds: positive shows the pictures later against the song.
  static void SetOffset(double seconds);
  static double offset();

  // False while the game clock is not real time (a fixed step running as fast as it can):
  // the device's clock says nothing about it then, and the gap is kept.
  static void SetRealTime(bool realTime);

  // Seconds the sound heard trails the game clock, as last measured.
  static double trail();

  static void Update();  // AudioDevice::Update's side, once a frame before the tweens
  // AudioDevice's side, once a frame whatever plays: the device's clock (seconds) as read at
  // `readAt` on the steady clock. So how the two clocks lie is known before a song starts,
  // not learnt from its first seconds of reads (its first tiles would be off by the difference).
  static void DeviceClockRead(double readAt, double clock);
  static void DeviceGone();  // AudioDevice's side: the device clock is no more
  // AudioDevice's side: the device clock ran on while the game clock stood still (the app
  // was in the background): the lead is measured afresh.
  static void ClocksParted();
  static void Reset();   // follows nothing, no gap, no offset
};

}  // namespace tiles
