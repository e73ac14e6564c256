// InfoLineTap: the EDM tap effects of one lane, three particle effects along the tap line.
//
// When the object starts, the effects are fitted to the screen's shape: their sizes are
// given for a 9:16 portrait screen and scale with width / height.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace tiles {

class ParticleEffect;
class TypeRegistry;

class InfoLineTap : public ComponentOf<InfoLineTap> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // [0] the flash on the line, [1] the spray along the lane, [2] the sparks at the line.
  std::vector<ParticleEffect*> lstParLine;

  void Started() override;
  // A touch on this lane in the EDM style: restarts the three effects.
  void ShakePar();
};

}  // namespace tiles
