// StarEndGame: the stars of the end screen. The stars the play earned land one after another,
// 0.4 s each: a white flash shrinks from 5 to 1 as it fades in (then the star's sound and a
// shake of the end screen), the coloured star shows under it with a punch, and the flash
// blows up to twice its size as it fades away. After the last star (at once with none) the
// play's gold starts its flight to the end screen's counter.
#pragma once

#include <vector>

#include "platform/anim/Tween.h"
#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
class TypeRegistry;

class StarEndGame : public ComponentOf<StarEndGame> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline StarEndGame* instance = nullptr;

  GameObject* REWARD = nullptr;       // the gold-flight overlay (DiamondRewardManager)
  std::vector<Image*> lstStarWhite;   // each star's white flash, index 0 to 2
  std::vector<Image*> lstStarColor;   // each star's coloured image, index 0 to 2
  int _iStar = 0;                     // stars this end screen shows, 0 to 3
  int _countStar = -1;                // the last star whose animation was built; -1 before the first

  ~StarEndGame() override;
  void Created() override;

  // The end screen is built: lands `_iStar` stars, then flies `_iGoldPlus` gold.
  void ShowStar(int _iStar, int _iGoldPlus);
  // The end screen closes: flashes back to scale 5, coloured stars hidden, at once.
  void ResetStarEndGame();

 private:
  // The next star's animation, or an empty handle once `_iStar` stars are built.
  Sequence sqShowStar();
};

}  // namespace tiles
