/*
 * Reads a script into two tables, one of load answers and one of show answers, and plays them back
 * against a frame counter. Each ask bumps its format's count, looks up the answers for that number
 * and queues them with the frame they fall due. Update advances the counter, takes out what is due
 * and passes it to Deliver, which raises it on the ad's slot. The queue, the counter and the
 * tables have no lock, so asks and Update belong on one thread. Answers are looked up at the
 * moment of the ask, so a script parsed later does not change those already queued.
 */
#include "platform/ads/ScriptedAdNetwork.h"

#include <algorithm>
#include <sstream>

#include "platform/io/Files.h"

namespace tiles {
namespace {

using Kind = ScriptedAdNetwork::Answer::Kind;

// The whole word must be used up: "+12" gives 12, while "+3x" stops after one of two characters
// and is refused. `frames` may be overwritten even when this returns false.
bool ParseFrames(const std::string& word, int& frames) {
  if (word.size() < 2 || word[0] != '+') return false;
  try {
    size_t used = 0;
    frames = std::stoi(word.substr(1), &used);
    return used == word.size() - 1 && frames >= 0;
  } catch (...) {
    // std::stoi throws both for a word without digits and for a number too large for int; either
    // is just a bad word.
    return false;
  }
}

// "*" becomes 0, which no written number can collide with, since those must be at least 1.
bool ParseNumber(const std::string& word, int& n) {
  if (word == "*") {
    n = 0;
    return true;
  }
  try {
    size_t used = 0;
    n = std::stoi(word, &used);
    return used == word.size() && n >= 1;
  } catch (...) {
    return false;
  }
}

bool ShowEvent(const std::string& word, Kind& kind) {
  static const std::pair<const char*, Kind> kEvents[] = {
      {"presented", Kind::Presented}, {"impression", Kind::Impression}, {"paid", Kind::Paid},
      {"earned", Kind::Earned},       {"closed", Kind::Closed},         {"failed", Kind::ShowFailed}};
  for (const auto& [name, k] : kEvents) {
    if (word == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

// The words after `from`, joined by single spaces.
std::string Rest(const std::vector<std::string>& words, size_t from) {
  std::string out;
  for (size_t i = from; i < words.size(); ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

}  // namespace

bool ScriptedAdNetwork::Load(const std::string& file, std::string& error) {
  std::string text, why;
  if (!Files::ReadLimitedFile(file, kMaxBytes, text, why)) {
    error = "ad script " + file + ": " + why;
    return false;
  }
  return Parse(text, file, error);
}

// Stops at the first bad line, keeping what earlier lines stored. Nothing is cleared beforehand,
// and a repeated format and number replaces the earlier answers.
bool ScriptedAdNetwork::Parse(const std::string& text, const std::string& sourceName, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::istringstream line(raw);
    std::vector<std::string> w;
    for (std::string word; line >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = sourceName + " line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (w[0] == "init") {
      if (w.size() != 2 || !ParseFrames(w[1], initFrames_)) return fail("init needs +FRAMES");
      continue;
    }
    if (w[0] != "load" && w[0] != "show") return fail("unknown command " + w[0]);
    AdFormat format;
    int n = 0;
    if (w.size() < 5 || !AdFormatFromName(w[1], format)) return fail(w[0] + " needs a format (banner, interstitial, rewarded, rewarded_interstitial, app_open)");
    if (!ParseNumber(w[2], n)) return fail(w[0] + " needs an attempt number from 1, or *");
    const Key key{static_cast<int>(format), n};
    std::vector<Answer> answers;
    if (w[0] == "load") {
      Answer a{Kind::Loaded, 1, ""};
      if (!ParseFrames(w[3], a.frames)) return fail("load needs +FRAMES before its outcome");
      if (w[4] == "failed") {
        a.kind = Kind::LoadFailed;
        a.message = Rest(w, 5);
        if (a.message.empty()) a.message = "no fill";
      } else if (w[4] != "loaded" || w.size() != 5) {
        return fail("a load is loaded, or failed TEXT");
      }
      answers.push_back(a);
      loadAnswers_[key] = answers;
      continue;
    }
    // Pairs start at word 3: "show interstitial 1 +1 presented +30 closed" is read at i = 3 and 5.
    // A failure takes the rest of the line as its text, so it ends the loop.
    for (size_t i = 3; i < w.size();) {
      Answer a{Kind::Presented, 1, ""};
      if (i + 1 >= w.size() || !ParseFrames(w[i], a.frames) || !ShowEvent(w[i + 1], a.kind)) {
        return fail("a show lists +FRAMES EVENT pairs (presented, impression, paid, earned, closed, failed TEXT)");
      }
      if (a.kind == Kind::ShowFailed) {
        a.message = Rest(w, i + 2);
        if (a.message.empty()) a.message = "failed to show";
        answers.push_back(a);
        break;
      }
      answers.push_back(a);
      i += 2;
    }
    showAnswers_[key] = answers;
  }
  return true;
}

void ScriptedAdNetwork::Initialize(std::function<void()> done) {
  initDone_ = std::move(done);
  initAt_ = frame_ + initFrames_;
}

const std::vector<ScriptedAdNetwork::Answer>* ScriptedAdNetwork::Find(
    const std::map<Key, std::vector<Answer>>& table, AdFormat format, int n) const {
  // The exact number wins over "*": with lines for 1 and *, the third load misses key 3 and takes
  // key 0.
  for (int key : {n, 0}) {
    auto it = table.find({static_cast<int>(format), key});
    if (it != table.end()) return &it->second;
  }
  return nullptr;
}

void ScriptedAdNetwork::Schedule(const std::shared_ptr<AdSlot>& slot, const Answer& answer) {
  // Every answer of a show counts from the ask, not from the answer before it: asked at frame 10,
  // +1 and +30 fall due at 11 and 40.
  due_.push_back({frame_ + answer.frames, slot, answer});
}

ScriptedAdNetwork::~ScriptedAdNetwork() {
  // An unanswered static load's slot holds its ad: let both go.
  for (const Due& d : due_) d.slot->Detach();
}

void ScriptedAdNetwork::Load(const std::shared_ptr<AdSlot>& slot) {
  const int attempt = ++loads_[static_cast<size_t>(slot->format())];
  const auto* answers = Find(loadAnswers_, slot->format(), attempt);
  // Parse stores exactly one answer per load key, so front() is always there.
  Schedule(slot, answers ? answers->front() : Answer{Kind::LoadFailed, 1, "no fill"});
}

void ScriptedAdNetwork::Show(const std::shared_ptr<AdSlot>& slot) {
  const int show = ++shows_[static_cast<size_t>(slot->format())];
  static const std::vector<Answer> kDefault{{Kind::Presented, 1, ""}, {Kind::Closed, 2, ""}};
  const auto* answers = Find(showAnswers_, slot->format(), show);
  for (const Answer& a : answers ? *answers : kDefault) Schedule(slot, a);
}

void ScriptedAdNetwork::Update() {
  ++frame_;
  if (initDone_ && frame_ >= initAt_) {
    // Emptied before the call, so the completion runs once and may itself ask for another
    // initialisation.
    auto done = std::move(initDone_);
    initDone_ = nullptr;
    done();
  }
  // In the order they were asked; an answer that asks again schedules for a later frame.
  now_.clear();
  // Due entries are moved out before any is delivered: a handler may call Load or Show, which
  // grows due_ and would invalidate this iterator.
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->frame <= frame_) {
      now_.push_back(std::move(*it));
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
  for (const Due& d : now_) Deliver(d);
  now_.clear();
}

void ScriptedAdNetwork::Deliver(const Due& d) {
  AdSlot& slot = *d.slot;
  switch (d.answer.kind) {
    case Kind::Loaded: slot.FinishLoad(nullptr); break;
    case Kind::LoadFailed: {
      const AdError error{d.answer.message};
      slot.FinishLoad(&error);
      break;
    }
    case Kind::Presented:
      // Set before the event is raised, so a handler asking IsShowingFullScreen already gets true.
      fullScreen_ = d.slot;
      slot.RaisePresented();
      break;
    case Kind::Impression: slot.RaiseImpression(); break;
    case Kind::Paid: slot.RaisePaid(AdValue{1000, "USD"}); break;
    case Kind::Earned: slot.RaiseEarned(AdReward{"reward", 10}); break;
    case Kind::Closed:
      // Another ad may have been presented since; only the slot that holds the screen gives it up.
      if (fullScreen_ == d.slot) fullScreen_ = nullptr;
      slot.RaiseClosed();
      break;
    case Kind::ShowFailed:
      if (fullScreen_ == d.slot) fullScreen_ = nullptr;
      slot.RaiseShowFailed(AdError{d.answer.message});
      break;
  }
}

}  // namespace tiles
