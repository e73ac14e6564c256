// The mode popup: open and locked entries from the store and the catalogue, paying gold, the
// refusal, the ad unlock starting the play, the popup's keys, and its slide in and out.
#include <gtest/gtest.h>

#include "menus/RoadWorld.h"

namespace tiles::testing {
namespace {

// Each test starts with the menu reached and the popup still closed. A test stores what it needs
// first, opens the popup on a level, then presses buttons and reads the entries, the store and the
// event log.
class ModePopup : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    UntilMenu();
    popup = ModeController::instance;
  }
  // Modes count from 1 and the list from 0, so mode 3 is lstMode[2].
  InfoMode* EntryOf(int mode) const { return popup->lstMode[mode - 1]; }
  bool IsOpen(int mode) const { return EntryOf(mode)->ButtonPlay->activeSelf(); }
  // Stricter than the opposite of IsOpen: both ways to pay must show as well, so an entry with no
  // button at all is neither open nor locked.
  bool IsLocked(int mode) const {
    const InfoMode* e = EntryOf(mode);
    return !e->ButtonPlay->activeSelf() && e->ButtonAds->activeSelf() && e->ButtonLock->activeSelf();
  }
  int Sounds(const std::string& name) const {
    int n = 0;
    for (const auto& e : Events("sfx")) n += e.value("name", "") == name;
    return n;
  }
  // A play counts as started from the loading screen, before the level itself is up.
  bool PlayStarted() const { return ScreenShown("loading"); }
  // The scene is torn down and loaded again, so an unlock found afterwards can only have come from
  // the store. The popup pointer belongs to the old scene and must be fetched anew before use.
  void ReopenAfterRestart(int level) {
    TearDown();
    Load("desktop");
    GameManager::urlABN = "file://" + ContentDir() + "/";
    UntilMenu();
    popup = ModeController::instance;
    OpenPopup(level);
  }

  ModeController* popup = nullptr;
};

TEST_F(ModePopup, OpensWithTheLevelAndOneEntryPerMode) {
  OpenPopup(12);  // prices 0, 200, 350, 600
  EXPECT_TRUE(At("MODE")->activeSelf());
  EXPECT_EQ(popup->txtNameSong->text, "Canon in D");
  EXPECT_EQ(popup->imgAvatar->sprite->name, "cover_12");
  EXPECT_EQ(GameMenuManager::instance->infoLevelPlay, LevelManager::instance->lstLevel[11]);
  EXPECT_TRUE(IsOpen(1));  // free: open, no stars, never stored
  EXPECT_EQ(EntryOf(1)->BestStar->sprite, popup->lstStar[0]);
  // Mode 1 is open through its price of 0 alone; the store still holds no unlock for it.
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(12, 1), 0);
  const int prices[] = {0, 200, 350, 600};
  for (int m = 2; m <= 4; ++m) {
    EXPECT_TRUE(IsLocked(m)) << m;
    EXPECT_EQ(EntryOf(m)->price, prices[m - 1]);
    EXPECT_EQ(EntryOf(m)->txtPrice->text, std::to_string(prices[m - 1]));
  }
  EXPECT_EQ(Screens().back(), "mode_popup");
}

// lstStar is indexed by the number of stars, with 0 for none: three stars in mode 1 give
// lstStar[3], and mode 3, with nothing stored, gives lstStar[0].
TEST_F(ModePopup, BestStarsShowForOpenModes) {
  DataManager::instance->SetLevel_BestStar_Mode(2, 1, 3);
  DataManager::instance->SetLevel_Mode(2, 2);
  DataManager::instance->SetLevel_BestStar_Mode(2, 2, 2);
  OpenPopup(2);
  EXPECT_EQ(EntryOf(1)->BestStar->sprite, popup->lstStar[3]);
  EXPECT_TRUE(IsOpen(2));  // stored unlock
  EXPECT_EQ(EntryOf(2)->BestStar->sprite, popup->lstStar[2]);
  EXPECT_EQ(EntryOf(3)->BestStar->sprite, popup->lstStar[0]);
}

// Both sides of the price limit: 299 is refused and changes nothing, then one more gold makes 300,
// which is enough and leaves 0.
TEST_F(ModePopup, APriceOfThreeHundredWithTwoNinetyNineAndWithThreeHundred) {
  DataManager::instance->SetGold_Plus_TextMenu(299);
  OpenPopup(7);  // mode 3 costs 300
  ASSERT_EQ(EntryOf(3)->price, 300);
  Click(Entry(3) + "/ButtonLock");
  EXPECT_EQ(Sounds("SFX_GoldNot"), 1);
  EXPECT_EQ(Balance(), 299);
  EXPECT_TRUE(IsLocked(3));
  EXPECT_FALSE(PlayStarted());
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(7, 3), 0);

  // The call adds to the balance, so this gives 299 + 1 = 300. The refusal left the popup open,
  // and the same button can be pressed again.
  DataManager::instance->SetGold_Plus_TextMenu(1);
  Click(Entry(3) + "/ButtonLock");
  EXPECT_EQ(Balance(), 0);
  EXPECT_TRUE(PlayStarted());
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(7, 3), 1);  // stored in the same handler
  const auto unlocks = Events("unlock");
  // Just one event for two presses: the refused one reported no unlock.
  ASSERT_EQ(unlocks.size(), 1u);
  EXPECT_EQ(unlocks[0].value("by", ""), "gold");
  EXPECT_EQ(unlocks[0].value("mode", 0), 3);
  Run(0.3);  // the menu figure's reveal of the new balance
  EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, "0");
  const auto balances = Events("balance");
  ASSERT_FALSE(balances.empty());
  // The fallback of -1 keeps an event without a gold field from passing as a balance of 0.
  EXPECT_EQ(balances.back().value("gold", -1), 0);

  ReopenAfterRestart(7);
  EXPECT_TRUE(IsOpen(3));
}

