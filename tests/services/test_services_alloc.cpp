// An open settings panel and the glint sweeping two buttons allocate nothing once warmed up:
// every sweep re-arms through the tween pool.
#include <gtest/gtest.h>

#include "services/GlassButton.h"
#include "services/ServicesScreen.h"
#include "support/AllocationCounter.h"

namespace tiles::testing {
namespace {

using ServicesAlloc = ServicesScreen;

TEST_F(ServicesAlloc, OpenPanelAndSweepingGlintsAllocateNothing) {
  for (const char* name : {"PlayA", "PlayB"}) {
    GameObject* button = root->Find("Canvas")->AddChild(name);
    GameObject* glass = button->AddChild("Glass");
    glass->rect().anchoredPosition = {-150, 0};
    button->AddComponent<GlassButton>()->Glass = &glass->rect();
  }
  OpenSettings();
  Run(8);  // warm-up: the slide, a few sweeps of each glint
  const long long before = HeapAllocations();
  Run(8);
  EXPECT_EQ(HeapAllocations() - before, 0);
}

}  // namespace
}  // namespace tiles::testing
