#include "services/GameManager.h"

#include "platform/core/Screen.h"

namespace tiles {

GameManager::~GameManager() {
  if (instance == this) instance = nullptr;
}

void GameManager::Created() {
  if (!instance) instance = this;
}

float GameManager::uiDown() const {
  const ScreenRect full{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  const ScreenRect safe = Screen::safeArea();
  if (safe == full) return 0;
  return (full.height - safe.height) * 0.25f;
}

}  // namespace tiles
