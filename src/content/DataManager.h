// DataManager: the player's saved progress and the level catalogue.
//
// Progress lives in the platform's key-value store (KeyValueStore::Default(), one SQLite
// file in the private data dir): every value an int32 under a KEY_ name, some followed by a
// level id and a mode id ("KEY_LEVEL_MODE12_3"). Nothing is cached here: every operation
// reads or writes the store, and a written value is on disk before the call returns.
// Writes that belong together (a wipe, a rating reset, a rank, a purchase through
// Transaction) land together. When the disk refuses a write the store keeps it for the run
// and the player is told once, on screen, that this run plays without saving.
//
// Start-up (Created(), which the layout loader calls once every field is set):
//   register the instance when the slot is free, take the catalogue text from AssetData,
//   wipe the store when KEY_OPENGAME differs from Version, restart the rating schedule when
//   KEY_RATE differs from VersionRate, show the balance.
//
// The catalogue is read by GetJsonData() into listLevels (level N at position N - 1). A
// broken catalogue stops start-up: it is checked when the store starts, startupError names
// the entry (the game's loop ends the run with it), and isLoadDone never becomes true.
//
// Contents: instance and fields | transactions | start-up | display | progress | gold |
//           rank and rating | developer fill | catalogue | the notice of a store that cannot save
#pragma once

#include <string>
#include <vector>

#include "content/InfoDataLevel.h"
#include "platform/EngineReset.h"
#include "platform/scene/Component.h"
#include "platform/anim/Scheduler.h"
#include "platform/anim/Tween.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

class Text;
class TypeRegistry;

class DataManager : public ComponentOf<DataManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // --- instance and fields
  static inline DataManager* instance = nullptr;

  Text* tmpMoneyGold = nullptr;     // the gold figure in the menu
  Text* tmpMoneyGold_EG = nullptr;  // the gold figure on the end screen

  std::string KEY_OPENGAME = "KEY_OPENGAME";
  std::string KEY_LEVEL = "KEY_LEVEL";
  std::string KEY_LEVEL_MODE = "KEY_LEVEL_MODE";
  std::string KEY_LEVEL_STAR_MODE = "KEY_LEVEL_STAR_MODE";
  std::string KEY_LEVEL_SCORE_MODE = "KEY_LEVEL_SCORE_MODE";  // the best score of a level and mode
  std::string KEY_LEVEL_SELECTED = "KEY_LEVEL_SELECTED";
  std::string KEY_LEVEL_FAV = "KEY_LEVEL_FAV";
  std::string KEY_MONEY_GOLD = "KEY_MONEY_GOLD";
  std::string KEY_RATE = "KEY_RATE";
  std::string KEY_RATE_SHOW = "KEY_RATE_SHOW";
  std::string KEY_RATE_COUNT = "KEY_RATE_COUNT";

  int Version = 1;      // a change wipes all progress at the next start
  int VersionRate = 1;  // a change restarts the rating schedule at the next start

  // Catalogue members.
  const TextAsset* AssetData = nullptr;  // the catalogue JSON shipped with the game
  static inline std::string strData;
  static inline std::vector<InfoDataLevel> listLevels;
  static inline bool isLoadDone = false;
  // Empty while start-up is sound; else one line naming what is broken (the catalogue entry).
  static inline std::string startupError;
  // Forgets the catalogue, its load flag and the start-up error (a fresh world).
  static void ForgetCatalogue();
  static inline const bool catalogueResetRegistered = (AddWorldReset(&DataManager::ForgetCatalogue), true);

  // Writes made while one lives land in the store as one (a purchase: the payment and the
  // unlock); when the last one ends, a store that could not save them tells the player.
  class Transaction {
   public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
  };

  DataManager() = default;
  DataManager(const DataManager&) = default;
  ~DataManager() override;

  // --- start-up
  void Created() override;

  // --- display
  void LoadDataMoney();

  // --- progress
  void SetLevel_Mode(int idLevel, int idMode);
  int GetLevel_Mode(int idLevel, int idMode);
  void SetLevel_BestStar_Mode(int idLevel, int idMode, int iStar);
  int GetLevel_BestStar_Mode(int idLevel, int idMode);
  void SetLevel_BestScore_Mode(int idLevel, int idMode, int score);
  int GetLevel_BestScore_Mode(int idLevel, int idMode);
  void SetLevel_Fav(int id, int isFav);
  int GetLevel_Fav(int id);
  void SetLevel(int idLevel);
  int GetLevel(int idLevel);
  void SetLevel_Selected(int id);
  int GetLevel_Selected();

  // --- gold
  int Get_Money_Gold();
  void SetGold_Plus(int iPlus);
  void SetGold_Plus_TextMenu(int iplus);
  void SetGold_Plus_TextEG(int iplus);
  bool isUnlockLevelGold(int price);

  // --- rank and rating
  bool isRankOn(int _idLevel, int _idMode, int _iStar);
  bool CheckShowRate();
  void Set_Rate_Count(int value);
  int Get_Rate_Count();
  void Set_Rate_Show(int value);
  int Get_Rate_Show();

  // --- developer fill
  void TESTDATA();

  // --- catalogue
  void GetJsonData();
  Task SpawnData();

  // Reads a catalogue text into `out` (in array order). On a broken catalogue returns false,
  // leaves `out` empty and sets `error` to one line naming the entry and what is wrong.
  static bool ReadCatalogue(const std::string& text, std::vector<InfoDataLevel>& out,
                            std::string& error);

  // The entry of a level: the catalogue's, or the player's own level's; nullptr for none.
  static const InfoDataLevel* LevelOf(int idLevel);

  // The stored key of a level (and mode): KeyOf(KEY_LEVEL_MODE, 12, 3) = "KEY_LEVEL_MODE12_3".
  static std::string KeyOf(const std::string& name, int idLevel);
  static std::string KeyOf(const std::string& name, int idLevel, int idMode);

 private:
  void StartStore();
  void ShowBalance(Text* text, int balance);
  int AddGold(int iPlus);
  void Put(const std::string& key, int value);  // a write, then CheckSaving()
  // After a write: the player hears once a run that progress cannot be saved.
  void CheckSaving();
  Task TellNotSaving();
  static inline bool isToldNotSaving = false;  // the notice of this run has been shown
  static void ForgetNotice() { isToldNotSaving = false; }
  static inline const bool noticeResetRegistered = (AddWorldReset(&DataManager::ForgetNotice), true);

  Tween revealGold_;  // the running reveal of the menu figure, if any
};

}  // namespace tiles
