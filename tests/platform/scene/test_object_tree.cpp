// The object tree: structure, activity, rect transforms, template copies and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Time.h"

using namespace tiles;

namespace {

// Records its hooks; refers to a sibling image so copies show the remapping.
class Probe : public ComponentOf<Probe> {
 public:
  // Static, so copies and every other Probe add to the same count; a test that checks it has to
  // zero it first.
  static inline int created = 0;
  Image* image = nullptr;
  // Points out of the copied subtree in the copy test, to show that Remap leaves alone a pointer
  // whose target was not copied.
  Image* outside = nullptr;
  int started = 0;
  int updates = 0;
  void Created() override { ++created; }
  void Started() override { ++started; }
  void Update(float) override { ++updates; }
  void RemapReferences(const CloneMap& map) override {
    map.Remap(image);
    map.Remap(outside);
  }
};

// Compares x and y only; z is ignored. The tolerance absorbs float rounding from the scale and
// rotation steps.
void Near(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4);
  EXPECT_NEAR(got.y, want.y, 1e-4);
}

}  // namespace

TEST(ObjectTree, ChildrenByIndexPathAndParent) {
  GameObject root("Canvas");
  GameObject* play = root.AddChild("PLAY");
  GameObject* button = play->AddChild("ButtonStart");
  play->AddChild("Hearts");
  EXPECT_EQ(root.Find("PLAY/ButtonStart"), button);
  // PLAY matches but Missing does not: a path that matches halfway gives null, not the deepest
  // object found.
  EXPECT_EQ(root.Find("PLAY/Missing"), nullptr);
  EXPECT_EQ(play->GetChild(1)->name, "Hearts");
  EXPECT_EQ(play->GetChild(2), nullptr);
  EXPECT_EQ(button->Path(), "Canvas/PLAY/ButtonStart");

  button->SetSiblingIndex(5);  // clamped to the end
  EXPECT_EQ(play->GetChild(1), button);
  button->SetParent(&root);
  EXPECT_EQ(button->parent(), &root);
  EXPECT_EQ(root.GetChild(1), button);
  // The argument runs first, so Inner exists by the time SetParent refuses it. Accepting it would
  // close a loop of parents and cut PLAY off from the root.
  play->SetParent(play->AddChild("Inner"));  // under its own descendant: ignored
  EXPECT_EQ(play->parent(), &root);
}

TEST(ObjectTree, ActiveInHierarchyFollowsAncestors) {
  GameObject root("Canvas");
  GameObject* panel = root.AddChild("Panel");
  GameObject* item = panel->AddChild("Item");
  EXPECT_TRUE(item->activeInHierarchy());
  panel->SetActive(false);
  // activeSelf is the object's own flag, which hiding the parent leaves as it was;
  // activeInHierarchy also takes the ancestors into account.
  EXPECT_TRUE(item->activeSelf());
  EXPECT_FALSE(item->activeInHierarchy());
}

