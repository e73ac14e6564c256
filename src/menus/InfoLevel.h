// InfoLevel: one row of the level list: picture, title, singer, badge, favourite button,
// one rank marker per mode (lit after a three-star result in it) and the play button; a
// level of the player's own has a delete button too.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
struct Sprite;
class Text;
class TypeRegistry;

class InfoLevel : public ComponentOf<InfoLevel> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  Image* HEADLEVEL = nullptr;  // the level picture
  Image* STATUS = nullptr;     // the new / hot badge
  Image* ButtonFAV = nullptr;  // the favourite button's picture
  GameObject* ButtonDelete = nullptr;  // shown on the player's own levels only
  Text* NAMESONG = nullptr;
  Text* SINGER = nullptr;
  const Sprite* sprFavOn = nullptr;
  const Sprite* sprFavOff = nullptr;
  std::vector<Image*> lstRank;  // the rank markers of modes 1 to 4
  Color clRankOn{1, 1, 1, 1};
  Color clRankOff{0, 0, 0, 75.0f / 255.0f};
  int idLevel = 0;
  std::string nameLevel;
  bool isFAV = false;

  void RemapReferences(const CloneMap& map) override;

  // Fills the row; `sprStatus` is the badge (nullptr for none).
  void GetDataLevel(int idLevel, const std::string& nameLevel, const std::string& singer, int status,
                    const Sprite* sprHead, const Sprite* sprStatus);
  // Colours the markers from the stored best stars.
  void SetupRank();
  void Button_Play_Click();
  void ButtonFAV_Click();
  // Asks whether to delete the player's level (the delete popup).
  void ButtonDelete_Click();
  // The world position of the marker of `idMode`; the rank reveal flies to it.
  Vec3 posRank(int idMode) const;
  void RankOn(int idMode);
  // Darkens the marker of `idMode` (the rank reveal lights it when its burst lands).
  void RankOff(int idMode);

 private:
  Image* Marker(int idMode) const;
  void ShowFav();
  // A player's row shows its delete button at the end of the title's first line: the title
  // stops short of it there, and keeps the template's width on every other row.
  void FitNameToButtons();

  float nameWidth_ = 0;  // the template's, read on the first fill
};

}  // namespace tiles
