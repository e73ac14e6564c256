// RankShowManager: the rank reveal over the menu after a level and mode's first three-star
// result. The mode's badge grows out of the centre of the darkened screen with a turning
// light behind it, then shrinks while particles fly to the mode's marker on the played row;
// they burst there, the marker lights and the overlay fades away (2.4 s in all).
#pragma once

#include <vector>

#include "platform/anim/Tween.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace tiles {

class Image;
class ParticleEffect;
struct Sprite;
class TypeRegistry;

class RankShowManager : public ComponentOf<RankShowManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline RankShowManager* instance = nullptr;
  Image* imgBGRank = nullptr;         // the darkening backdrop
  Image* imgRank = nullptr;           // the badge
  ParticleEffect* ParRank = nullptr;  // flies to the marker and bursts there
  Image* LightParRank = nullptr;      // the turning light behind the badge
  std::vector<const Sprite*> lstRank;  // the badge of each mode, 1 to 4
  std::vector<Color> lstColorParRank;  // the particle colour of each mode, 1 to 4

  RankShowManager();
  RankShowManager(const RankShowManager&) = default;
  ~RankShowManager() override;
  void Created() override;

  // Runs the reveal of mode `_idMode` on the row the menu remembers (the overlay's object
  // is already on).
  void ShowRank(int _idMode);

 private:
  void Landed(int mode);
  Tween lightTurn_;  // the light's endless turn during a reveal
};

}  // namespace tiles
