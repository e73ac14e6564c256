#include "app/Registration.h"
#include "content/DataManager.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterContentTypes() {
  TypeRegistry::Get()
      .Register<DataManager>("DataManager")
      .Field("tmpMoneyGold", &DataManager::tmpMoneyGold)
      .Field("tmpMoneyGold_EG", &DataManager::tmpMoneyGold_EG)
      .Field("KEY_OPENGAME", &DataManager::KEY_OPENGAME)
      .Field("KEY_LEVEL", &DataManager::KEY_LEVEL)
      .Field("KEY_LEVEL_MODE", &DataManager::KEY_LEVEL_MODE)
      .Field("KEY_LEVEL_STAR_MODE", &DataManager::KEY_LEVEL_STAR_MODE)
      .Field("KEY_LEVEL_SELECTED", &DataManager::KEY_LEVEL_SELECTED)
      .Field("KEY_LEVEL_FAV", &DataManager::KEY_LEVEL_FAV)
      .Field("KEY_MONEY_GOLD", &DataManager::KEY_MONEY_GOLD)
      .Field("KEY_RATE", &DataManager::KEY_RATE)
      .Field("KEY_RATE_SHOW", &DataManager::KEY_RATE_SHOW)
      .Field("KEY_RATE_COUNT", &DataManager::KEY_RATE_COUNT)
      .Field("Version", &DataManager::Version)
      .Field("VersionRate", &DataManager::VersionRate)
      .Field("AssetData", &DataManager::AssetData)
      .Op("LoadDataMoney", &DataManager::LoadDataMoney)
      .Op("GetJsonData", &DataManager::GetJsonData)
      .Op("TESTDATA", &DataManager::TESTDATA);
}

}  // namespace tiles
