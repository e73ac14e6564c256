// SongClock: bends the song clock (Time::songTime) to follow one source as it is heard.
//
// Once a frame (AudioDevice::Update) it reads the followed source: the clip position the
// device mixed, the device-clock time of that mix and the latency to the ear. The game clock
// runs ahead of the device clock by a lead that the freshest reads show (a read just after a
// mix); the least lead of the last four seconds (so a device clock that drifts is followed)
// carries the mix on to the frame's time. So the position heard now is known, and set against
// where the game clock expects the song, it says how far the sound trails the game clock.
// The song clock closes that gap, plus the listener's own offset, a share each frame, with
// every step between a quarter and 1.75 times the game's step: it moves forward every frame
// and never jumps. While nothing can be read (no source, paused, between songs) the clock
// keeps the gap it had. A source that keeps the game clock itself (the virtual backend) is
// heard as it plays: with no offset the song clock stays the game clock to the bit.
#pragma once

namespace tiles {

class AudioSource;

class SongClock {
 public:
  // The source to follow (nullptr: none). It must stay alive or be forgotten (AudioDevice
  // forgets a source that goes away).
  static void Follow(AudioSource* source);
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
  static void DeviceGone();  // AudioDevice's side: the device clock is no more
  // AudioDevice's side: the device clock ran on while the game clock stood still (the app
  // was in the background): the lead is measured afresh.
  static void ClocksParted();
  static void Reset();   // follows nothing, no gap, no offset
};

}  // namespace tiles
