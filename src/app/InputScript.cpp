#include "app/InputScript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/AppPause.h"
#include "platform/ads/AdSdk.h"
#include "platform/io/Files.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

constexpr int kMaxFinger = 1000;

// The run's own time: game time and the time a full-screen ad held the game, which the
// game's clock does not count. A script's waits count it, as --quit-after and --screenshot do.
double RunTime() { return Time::time() + AppPause::heldSeconds(); }

// The whole word has to be a number: "1.5x" stops at the x and fails, "1e999" fails through errno,
// and "inf" or "nan" parse but are turned away by isfinite. strtod never clears errno itself,
// hence the reset.
bool ToDouble(const std::string& text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && errno == 0 && *end == '\0' && std::isfinite(out);
}

bool ToInt(const std::string& text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && errno == 0 && *end == '\0';
}

// Stripping '\r' lets a file with Windows line ends read the same as one without.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The key a script names: a letter or digit, or one of the named keys.
int KeyNamed(const std::string& name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return std::tolower(static_cast<unsigned char>(name[0]));
  }
  if (name == "space") return Input::kKeySpace;
  if (name == "enter") return Input::kKeyEnter;
  if (name == "escape") return Input::kKeyEscape;
  return -1;
}

// One line's words after the command; `rest` is the text after the command, trimmed.
struct Line {
  std::string command, rest;
  std::vector<std::string> words;
};

Line Split(const std::string& text) {
  Line line;
  std::istringstream in(text);
  in >> line.command;
  std::string word;
  while (in >> word) line.words.push_back(word);
  // Taken from the text rather than joined from words, so spaces inside a path survive: "click
  // Menu/Play Now" gives two words but the rest "Menu/Play Now".
  line.rest = Trim(text.substr(std::min(text.size(), text.find(line.command) + line.command.size())));
  return line;
}

// Checks one line into `c`; returns the reason it is wrong, or "" when it is right.
// `held` follows the fingers that `down` put down, so `up` of a finger not down is caught;
// `keys` does the same for the keys that `press` holds.
std::string ParseLine(const Line& l, InputScript::Command& c, std::set<int>& held, std::set<int>& keys) {
  using Op = InputScript::Op;
  auto count = [&](size_t n) { return l.words.size() == n; };
  auto position = [&](size_t at) {
    double x = 0, y = 0;
    if (!ToDouble(l.words[at], x) || !ToDouble(l.words[at + 1], y)) return false;
    c.position = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  };
  auto finger = [&](const std::string& word) {
    long long id = 0;
    if (!ToInt(word, id) || id < 0 || id > kMaxFinger) return false;
    c.count = static_cast<int>(id);
    return true;
  };
  if (l.command == "wait") {
    c.op = Op::Wait;
    if (!count(1) || !ToDouble(l.words[0], c.seconds) || c.seconds < 0) return "wait needs seconds (wait S)";
  } else if (l.command == "frames") {
    long long n = 0;
    c.op = Op::Frames;
    if (!count(1) || !ToInt(l.words[0], n) || n < 0 || n > 100000000) return "frames needs a count (frames N)";
    c.count = static_cast<int>(n);
  } else if (l.command == "tap") {
    c.op = Op::Tap;
    if (!count(2) || !position(0)) return "tap needs a position (tap X Y)";
  } else if (l.command == "down") {
    c.op = Op::Down;
    if (!count(3) || !finger(l.words[0]) || !position(1)) return "down needs a finger and a position (down ID X Y)";
    if (!held.insert(c.count).second) return "finger " + l.words[0] + " is already down";
  } else if (l.command == "up") {
    c.op = Op::Up;
    if (!count(1) || !finger(l.words[0])) return "up needs a finger (up ID)";
    if (!held.erase(c.count)) return "finger " + l.words[0] + " is not down";
  } else if (l.command == "click") {
    c.op = Op::Click;
    c.text = l.rest;
    if (c.text.empty()) return "click needs an object path (click PATH)";
  } else if (l.command == "screenshot") {
    c.op = Op::Screenshot;
    c.text = l.rest;
    if (c.text.empty()) return "screenshot needs a file (screenshot FILE)";
  } else if (l.command == "drop") {
    c.op = Op::Drop;
    c.text = l.rest;
    if (c.text.empty()) return "drop needs a file (drop FILE)";
  } else if (l.command == "close-ad") {
    c.op = Op::CloseAd;
    if (!count(0)) return "close-ad takes nothing after it";
  } else if (l.command == "focus") {
    c.op = Op::Focus;
    if (!count(1) || (l.words[0] != "on" && l.words[0] != "off")) return "focus needs on or off";
    c.on = l.words[0] == "on";
  } else if (l.command == "key" || l.command == "press" || l.command == "release") {
    c.op = l.command == "key" ? Op::Key : (l.command == "press" ? Op::Press : Op::Release);
    c.count = count(1) ? KeyNamed(l.words[0]) : -1;
    if (c.count < 0) return l.command + " needs a key: a letter, a digit, space, enter or escape";
    if (c.op == Op::Press && !keys.insert(c.count).second) return "key " + l.words[0] + " is already down";
    if (c.op == Op::Release && !keys.erase(c.count)) return "key " + l.words[0] + " is not down";
    if (c.op == Op::Key && keys.count(c.count)) return "key " + l.words[0] + " is held down";
  } else {
    return "unknown command " + l.command;
  }
  return "";
}

}  // namespace

