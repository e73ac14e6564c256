// zTest: a debug object that measures how long its audio source takes to start playing.
//
// Its button starts a measurement: after 1 s the source is played and, frame by frame, the
// time until its playback time leaves 0 is counted and shown; the figure goes to the debug
// log and the next measurement follows. At most ten are logged in a run.
#pragma once

#include "platform/anim/Scheduler.h"
#include "platform/scene/Component.h"

namespace tiles {

class AudioSource;
class Text;
class TypeRegistry;

class zTest : public ComponentOf<zTest> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  AudioSource* aSource = nullptr;
  Text* txtFps = nullptr;
  float fCount = 0;
  bool isCount = false;
  int numberCount = 10;

  zTest() = default;
  zTest(const zTest& other) = default;
  ~zTest() override;
  void ButtonTest();
  void Update(float dt) override;

 private:
  Task Measure();
};

}  // namespace tiles
