// AdSettings: the outside identifiers of the advertising, in one place. The shipped build
// carries the production set; the network's test set replaces the unit identifiers when
// AdsManager.isTestID is on (GetIDADS).
#pragma once

namespace tiles::adsettings {

inline constexpr const char* kAppId = "tiles-app~2417063385";

inline constexpr const char* kOpenUnit = "tiles-app/5730921846";
inline constexpr const char* kBannerUnit = "tiles-app/1046398257";
inline constexpr const char* kInterUnit = "tiles-app/8812603349";
inline constexpr const char* kRewardUnit = "tiles-app/3389157204";
inline constexpr const char* kRewardInterUnit = "tiles-app/6674520918";

inline constexpr const char* kTestOpenUnit = "test-unit/app-open";
inline constexpr const char* kTestBannerUnit = "test-unit/banner";
inline constexpr const char* kTestInterUnit = "test-unit/interstitial";
inline constexpr const char* kTestRewardUnit = "test-unit/rewarded";
inline constexpr const char* kTestRewardInterUnit = "test-unit/rewarded-interstitial";

// The request keyword every load carries, and the developer's own test device.
inline constexpr const char* kKeyword = "music";
inline constexpr const char* kTestDeviceId = "7D1C3A90E5B24F68";

}  // namespace tiles::adsettings