TEST(ObjectTree, RectTransformAnchorsPivotAndWorldPosition) {
  GameObject root("Canvas");
  root.rect().sizeDelta = {720, 1280};
  root.rect().localScale = {1.5f, 1.5f, 1};  // 1080 pixels across
  GameObject* bar = root.AddChild("Bar");
  // Stretched across the top, 100 high, pivot at its top edge.
  bar->rect().anchorMin = {0, 1};
  bar->rect().anchorMax = {1, 1};
  bar->rect().pivot = {0.5f, 1};
  // Across, the anchors span the parent's 720, so sizeDelta is added to it: 720 - 20 = 700.
  // Upwards both anchors sit at 1, so the span is 0 and 100 is the height itself.
  bar->rect().sizeDelta = {-20, 100};
  EXPECT_FLOAT_EQ(bar->rect().Size().x, 700);
  EXPECT_FLOAT_EQ(bar->rect().Size().y, 100);
  // The pivot lies on the parent's top edge, half of 1280 above its centre: 640. The root's scale
  // makes that 640 * 1.5 = 960 in the world.
  Near(bar->rect().LocalPosition(), {0, 640, 0});
  Near(bar->rect().WorldPosition(), {0, 960, 0});

  GameObject* dot = bar->AddChild("Dot");
  // Setting a world position solves for the local one through the parents: x is 30 / 1.5 = 20, y
  // is 900 / 1.5 = 600, less the bar's 640, so -40.
  dot->rect().SetWorldPosition({30, 900, 0});
  Near(dot->rect().WorldPosition(), {30, 900, 0});
  Near(dot->rect().LocalPosition(), {20, 900.0f / 1.5f - 640, 0});

  dot->rect().localRotationZ = 90;
  GameObject* tip = dot->AddChild("Tip");
  // The offset (10, 0) turns to (0, 10) and scales by 1.5 to 15, which puts the tip at 900 + 15 =
  // 915.
  tip->rect().SetLocalPosition(Vec2{10, 0});
  Near(tip->rect().WorldPosition(), {30, 915, 0});  // turned a quarter: +x becomes +y
}

TEST(ObjectTree, InstantiateCopiesComponentsAndRemapsInnerReferences) {
  GameObject root("Canvas");
  GameObject* templ = root.AddChild("Node");
  Image* outsideImage = root.AddChild("Outside")->AddComponent<Image>();
  GameObject* tile = templ->AddChild("Tile");
  Image* tileImage = tile->AddComponent<Image>();
  tileImage->color = {0.1f, 0.2f, 0.3f, 1};
  // Zeroed before the template's own Probe is added, so the 2 below is one for the template and
  // one for its copy.
  Probe::created = 0;
  Probe* probe = templ->AddComponent<Probe>();
  probe->image = tileImage;
  probe->outside = outsideImage;
  templ->rect().sizeDelta = {180, 320};
  // Hidden before copying, to show that the copy takes over the template's own active flag.
  templ->SetActive(false);

  GameObject* pool = root.AddChild("Pool");
  GameObject* copy = GameObject::Instantiate(*templ, pool);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Probe::created, 2);
  EXPECT_EQ(copy->parent(), pool);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->rect().sizeDelta, (Vec2{180, 320}));
  auto* copied = copy->GetComponent<Probe>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, probe);
  // The copied pointer must lead to the copy's own Tile. Left unmapped, it would change the
  // template's picture through the copy.
  EXPECT_EQ(copied->image, copy->Find("Tile")->GetComponent<Image>());
  EXPECT_EQ(copied->image->color, tileImage->color);
  EXPECT_EQ(copied->outside, outsideImage);  // outside the template: shared
}

TEST(ObjectTree, HooksRunOnActiveObjectsOnly) {
  GameObject root("Canvas");
  GameObject* a = root.AddChild("A");
  Probe* probe = a->AddComponent<Probe>();
  a->SetActive(false);
  // Started is put off while the object is hidden, not lost: it runs once in the first pass that
  // finds the object active, and that pass calls Update as well.
  FrameLoop::UpdateTree(&root, 0.016f);
  EXPECT_EQ(probe->started, 0);
  a->SetActive(true);
  FrameLoop::UpdateTree(&root, 0.016f);
  FrameLoop::UpdateTree(&root, 0.016f);
  EXPECT_EQ(probe->started, 1);
  EXPECT_EQ(probe->updates, 2);
  // A disabled component on an active object is skipped too, so the count stays at 2 after a third
  // pass.
  probe->enabled = false;
  FrameLoop::UpdateTree(&root, 0.016f);
  EXPECT_EQ(probe->updates, 2);
}

