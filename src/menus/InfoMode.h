// InfoMode: one mode entry of the mode popup: open (play button, best stars) or locked (a
// gold button with the price and an advertisement button). Paying or watching unlocks the
// mode for good and starts it at once; the unlock is stored in the handler that starts the
// play, so it survives a player who leaves the play at once.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
class Text;
class TypeRegistry;

class InfoMode : public ComponentOf<InfoMode> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  int idMode = 1;                   // set in the layout, 1 to 4
  Image* BestStar = nullptr;
  GameObject* ButtonPlay = nullptr;  // open
  GameObject* ButtonAds = nullptr;   // locked: watch an advertisement
  GameObject* ButtonLock = nullptr;  // locked: pay the price
  Text* txtPrice = nullptr;
  int idLevel = 0;  // the level the popup was opened for
  int price = 0;    // this mode's price for it

  // Shows the entry open (stored unlock, or free) or locked.
  void LoadInfoMode(int idLevel, int price);
  void ModePlay_Click();
  void ModeGold_Click();
  void ModeAds_Click();
  // The advertisement's reward: unlocks, starts the play, stores the unlock.
  void UnlockMode();

 private:
  void ShowOpen(bool open);
  void StartAndStore(const char* by);
};

}  // namespace tiles
