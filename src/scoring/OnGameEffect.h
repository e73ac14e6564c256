// OnGameEffect: in-play feedback (judgement, score and combo, the miss effect, the star bar).
//
// For now it holds only the calls the music player makes; the play fills the rest.
#pragma once

#include "platform/Component.h"

namespace tiles {

class OnGameEffect : public ComponentOf<OnGameEffect> {
 public:
  static inline OnGameEffect* _instance = nullptr;

  void Created() override {
    if (!_instance) _instance = this;
  }
  ~OnGameEffect() override {
    if (_instance == this) _instance = nullptr;
  }

  // The star progress starts with the song (0.4 s after the start tap).
  void StartPregressStar();
  // The star progress resumes with the song after a continue or an endless pass.
  void RePause_ProgressStar();
};

}  // namespace tiles
