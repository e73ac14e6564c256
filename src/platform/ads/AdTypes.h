// AdTypes: the plain records of the advertising SDK layer (requests, errors, rewards, sizes).
//
// The game uses what AdSdk.h and AdFormats.h hand out of them; the rest serve the layer's own
// files. No game knowledge.
#pragma once

#include <string>
#include <vector>

namespace tiles {

// The five formats, for backends, scripts and logs.
enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen, Count };

// "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open".
const char* AdFormatName(AdFormat format);
// The format of such a name; false when there is none.
bool AdFormatFromName(const std::string& name, AdFormat& format);

// One ad request: built fresh for every load, carrying its targeting keywords.
struct AdRequest {
  std::vector<std::string> keywords;
  class Builder;
};

class AdRequest::Builder {
 public:
  Builder& AddKeyword(const std::string& keyword) {
    request_.keywords.push_back(keyword);
    return *this;
  }
  AdRequest Build() const { return request_; }

 private:
  AdRequest request_;
};

// How the requests of this app are to be treated; applied once, before initialisation.
struct RequestConfiguration {
  enum class ChildDirected { Unspecified, False, True };
  ChildDirected tagForChildDirectedTreatment = ChildDirected::Unspecified;
  std::vector<std::string> testDeviceIds;
};

// The device marker a simulator carries among the test device ids.
inline constexpr const char* kSimulatorDeviceId = "SIMULATOR";

struct AdError {
  std::string message;
};

struct AdReward {
  std::string type;
  double amount = 0;
};

// What an impression earned (the paid event).
struct AdValue {
  long long valueMicros = 0;
  std::string currencyCode;
};

// The network's full-width banner: the screen's width, a height the network chooses.
enum class AdSize { FullWidth };
enum class AdPosition { Bottom };
enum class ScreenOrientation { Portrait };

// Passed to the initialisation completion; the game does not read it.
struct InitializationStatus {
  bool ready = true;
};

}  // namespace tiles