TEST_F(ModePopup, TheAdUnlockStartsThePlayWithoutASecondTap) {
  OpenPopup(9);
  Click(Entry(4) + "/ButtonAds");
  EXPECT_FALSE(PlayStarted());  // the reward comes in a later frame than the press
  Frame();
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(9, 4), 1);
  EXPECT_TRUE(PlayStarted());
  const auto unlocks = Events("unlock");
  ASSERT_EQ(unlocks.size(), 1u);
  EXPECT_EQ(unlocks[0].value("by", ""), "ad");
  EXPECT_EQ(Sounds("SFX_Play"), 2);  // the row's play button, then the unlock
  // Time for the level load to hide the popup and hand the mode to the spawner.
  Run(1.0);
  EXPECT_FALSE(At("MODE")->activeSelf());
  EXPECT_EQ(SpawnNode::instance->_idMode, 4);
  ReopenAfterRestart(9);
  EXPECT_TRUE(IsOpen(4));
}

// Space or Enter presses the popup's main button, as in the other panels: the first open mode's
// play, or where the first mode is priced and not yet bought, its gold button.
struct EnterCase {
  // Also becomes the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int priceOfMode1;
  int gold;
  bool plays;
  int goldAfter;
};
// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const EnterCase& c, std::ostream* out) { *out << c.name; }

class ModePopupKeys : public ModePopup, public ::testing::WithParamInterface<EnterCase> {
 protected:
  // Press and release go into separate frames, so the key is down for one whole frame.
  void Key(int key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }
};

TEST_P(ModePopupKeys, EnterPressesTheMainButton) {
  const EnterCase c = GetParam();
  // Index 1 is level 2. The price is set before the popup opens, so that its entry is filled with
  // it.
  DataManager::listLevels[1].lstPrice[0] = c.priceOfMode1;
  DataManager::instance->SetGold_Plus_TextMenu(c.gold);
  OpenPopup(2);
  Key(Input::kKeyEnter);
  EXPECT_EQ(PlayStarted(), c.plays);
  EXPECT_EQ(Balance(), c.goldAfter);
  // Needed in both outcomes: a started play gets time to hide the popup, and after a refusal a
  // play begun by mistake would show.
  Run(1.0);
  if (!c.plays) {
    EXPECT_TRUE(At("MODE")->activeSelf()) << "the popup stays for another choice";
    EXPECT_EQ(Sounds("SFX_GoldNot"), 1);
    Key(Input::kKeyEscape);
    Run(0.3);
    EXPECT_FALSE(At("MODE")->activeSelf()) << "Escape closes it";
    EXPECT_FALSE(PlayStarted());
    return;
  }
  EXPECT_FALSE(At("MODE")->activeSelf());
  EXPECT_EQ(SpawnNode::instance->_idMode, 1);
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(2, 1), c.priceOfMode1 > 0 ? 1 : 0) << "bought modes are stored";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModePopupKeys,
    ::testing::Values(EnterCase{"FreeFirstMode", 0, 0, true, 0}, EnterCase{"PricedFirstModeWithGold", 50, 80, true, 30},
                      EnterCase{"PricedFirstModeWithoutGold", 50, 40, false, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModePopup, ClosingSlidesAwayAndTheDimmingGoesInAFewFrames) {
  OpenPopup(3);
  EXPECT_FLOAT_EQ(popup->MovePopup->LocalPosition().y, 0);
  EXPECT_NEAR(popup->imgBG->color.a, 0.75f, 1e-4);
  Click("MODE/Popup/ButtonClose");
  const double closed = Time::time() - kFrame;  // the click's frame began here
  EXPECT_EQ(Sounds("SFX_Click"), 1);
  // The small margin absorbs rounding in the summed frame times, which could otherwise cost one
  // extra frame.
  RunUntil([&] { return Time::time() >= closed + 0.15 - 1e-6; });
  EXPECT_FLOAT_EQ(popup->MovePopup->LocalPosition().y, popup->oldPosY);
  EXPECT_TRUE(At("MODE")->activeSelf());  // the dimming still fades
  EXPECT_GT(popup->imgBG->color.a, 0);
  RunUntil([&] { return Time::time() >= closed + 0.16 + 2 * kFrame; });
  EXPECT_FALSE(At("MODE")->activeSelf());
  EXPECT_NEAR(popup->imgBG->color.a, 0, 1e-4);
  EXPECT_FALSE(PlayStarted());
}

// Unlike the close button, a load runs no slide or fade on the popup: the dimming is compared with
// exact clear, not with a near-zero alpha.
TEST_F(ModePopup, ALevelLoadHidesThePopupAtOnce) {
  OpenPopup(1);
  Click(Entry(1) + "/ButtonPlay");
  Run(0.3);  // the overlay covers, then the popup goes at once
  EXPECT_FALSE(At("MODE")->activeSelf());
  EXPECT_FLOAT_EQ(popup->MovePopup->LocalPosition().y, popup->oldPosY);
  EXPECT_EQ(popup->imgBG->color, Color::Clear());
  EXPECT_FALSE(At("GAMEMENU")->activeSelf());
  EXPECT_TRUE(At("PLAY")->activeSelf());
}

}  // namespace
}  // namespace tiles::testing