// An object a component earlier in the frame hides, destroys or moves under a hidden parent is
// not updated in that frame: the update looks again once the tree has changed since it was
// gathered (and only then, so a steady frame walks up no parents).
TEST(ObjectTree, AnObjectTakenOutOfTheActiveTreeEarlierInTheFrameIsNotUpdated) {
  struct Taker : ComponentOf<Taker> {
    std::function<void()> take;
    void Update(float) override {
      // The exchange empties take before calling it, so the action runs in one update and not
      // again in later ones.
      if (take) std::exchange(take, nullptr)();
    }
  };
  struct Counted : ComponentOf<Counted> {
    // The count lives outside the component because the destroyed case frees the component before
    // the test reads the count.
    int* updates = nullptr;
    void Update(float) override { ++*updates; }
  };
  const struct Case {
    const char* how;
    void (*take)(GameObject& target, GameObject& hidden);
  } cases[] = {
      {"hidden", [](GameObject& target, GameObject&) { target.SetActive(false); }},
      {"destroyed", [](GameObject& target, GameObject&) { GameObject::Destroy(&target); }},
      {"moved under a hidden parent", [](GameObject& target, GameObject& hidden) { target.SetParent(&hidden); }},
  };
  for (const Case& c : cases) {
    GameObject root("Root");
    GameObject* hidden = root.AddChild("Hidden");
    hidden->SetActive(false);
    // Added before Target so that the walk reaches it first; the other way round, Target would
    // have been updated before it was taken out.
    Taker* taker = root.AddChild("Taker")->AddComponent<Taker>();
    GameObject* target = root.AddChild("Target");
    int updates = 0;
    target->AddComponent<Counted>()->updates = &updates;
    // With take still empty this pass updates Target normally, which proves that the count of 1
    // after the next pass comes from the removal.
    FrameLoop::UpdateTree(&root, 0.016f);
    ASSERT_EQ(updates, 1) << c.how;
    taker->take = [&] { c.take(*target, *hidden); };
    FrameLoop::UpdateTree(&root, 0.016f);
    EXPECT_EQ(updates, 1) << c.how;
  }
}

TEST(ObjectTree, DestroyDuringUpdateWaitsForTheFrameEndAndNotifiesHooks) {
  // Static because the hook is a lambda without captures and outlives a single run of the test.
  static std::vector<const void*> freed;
  static bool installed = false;
  // The hook is added once per process; adding it again on a repeated run would record each
  // address twice.
  if (!installed) {
    GameObject::AddFreedHook([](const void* p) { freed.push_back(p); });
    installed = true;
  }
  // Drops addresses recorded from objects freed earlier, since an allocator may hand the same
  // address out again.
  freed.clear();

  // Destroys its target (and itself with it) from inside the update walk.
  class Killer : public ComponentOf<Killer> {
   public:
    GameObject* target = nullptr;
    // The target is this component's own object, so freeing it here would pull the object from
    // under the running walk.
    void Update(float) override { GameObject::Destroy(target); }
  };
  GameObject root("Canvas");
  GameObject* doomed = root.AddChild("Doomed");
  GameObject* child = doomed->AddChild("Child");
  Image* image = child->AddComponent<Image>();
  doomed->AddComponent<Killer>()->target = doomed;
  GameObject::Destroy(child);  // a child inside a destroyed subtree: freed with it
  // Destroy takes the child out of its parent's list at once, ahead of the check below that its
  // image was freed.
  EXPECT_EQ(doomed->ChildCount(), 0);

  // Still attached when its parent is destroyed, so its image has to be freed by way of the
  // parent.
  GameObject* again = doomed->AddChild("Again");
  Image* againImage = again->AddComponent<Image>();
  FrameLoop::UpdateTree(&root, 0.016f);
  EXPECT_EQ(root.ChildCount(), 0);
  // Addresses are only compared, not followed: the objects behind them are gone by now.
  EXPECT_NE(std::find(freed.begin(), freed.end(), againImage), freed.end());
  EXPECT_NE(std::find(freed.begin(), freed.end(), image), freed.end());
  GameObject::Destroy(nullptr);  // safe
}
