// Killed around the gold credit: a process killed (SIGKILL) at any moment from the end screen
// to a little after the last coin lands leaves the balance as it was or with the play's gold
// added, never anything else, and the store opens clean.
//
// The play is won once, up to its end screen; then, from that moment, each run is a forked
// child that goes on frame by frame and is killed at a chosen frame (the parent's kill lands
// somewhere inside it). The store file is put back as it was before every child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "EndOfPlayScreen.h"
#include "content/DataManager.h"
#include "platform/io/KeyValueStore.h"

namespace tiles::testing {
namespace {

namespace fs = std::filesystem;

class KillAroundTheCredit : public EndOfPlayScreen {
 protected:
  // Runs a child on from the end screen. It writes 'f' after each frame and 'C' once the
  // balance has changed. killAt >= 0: killed after that many frames (and `micros` more);
  // below 0: runs to 5 frames past the credit and exits. Returns the frames it reported
  // before the credit ('C'), or -1 when it never got there.
  int RunChild(int killAt, int micros, int oldBalance) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      int after = -1;
      for (int frame = 0; frame < 3000 && after < 5; ++frame) {
        Frame();
        const char f = 'f';
        if (::write(pipeFds[1], &f, 1) != 1) ::_exit(3);
        if (after < 0 && DataManager::instance->Get_Money_Gold() != oldBalance) {
          const char c = 'C';
          if (::write(pipeFds[1], &c, 1) != 1) ::_exit(3);
          after = 0;
        } else if (after >= 0) {
          ++after;
        }
      }
      ::_exit(after >= 0 ? 0 : 2);
    }
    ::close(pipeFds[1]);
    int frames = 0, credited = -1;
    char got = 0;
    while (::read(pipeFds[0], &got, 1) == 1) {
      if (got == 'C' && credited < 0) credited = frames;
      if (got == 'f' && ++frames == killAt) {
        if (micros > 0) ::usleep(static_cast<useconds_t>(micros));
        ::kill(child, SIGKILL);
        break;
      }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (killAt < 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run to the credit";
    }
    return credited;
  }

  void Restore(const std::string& path, const std::string& copy) {
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(copy, path, fs::copy_options::overwrite_existing);
  }
};

TEST_F(KillAroundTheCredit, TheBalanceIsTheOldOneOrTheOldPlusThePlaysGold) {
  DataManager::instance->SetGold_Plus(1000);  // a balance to lose, so a lost or doubled credit shows
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 200);
  ASSERT_TRUE(EndGameShown());
  ASSERT_EQ(Events("end").size(), 1u);
  const int gold = Events("end")[0].value("gold", -1);
  const int old = DataManager::instance->Get_Money_Gold();
  ASSERT_GT(gold, 0);
  ASSERT_EQ(old, 1000) << "the credit waits for the flight";

  // Every child opens the store itself; the file as it stands now is put back before each.
  const std::string path = Files::PathOf(KeyValueStore::kDefaultName);
  const std::string before = path + ".before";
  KeyValueStore::Default().Close();
  fs::copy_file(path, before);

  const int creditFrame = RunChild(-1, 0, old);
  ASSERT_GT(creditFrame, 0) << "the gold was never credited";

  std::vector<std::pair<int, int>> kills = {{1, 0}, {creditFrame / 2, 0}, {creditFrame + 10, 0}};
  for (int k = creditFrame - 3; k <= creditFrame + 3; ++k) kills.push_back({k, 0});
  for (int micros : {50, 150, 300, 600, 1000, 2000}) kills.push_back({creditFrame, micros});
  int oldKept = 0, creditKept = 0;
  for (const auto& [frame, micros] : kills) {
    SCOPED_TRACE("killed after frame " + std::to_string(frame) + " and " + std::to_string(micros) + " us");
    Restore(path, before);
    RunChild(frame, micros, old);
    KeyValueStore store;
    ASSERT_TRUE(store.Open(path));
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << "the store was damaged";
    }
    const int balance = store.GetInt(DataManager::instance->KEY_MONEY_GOLD);
    EXPECT_TRUE(balance == old || balance == old + gold) << "balance " << balance;
    oldKept += balance == old;
    creditKept += balance == old + gold;
  }
  EXPECT_GT(oldKept, 0) << "no kill came before the credit";
  EXPECT_GT(creditKept, 0) << "no kill came after the credit";
}

}  // namespace
}  // namespace tiles::testing
