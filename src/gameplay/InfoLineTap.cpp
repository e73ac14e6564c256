/*
 * Scales one lane's three tap effects to the screen's width-to-height ratio at start, and restarts
 * them together on each ShakePar, both going by their index in lstParLine.
 */
#include "gameplay/InfoLineTap.h"

#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/core/Screen.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void InfoLineTap::Started() {
  if (lstParLine.size() < 3 || !lstParLine[0] || !lstParLine[1] || !lstParLine[2]) {
    Log::Line("InfoLineTap: a lane needs three tap-line effects, it has %zu",
              lstParLine.size());
    return;
  }
  if (Screen::height() <= 0) return;
  // Sizes for 9:16 are 2, 12 and 1.5; the effects keep their share of the screen's width.
  const float r = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
  // Each factor is the 9:16 size times 16/9: at 1080 x 1920 r is 0.5625, and 0.5625 * 32 / 9 gives
  // 2.
  lstParLine[0]->startSize.x = r * 32.0f / 9.0f;
  lstParLine[1]->shapeScale.x = r * 64.0f / 3.0f;
  lstParLine[2]->shapeScale.x = r * 8.0f / 3.0f;
}

void InfoLineTap::ShakePar() {
  if (lstParLine.size() < 3) return;
  // The first effect answers for all three; null entries are skipped here.
  if (lstParLine[0] && lstParLine[0]->IsPlaying()) {
    for (int i = 0; i < 3; ++i) {
      if (lstParLine[i]) lstParLine[i]->Clear();
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (lstParLine[i]) lstParLine[i]->Play();
  }
}

void InfoLineTap::Bind(TypeRegistry& types) {
  types.Register<InfoLineTap>("InfoLineTap").Field("lstParLine", &InfoLineTap::lstParLine);
}

}  // namespace tiles
