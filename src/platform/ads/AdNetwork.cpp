#include "platform/ads/AdNetwork.h"

#include <vector>

#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

// Answers on the main thread, one frame after the ask, like a network with no latency.
class ImmediateAdNetwork : public AdNetwork {
 public:
  explicit ImmediateAdNetwork(bool fills) : fills_(fills) {}

  const char* name() const override { return fills_ ? "bypass" : "none"; }

  void Initialize(std::function<void()> done) override { pendingInit_ = std::move(done); }

  void Load(const std::shared_ptr<AdSlot>& slot) override { pending_.push_back({slot, false}); }

  void Show(const std::shared_ptr<AdSlot>& slot) override { pending_.push_back({slot, true}); }

  void Update() override {
    if (pendingInit_) {
      auto done = std::move(pendingInit_);
      pendingInit_ = nullptr;
      done();
    }
    // Answers may ask again (a retry): those wait for the next frame. Both lists keep their
    // room, so a frame of answers and retries allocates nothing for them.
    answering_.swap(pending_);
    for (const Ask& ask : answering_) ask.show ? AnswerShow(*ask.slot) : AnswerLoad(*ask.slot);
    answering_.clear();
  }

  void OpenInspector(std::function<void(const AdError*)> closed) override {
    if (fills_) {
      closed(nullptr);
    } else {
      const AdError error{"no ad network"};
      closed(&error);
    }
  }

 private:
  struct Ask {
    std::shared_ptr<AdSlot> slot;
    bool show;
  };

  void AnswerLoad(AdSlot& slot) {
    if (fills_) {
      slot.FinishLoad(nullptr);
    } else {
      const AdError error{"no ad network"};
      slot.FinishLoad(&error);
    }
  }

  // Nothing is drawn: a bypassed ad opens, pays and closes at once.
  void AnswerShow(AdSlot& slot) {
    if (!fills_) {
      slot.RaiseShowFailed(AdError{"no ad network"});
      return;
    }
    slot.RaisePresented();
    if (slot.format() == AdFormat::Rewarded || slot.format() == AdFormat::RewardedInterstitial) {
      slot.RaiseEarned(AdReward{"reward", 1});
    }
    slot.RaiseClosed();
  }

  const bool fills_;
  std::function<void()> pendingInit_;
  std::vector<Ask> pending_;
  std::vector<Ask> answering_;  // the asks of the frame being answered
};

}  // namespace

std::unique_ptr<AdNetwork> MakeAdNetwork(const std::string& mode, uint64_t seed, std::string& error) {
  if (mode == "none") return std::make_unique<ImmediateAdNetwork>(false);
  if (mode == "bypass") return std::make_unique<ImmediateAdNetwork>(true);
  if (mode == "simulated") {
    SimulatedAdNetwork::Settings settings;
    settings.seed = seed;
    settings.onFrameTime = Time::isFixedStep();
    return std::make_unique<SimulatedAdNetwork>(settings);
  }
  const std::string prefix = "script:";
  if (mode.rfind(prefix, 0) == 0) {
    auto network = std::make_unique<ScriptedAdNetwork>();
    if (!network->Load(mode.substr(prefix.size()), error)) return nullptr;
    return network;
  }
  error = "unknown ad mode '" + mode + "' (simulated, none, bypass or script:FILE)";
  return nullptr;
}

}  // namespace tiles