bool InputScript::Load(const std::string& file, std::string& error) {
  std::string text, why;
  if (!Files::ReadLimitedFile(file, kMaxBytes, text, why)) {
    error = file + ": " + why;
    return false;
  }
  return Parse(text, file, error);
}

bool InputScript::Parse(const std::string& text, const std::string& sourceName, std::string& error) {
  std::vector<Command> commands;
  std::set<int> held, keys;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string body = Trim(raw);
    if (body.empty() || body[0] == '#') continue;
    Command c;
    c.line = number;
    const std::string reason = ParseLine(Split(body), c, held, keys);
    if (!reason.empty()) {
      error = sourceName + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    commands.push_back(std::move(c));
  }
  commands_ = std::move(commands);
  next_ = 0;
  return true;
}

void InputScript::Start(GameObject& canvas, bool touchDevice) {
  // Only a reference is kept: this canvas has to stay alive for as long as Step may run.
  Start([&canvas] { return &canvas; }, touchDevice);
}

void InputScript::Start(std::function<GameObject*()> canvas, bool touchDevice) {
  canvas_ = std::move(canvas);
  touchDevice_ = touchDevice;
  Input::AddSource([this] { Step(); });
}

bool InputScript::IsFinished() const {
  return next_ >= commands_.size() && pendingRelease_ < 0 && pendingKey_ < 0;
}

std::optional<double> InputScript::NextScreenshotTime() const {
  const double frame = Time::deltaTime() > 0 ? Time::deltaTime() : Time::kFixedStep;
  // Commands run from the next frame on, once the wait or frame count under way is over.
  double t = std::max(Time::time() + frame, resumeAt_ - AppPause::heldSeconds());
  t = std::max(t, Time::time() + static_cast<double>(resumeFrame_ - Time::frameCount()) * frame);
  for (size_t i = next_; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    switch (c.op) {
      case Op::Wait: t += c.seconds; break;
      case Op::Frames: t += c.count * frame; break;
      case Op::Tap:
      case Op::Key: t += frame; break;  // the script goes on on the next frame
      case Op::Screenshot: return t;
      case Op::Click:  // a frame later when the object is there: an early guess only draws more
      case Op::CloseAd:
      case Op::Down:
      case Op::Up:
      case Op::Focus:
      case Op::Drop:
      case Op::Press:
      case Op::Release: break;
    }
  }
  return std::nullopt;
}

// Without a canvas the position is taken as world units unchanged.
Vec2 InputScript::CanvasToScreen(Vec2 canvas) const {
  const GameObject* root = canvas_ ? canvas_() : nullptr;
  const Vec2 world = root ? root->rect().WorldMatrix().Apply(canvas) : canvas;
  return Screen::WorldToScreen(world);
}

void InputScript::Press(int finger, Vec2 pixel) {
  if (touchDevice_) {
    Input::QueueTouch(finger, TouchPhase::Began, pixel);
  } else {
    Input::QueueMouseMove(pixel);
    Input::QueueMouseButton(true, pixel);
  }
  // Kept for the mouse as well, where the finger id is never sent: Release needs the pixel, and
  // Step needs to know which ids are taken.
  down_.push_back({finger, pixel});
}

