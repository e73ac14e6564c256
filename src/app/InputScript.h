// InputScript: scripted play from a text file (--script FILE).
//
// One command a line; blank lines and lines starting with '#' are skipped:
//   wait S            go on S seconds later, counting the time a full-screen ad held the game
//                     (the game's clock stands still under it), as --quit-after does
//   frames N          go on N frames later
//   tap X Y           press at (X, Y), release on the next frame
//   down ID X Y       finger ID goes down at (X, Y)
//   up ID             finger ID lifts where it is
//   click PATH        tap at the centre of the object at PATH (as the event log writes it)
//   screenshot FILE   hands FILE to the screenshot hook
//   focus on|off      the app gains or loses focus
//   drop FILE         FILE dropped on the window (as the system's drag and drop hands it over)
//   close-ad          the full-screen ad on screen closed with its close button, once that
//                     shows (the script waits for it); with no ad up, nothing
//   key NAME          presses key NAME, releases it on the next frame
//   press NAME        key NAME goes down (held until its release)
//   release NAME      key NAME comes up
// Key names: a letter or digit (d f j k are the lanes), space, enter, escape.
// Positions are canvas units, origin at the canvas centre, y up (the play field's units).
// Every line is checked when the file is read; a bad line fails the read naming its number.
// The script runs through the input injection interface: on a touch device taps and fingers
// are touches; on a desktop every finger drives the one primary mouse button.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tiles {

class GameObject;

class InputScript {
 public:
  enum class Op { Wait, Frames, Tap, Down, Up, Click, Screenshot, Focus, CloseAd, Key, Press, Release, Drop };
  struct Command {
    Op op = Op::Wait;
    double seconds = 0;  // Wait
    int count = 0;       // Frames; finger id for Down and Up; the key of Key, Press and Release
    Vec2 position;       // Tap, Down (canvas units)
    std::string text;    // Click path, Screenshot or Drop file
    bool on = false;     // Focus
    int line = 0;
  };

  // Reads and checks a script. On failure `error` is "FILE:LINE: reason" and nothing is kept;
  // a directory, or a file over kMaxBytes, is refused unread ("FILE: reason").
  static constexpr std::size_t kMaxBytes = 4 << 20;  // some hundred thousand commands
  bool Load(const std::string& file, std::string& error);
  bool Parse(const std::string& text, const std::string& sourceName, std::string& error);
  const std::vector<Command>& commands() const { return commands_; }

  // Hooks it into the input stage. `canvas` is the canvas root (its scale is pixels per
  // canvas unit); `touchDevice` picks touches or the mouse. The script must outlive the run.
  void Start(GameObject& canvas, bool touchDevice);
  // The same for a run whose screen sets change: `canvas` finds the current canvas root at
  // each command, so a script outlives the set it started on.
  void Start(std::function<GameObject*()> canvas, bool touchDevice);
  // Called with the file of every screenshot command (the game's renderer sets it).
  std::function<void(const std::string& file)> onScreenshot;

  // Runs the commands due this frame; Start registers this as an input source.
  void Step();
  bool IsFinished() const;
  // The game time the next screenshot command will run at, read from the commands ahead
  // (a frame taken as long as this one); nullopt when none is left. Between frames only.
  std::optional<double> NextScreenshotTime() const;

  // Canvas units -> screen pixels on the current screen.
  Vec2 CanvasToScreen(Vec2 canvas) const;

 private:
  void Press(int finger, Vec2 pixel);
  void TapAt(Vec2 pixel);
  bool CloseAd();
  void Release(int finger);
  bool ObjectCentre(const std::string& path, Vec2& pixel) const;

  std::vector<Command> commands_;
  size_t next_ = 0;
  std::function<GameObject*()> canvas_;
  bool touchDevice_ = false;
  double resumeAt_ = 0;
  long long resumeFrame_ = 0;
  int pendingRelease_ = -1;  // finger of a tap or click that lifts on the next frame
  int pendingKey_ = -1;      // key of a `key` command that comes up on the next frame
  struct Finger {
    int id;
    Vec2 pixel;
  };
  std::vector<Finger> down_;
};

}  // namespace tiles
