// The connection-failure notice over the continue offer: after a continue's notice
// the countdown goes on with the time that was left; any other kind only hides the notice.
#include <gtest/gtest.h>

#include <ostream>

#include "endofplay/EndOfPlayScreen.h"
#include "platform/input/PanelGroup.h"
#include "services/GameManager.h"

namespace tiles {
// A kind prints as the number the event log writes.
void PrintTo(RewardKind kind, std::ostream* out) { *out << static_cast<int>(kind); }
}  // namespace tiles

namespace tiles::testing {
namespace {

class NoticeOverTheOffer : public EndOfPlayScreen {
 protected:
  // The offer two seconds in, its countdown paused as an advertisement asked for pauses it.
  void PausedOffer() {
    LoseToTheOffer();
    Run(2);
    Manager().sqContinues.Pause();
    fill = Manager().BarOn->fillAmount;
    ASSERT_GT(fill, 0.5f);
  }
  float fill = 0;
};

TEST_F(NoticeOverTheOffer, AContinuesNoticeResumesTheCountdownWhenItEnds) {
  ASSERT_NO_FATAL_FAILURE(PausedOffer());
  GameManager::instance->ShowConnectFail(RewardKind::Continues);
  Run(1.68);
  EXPECT_FLOAT_EQ(Manager().BarOn->fillAmount, fill);  // held while the notice is up
  Run(0.05);
  EXPECT_FALSE(GameManager::instance->IsNoticeShowing());
  Run(1);
  EXPECT_NEAR(Manager().BarOn->fillAmount, fill - 0.2f, 0.02f);  // one of five seconds gone
  // The offer's buttons take touches again.
  Click(kContinueNow);
  EXPECT_EQ(Count("continue", "op", "now"), 1);
}

class OtherKinds : public NoticeOverTheOffer, public ::testing::WithParamInterface<RewardKind> {};

TEST_P(OtherKinds, OnlyHideTheNotice) {
  ASSERT_NO_FATAL_FAILURE(PausedOffer());
  GameManager::instance->ShowConnectFail(GetParam());
  Run(2.5);
  EXPECT_FALSE(GameManager::instance->IsNoticeShowing());
  EXPECT_FLOAT_EQ(Manager().BarOn->fillAmount, fill);
}

// The other kinds by the ad reward each notice stands for.
std::string KindName(const ::testing::TestParamInfo<RewardKind>& info) {
  constexpr const char* kNames[] = {"UnlockMode", "MenuGold", "ThreeHearts", "GiftBox"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherKinds,
                         ::testing::Values(RewardKind::Mode, RewardKind::GoldMenu, RewardKind::Heart, RewardKind::GoldEG),
                         KindName);

TEST_F(NoticeOverTheOffer, NoTouchReachesTheOfferWhileTheNoticeIsUp) {
  ASSERT_NO_FATAL_FAILURE(PausedOffer());
  GameManager::instance->ShowConnectFail(RewardKind::Continues);
  Run(0.5);
  Click(kDecline);
  Click(kContinueNow);
  EXPECT_EQ(Count("continue", "op", "now"), 0);
  EXPECT_TRUE(Manager().CONTINUES->activeSelf());
}

}  // namespace
}  // namespace tiles::testing