void InputScript::Release(int finger) {
  auto it = std::find_if(down_.begin(), down_.end(), [finger](const Finger& f) { return f.id == finger; });
  if (it == down_.end()) return;
  if (touchDevice_) {
    Input::QueueTouch(finger, TouchPhase::Ended, it->pixel);
  } else {
    Input::QueueMouseButton(false, it->pixel);
  }
  down_.erase(it);
}

bool InputScript::ObjectCentre(const std::string& path, Vec2& pixel) const {
  GameObject* canvas = canvas_ ? canvas_() : nullptr;
  if (!canvas) return false;
  // The path as the event log writes it (from the tree's root, root name included), from
  // below the root, or from below the canvas.
  const GameObject* top = canvas;
  while (top->parent()) top = top->parent();
  const std::string rootPrefix = top->name + "/";
  GameObject* o = path.rfind(rootPrefix, 0) == 0 ? top->Find(path.substr(rootPrefix.size())) : nullptr;
  if (!o) o = top->Find(path);
  if (!o) o = canvas->Find(path);
  // The tree's root itself is no target, and an object under an inactive parent counts as absent.
  if (!o || o == top || !o->activeInHierarchy()) return false;
  const RectTransform& r = o->rect();
  // The middle is worked out from the rectangle, so it holds wherever the object's pivot lies.
  pixel = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f));
  return true;
}

// True when the script may go on: no full-screen ad is up, or its close button was pressed
// (released on the next frame).
bool InputScript::CloseAd() {
  if (!AdSdk::IsShowingFullScreen()) return true;
  Vec2 pixel;
  if (!AdSdk::CloseTarget(pixel)) return false;
  TapAt(pixel);
  return true;
}

// A free finger of the script's own presses at `pixel`; the release follows on the next frame.
void InputScript::TapAt(Vec2 pixel) {
  int finger = 0;
  while (std::any_of(down_.begin(), down_.end(), [finger](const Finger& f) { return f.id == finger; })) ++finger;
  Press(finger, pixel);
  pendingRelease_ = finger;
}

void InputScript::Step() {
  if (pendingRelease_ >= 0) {
    Release(pendingRelease_);
    pendingRelease_ = -1;
  }
  if (pendingKey_ >= 0) {
    Input::QueueKey(pendingKey_, false);
    pendingKey_ = -1;
  }
  if (Time::frameCount() < resumeFrame_ || RunTime() + 1e-9 < resumeAt_) return;
  while (next_ < commands_.size()) {
    const Command& c = commands_[next_++];
    switch (c.op) {
      case Op::Wait:
        resumeAt_ = RunTime() + c.seconds;
        if (c.seconds > 0) return;
        break;
      case Op::Frames:
        resumeFrame_ = Time::frameCount() + c.count;
        if (c.count > 0) return;
        break;
      case Op::Down:
        Press(c.count, CanvasToScreen(c.position));
        break;
      case Op::Up:
        Release(c.count);
        break;
      case Op::Tap:
      case Op::Click: {
        Vec2 pixel = CanvasToScreen(c.position);
        if (c.op == Op::Click && !ObjectCentre(c.text, pixel)) {
          Log::Line("script line %d: no active object at %s, click skipped", c.line, c.text.c_str());
          break;
        }
        TapAt(pixel);
        return;
      }
      case Op::Screenshot:
        if (onScreenshot) {
          onScreenshot(c.text);
        } else {
          Log::Line("script line %d: no screenshot hook, %s not written", c.line, c.text.c_str());
        }
        break;
      case Op::Focus:
        Input::QueueFocus(c.on);
        break;
      case Op::Drop:
        Input::QueueDrop(c.text);
        break;
      case Op::CloseAd:
        if (!CloseAd()) {
          --next_;  // the ad is up and its close button not yet: look again next frame
          return;
        }
        if (pendingRelease_ >= 0) return;
        break;
      case Op::Key:
        Input::QueueKey(c.count, true);
        pendingKey_ = c.count;
        return;
      case Op::Press:
      case Op::Release:
        Input::QueueKey(c.count, c.op == Op::Press);
        break;
    }
  }
}

}  // namespace tiles
