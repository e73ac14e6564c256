// ScriptedAdNetwork (engine internals): an ad network whose every outcome a text file decides,
// frame by frame, for deterministic runs and tests. Answers come on the main thread, in the
// SDK's Update, at the frames the script gives (counted from the ask).
//
//   # a comment
//   init +N                              initialisation completes N frames after it is asked
//   load FORMAT ATTEMPT +N loaded        the ATTEMPT-th load of FORMAT (1, 2, ... or * for
//   load FORMAT ATTEMPT +N failed TEXT   every attempt without a line of its own) answers N
//                                        frames after it starts
//   show FORMAT N +F EVENT [+F EVENT]... the N-th show of FORMAT (or *): each EVENT at F frames
//                                        after the show; EVENT is presented, impression, paid,
//                                        earned, closed, or failed TEXT (last on its line)
//
// FORMAT is banner, interstitial, rewarded, rewarded_interstitial or app_open. Without a line:
// init +1; a load fails with "no fill" a frame later; a show is presented a frame later and
// closed the frame after.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace tiles {

class ScriptedAdNetwork : public AdNetwork {
 public:
  struct Answer {
    enum class Kind { Loaded, LoadFailed, Presented, Impression, Paid, Earned, Closed, ShowFailed } kind;
    int frames = 1;
    std::string message;
  };

  // False with `error` (naming the line) for a file that cannot be read or a bad line; a
  // directory, or a file over kMaxBytes, is refused unread.
  static constexpr std::size_t kMaxBytes = 1 << 20;  // far more answers than a run asks for
  bool Load(const std::string& file, std::string& error);
  bool Parse(const std::string& text, const std::string& sourceName, std::string& error);

  ~ScriptedAdNetwork() override;

  const char* name() const override { return "script"; }
  void Initialize(std::function<void()> done) override;
  void Load(const std::shared_ptr<AdSlot>& slot) override;
  void Show(const std::shared_ptr<AdSlot>& slot) override;
  void Update() override;
  bool IsShowingFullScreen() const override { return fullScreen_ != nullptr; }
  void OpenInspector(std::function<void(const AdError*)> closed) override { closed(nullptr); }

  // Attempts and shows asked so far, per format (tests read them).
  int loads(AdFormat format) const { return loads_[static_cast<size_t>(format)]; }
  int shows(AdFormat format) const { return shows_[static_cast<size_t>(format)]; }

 private:
  using Key = std::pair<int, int>;  // format, attempt or show number (0 = *)
  struct Due {
    long long frame;
    std::shared_ptr<AdSlot> slot;
    Answer answer;
  };

  const std::vector<Answer>* Find(const std::map<Key, std::vector<Answer>>& table, AdFormat format, int n) const;
  void Schedule(const std::shared_ptr<AdSlot>& slot, const Answer& answer);
  void Deliver(const Due& due);

  int initFrames_ = 1;
  std::map<Key, std::vector<Answer>> loadAnswers_, showAnswers_;
  std::array<int, static_cast<size_t>(AdFormat::Count)> loads_{}, shows_{};
  long long frame_ = 0;
  long long initAt_ = -1;
  std::function<void()> initDone_;
  std::vector<Due> due_, now_;
  std::shared_ptr<AdSlot> fullScreen_;
};

}  // namespace tiles
