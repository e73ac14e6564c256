// The layout loader: a screen set with templates, references and bindings, its errors, and
// how one set replaces another, loaded at once or built ahead a stage a frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/EngineReset.h"
#include "platform/EngineTypes.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/Input.h"
#include "platform/LayoutLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/input/UiInput.h"

namespace tiles {
namespace {

namespace fs = std::filesystem;

// A manager of the kind the game's screens carry.
class TestPanel : public ComponentOf<TestPanel> {
 public:
  // The first panel created holds this until its destructor clears it. A panel created while
  // another one holds it does not take over, so a changed instance proves that the old panel was
  // destroyed first.
  static inline TestPanel* instance = nullptr;
  // The fields from here to where cover the kinds of value a layout can give: an object or a
  // component by path, lists, a sprite by name, a text file, numbers, a string, a colour and a
  // vector.
  GameObject* popup = nullptr;
  Image* image = nullptr;
  std::vector<Text*> texts;
  GameObject* rowTemplate = nullptr;
  const Sprite* sprite = nullptr;
  std::vector<const Sprite*> sprites;
  const TextAsset* chart = nullptr;
  int count = 0;
  float speed = 0;
  std::string label;
  Color tint;
  Vec2 where;
  // Taken down inside Created, because a look at the fields after the load could not tell whether
  // they were filled before or after that call.
  bool sawFieldsWhenCreated = false;
  int opened = 0;
  int levelOpened = 0;

  // A panel that never became the instance must leave the pointer to the one that did.
  ~TestPanel() override {
    if (instance == this) instance = nullptr;
  }
  void Created() override {
    if (!instance) instance = this;
    sawFieldsWhenCreated = image != nullptr && popup != nullptr;
  }
  void Open() { ++opened; }
  // The id comes from the text after the colon in the binding: "TestPanel.OpenLevel:7" calls this
  // with 7.
  void OpenLevel(int id) { levelOpened = id; }
};

// A row of a list, copied from a template; its button plays its own row.
class TestRow : public ComponentOf<TestRow> {
 public:
  // Counted per row, so a click that reaches the wrong copy, or the template itself, shows up in
  // that row's count.
  int played = 0;
  void Play() { ++played; }
};

// SetUp calls this for each test, but the types are registered once per process; the static flag
// turns later calls into no-ops. It has to run before a layout is loaded, since the loader finds
// types, fields and operations by these names.
void RegisterTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEngineTypes(TypeRegistry::Get());
  // The Field names are the keys a component's JSON uses, and the Op names are what follows the
  // dot in onClick, so renaming one here means changing the layouts below too.
  TypeRegistry::Get()
      .Register<TestPanel>("TestPanel")
      .Field("popup", &TestPanel::popup)
      .Field("image", &TestPanel::image)
      .Field("texts", &TestPanel::texts)
      .Field("rowTemplate", &TestPanel::rowTemplate)
      .Field("sprite", &TestPanel::sprite)
      .Field("sprites", &TestPanel::sprites)
      .Field("chart", &TestPanel::chart)
      .Field("count", &TestPanel::count)
      .Field("speed", &TestPanel::speed)
      .Field("label", &TestPanel::label)
      .Field("tint", &TestPanel::tint)
      .Field("where", &TestPanel::where)
      .Op("Open", &TestPanel::Open)
      .Op("OpenLevel", &TestPanel::OpenLevel);
  TypeRegistry::Get().Register<TestRow>("TestRow").Op("Play", &TestRow::Play);
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    // The process id keeps test processes running side by side apart, and the serial does the same
    // for the tests within one process, so no test sees another's layout files.
    static int serial = 0;
    dir = fs::temp_directory_path() / ("tiles-layout-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::create_directories(dir);
    LayoutLoader::SetDataDirectory(dir.string());
    // Layouts and charts come from the temporary folder, but sprites come from the source tree:
    // names such as tile_normal and star_on have to exist in data/sprites.
    SpriteCache::SetDirectory(std::string(TILES_SOURCE_DIR) + "/data/sprites");
    Screen::SetCustom(720, 1280);
    // The canvas gets the same size as the screen; the world position checked for the title and
    // the pixels of the clicks both rest on 720 by 1280.
    root.rect().SetSize({720, 1280});
    Log::SetEcho(false);
  }
  // Runs while root is still alive, since the fixture's members are destroyed after it. The input
  // state is static and one test hands it the address of root, so it is reset here and not left to
  // the next test.
  void TearDown() override {
    UiInput::Reset();
    Input::Reset();
    std::error_code ec;
    // With the error code, a folder that cannot be removed does not throw and fail the test.
    fs::remove_all(dir, ec);
  }
  // The name carries the set's folder: "Demo/10_menu.json" lands in layout/Demo/ under dir. The
  // stream is a temporary, closed at the end of its statement, so the text is on disk before a
  // Load that follows.
  void Write(const std::string& file, const std::string& text) {
    const fs::path path = dir / "layout" / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // Loads at once under root, without a request. On failure the reason is left in error, which the
  // assertions print.
  bool Load(const std::string& set) { return LayoutLoader::LoadScreenSet(set, root, error); }

  fs::path dir;
  GameObject root{"Canvas"};
  std::string error;
};

// Two files: the second puts a popup under the menu the first made, and the first's manager
// points forward at it.
const char* kMenu = R"({
  "objects": [
    { "name": "Menu", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] },
      "components": [
        { "type": "TestPanel", "popup": "Menu/Popup", "image": "Menu/Title", "texts": ["Menu/Title/Caption"],
          "rowTemplate": "Menu/RowTemplate", "sprite": "tile_normal", "sprites": ["star_on", "star_off"],
          "chart": "charts/one.json", "count": 8, "speed": 1.5, "label": "hi", "tint": "#ff000080",
          "where": [3, 4] } ],
      "children": [
        { "name": "Title", "tag": "Head", "rect": { "anchors": [0.5, 1], "pivot": [0.5, 1], "position": [0, -40], "size": [600, 100] },
          "components": [ { "type": "Image", "imageType": "Sliced", "color": [1, 1, 1, 0.5], "raycastTarget": true } ],
          "children": [ { "name": "Caption", "components": [ { "type": "Text", "text": "Tiles", "align": "Left", "fontSize": 48 } ] } ] },
        { "name": "RowTemplate", "template": true, "rect": { "size": [600, 120] },
          "components": [ { "type": "TestRow" } ],
          "children": [ { "name": "Play", "rect": { "size": [120, 80], "scale": 1.5 },
                          "components": [ { "type": "Button", "onClick": "TestRow.Play" } ] } ] }
      ] }
  ] })";
// Popup starts inactive, yet the menu's panel must find it by path. Open names no target and
// relies on the set having a single TestPanel outside templates, while Level names the object that
// carries it.
const char* kPopup = R"({
  "parent": "Menu",
  "objects": [
    { "name": "Popup", "active": false, "rect": { "size": [400, 400] },
      "components": [ { "type": "PanelGroup", "alpha": 0.5, "blocksRaycasts": true } ] },
    { "name": "Open", "rect": { "position": [0, -300], "size": [200, 100], "rotation": 0 },
      "components": [ { "type": "Button", "onClick": "TestPanel.Open" } ] },
    { "name": "Level", "rect": { "position": [0, -500], "size": [200, 100] },
      "components": [ { "type": "Button", "onClick": "TestPanel.OpenLevel:7", "target": "Menu", "interactable": true } ] }
  ] })";

TEST_F(LayoutTest, LoadsObjectsFieldsTemplatesAndBindings) {
  // The number prefixes set the order: the popup file hangs its objects under Menu, which an
  // earlier file must have made.
  Write("Demo/10_menu.json", kMenu);
  Write("Demo/20_popup.json", kPopup);
  // The chart's path is taken from the data directory itself, not from the layout folder.
  fs::create_directories(dir / "charts");
  std::ofstream(dir / "charts/one.json") << "{\"ListNote\": []}";
  ASSERT_TRUE(Load("Demo")) << error;
  EXPECT_EQ(LayoutLoader::currentSet(), "Demo");

  GameObject* menu = root.Find("Menu");
  ASSERT_NE(menu, nullptr);
  auto* panel = menu->GetComponent<TestPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(TestPanel::instance, panel);
  // The popup comes from the second file, so this holds only if the components are created after
  // all files are read and their references filled in.
  EXPECT_TRUE(panel->sawFieldsWhenCreated);
  EXPECT_EQ(panel->popup, root.Find("Menu/Popup"));
  EXPECT_FALSE(panel->popup->activeSelf());
  EXPECT_EQ(panel->image, root.Find("Menu/Title")->GetComponent<Image>());
  EXPECT_EQ(panel->image->type, ImageType::Sliced);
  EXPECT_FLOAT_EQ(panel->image->color.a, 0.5f);
  ASSERT_EQ(panel->texts.size(), 1u);
  EXPECT_EQ(panel->texts[0]->text, "Tiles");
  EXPECT_EQ(panel->texts[0]->align, TextAlign::Left);
  ASSERT_NE(panel->sprite, nullptr);
  EXPECT_EQ(panel->sprite->name, "tile_normal");
  EXPECT_EQ(panel->sprites.size(), 2u);
  ASSERT_NE(panel->chart, nullptr);
  EXPECT_EQ(panel->chart->text, "{\"ListNote\": []}");
  EXPECT_EQ(panel->count, 8);
  EXPECT_FLOAT_EQ(panel->speed, 1.5f);
  EXPECT_EQ(panel->label, "hi");
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(panel->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(panel->where, (Vec2{3, 4}));
  EXPECT_EQ(root.Find("Menu/Title")->tag, "Head");
  // The single key "anchors" sets both the minimum and the maximum. With the world's origin at the
  // middle of the canvas, the menu's top is at 640; the title's pivot is its own top edge, placed
  // 40 lower, which gives 600.
  const RectTransform& title = root.Find("Menu/Title")->rect();
  EXPECT_EQ(title.anchorMin, (Vec2{0.5f, 1}));
  EXPECT_EQ(title.anchorMax, (Vec2{0.5f, 1}));
  EXPECT_EQ(title.anchoredPosition, (Vec2{0, -40}));
  EXPECT_EQ(title.WorldPosition().y, 600);  // the top of the stretched 1280-high menu, less 40

  // The template stays inactive; each copy's button plays its own row.
  ASSERT_EQ(panel->rowTemplate, root.Find("Menu/RowTemplate"));
  EXPECT_FALSE(panel->rowTemplate->activeSelf());
  GameObject* list = root.AddChild("List");
  // Both copies carry the binding "TestRow.Play", which names no target. It has to lead to the
  // TestRow of the button's own copy, so clicking in the second row must leave the counts of the
  // first row and the template at 0.
  GameObject* row1 = GameObject::Instantiate(*panel->rowTemplate, list);
  GameObject* row2 = GameObject::Instantiate(*panel->rowTemplate, list);
  row2->SetActive(true);
  row2->Find("Play")->GetComponent<Button>()->Click();
  EXPECT_EQ(row2->GetComponent<TestRow>()->played, 1);
  EXPECT_EQ(row1->GetComponent<TestRow>()->played, 0);
  EXPECT_EQ(panel->rowTemplate->GetComponent<TestRow>()->played, 0);

  // A click through the input path calls the bound operation; the argument arrives too.
  UiInput::SetRoot(&root);
  for (const char* path : {"Menu/Open", "Menu/Level"}) {
    const RectTransform& r = root.Find(path)->rect();
    // The middle of the button in its own space, taken through its world matrix to a screen pixel.
    // For the 200 by 100 Open button it is the lower corner plus (100, 50), wherever the pivot
    // lies.
    const Vec2 pixel = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f));
    Input::QueueMouseButton(true, pixel);
    Input::QueueMouseButton(false, pixel);
    // The press and the release are queued together, and two frames are run so that they may be
    // taken one frame apart. BeginFrame comes first, since UiInput works on the input of the frame
    // just begun.
    for (int i = 0; i < 2; ++i) {
      Input::BeginFrame();
      UiInput::Update();
    }
  }
  EXPECT_EQ(panel->opened, 1);
  EXPECT_EQ(panel->levelOpened, 7);
  EXPECT_EQ(root.Find("Menu/Level")->GetComponent<Button>()->binding, "TestPanel.OpenLevel:7");
}

TEST_F(LayoutTest, EveryFaultNamesTheFileAndThePath) {
  // obj and end wrap one or more components in a file with a single object named Menu, which is
  // why so many of the expected messages give the path Menu.
  const std::string obj = R"({"objects": [{"name": "Menu", "components": [)";
  const std::string end = "]}]}";
  // The files map a name to its text, and expected is a part of the error message, not the whole
  // of it.
  struct Case {
    std::map<std::string, std::string> files;
    std::string expected;
  };
  // The cases cover broken files, unknown types and fields, values of the wrong kind, references
  // that lead nowhere, bindings, and the shape of the object tree. A value is refused and not bent
  // to fit: 1.5 for the int count is an error, not 1. A binding without a target needs exactly one
  // carrier, so none is an error and so are two, A and B.
  const std::vector<Case> cases = {
      {{{"10_a.json", "{ \"objects\": [ "}}, "layout/T/10_a.json: not valid JSON"},
      {{{"10_a.json", "[1, 2]"}}, "layout/T/10_a.json: the file must hold a JSON object"},
      {{{"10_a.json", obj + R"({"type": "Nope"})" + end}}, "layout/T/10_a.json: Menu: unknown component type Nope"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "nope": 1})" + end}}, "10_a.json: Menu: TestPanel.nope: no such field"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "popup": "Menu/Missing"})" + end}},
       "10_a.json: Menu: TestPanel.popup: no object at Menu/Missing"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "image": "Menu"})" + end}},
       "Menu: TestPanel.image: the object Menu has no component"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "count": 1.5})" + end}}, "Menu: TestPanel.count: field count has a value"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "sprites": ["star_on", "nope_sprite"]})" + end}},
       "Menu: TestPanel.sprites: no sprite named nope_sprite"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "chart": "missing.txt"})" + end}}, "TestPanel.chart: no text file missing.txt"},
      {{{"10_a.json", obj + R"({"type": "TestPanel", "chart": "../etc/passwd"})" + end}}, "TestPanel.chart: no text file"},
      {{{"10_a.json", obj + R"({"type": "Image", "imageType": "Round"})" + end}},
       "Menu: Image.imageType: field imageType must be one of Simple, Sliced, Tiled, Filled"},
      {{{"10_a.json", obj + R"({"type": "TestPanel"}, {"type": "Button", "onClick": "TestPanel.Nope"})" + end}},
       "Menu: Button.onClick: TestPanel has no operation Nope"},
      {{{"10_a.json", obj + R"({"type": "TestPanel"}, {"type": "Button", "onClick": "TestPanel.OpenLevel:x"})" + end}},
       "Menu: Button.onClick: \"x\" is not a valid argument of TestPanel.OpenLevel"},
      {{{"10_a.json", obj + R"({"type": "TestPanel"}, {"type": "Button", "onClick": "TestPanel.OpenLevel"})" + end}},
       "TestPanel has no operation OpenLevel without an argument"},
      {{{"10_a.json", obj + R"({"type": "Button", "onClick": "Nobody.Open"})" + end}}, "Menu: Button.onClick: unknown class Nobody"},
      {{{"10_a.json", obj + R"({"type": "Button", "onClick": "TestPanel.Open"})" + end}},
       "no object of the set outside templates carries a TestPanel"},
      {{{"10_a.json",
         R"({"objects": [{"name": "A", "components": [{"type": "TestPanel"}]}, {"name": "B", "components": [{"type": "TestPanel"}]},
             {"name": "Go", "components": [{"type": "Button", "onClick": "TestPanel.Open"}]}]})"}},
       "10_a.json: Go: Button.onClick: several objects carry a TestPanel (A, B)"},
      {{{"10_a.json", obj + R"({"type": "Button", "onClick": "TestPanel.Open", "target": "Menu"})" + end}},
       "Menu: Button.onClick: the target Menu has no TestPanel"},
      {{{"10_a.json", R"({"parent": "Later", "objects": []})"}, {"20_b.json", R"({"objects": [{"name": "Later"}]})"}},
       "layout/T/10_a.json: parent Later is not made by an earlier file"},
      {{{"10_a.json", R"({"objects": [{"name": "Menu", "rect": {"sise": [1, 2]}}]})"}}, "10_a.json: Menu: unknown key \"rect.sise\""},
      {{{"10_a.json", R"({"objects": [{"name": "Menu", "rect": {"size": [1]}}]})"}}, "10_a.json: Menu: rect.size must be [x, y]"},
      {{{"10_a.json", R"({"objects": [{"name": "Menu"}]})"}, {"20_b.json", R"({"objects": [{"name": "Menu"}]})"}},
       "layout/T/20_b.json: Menu: two objects have this path"},
      {{{"10_a.json", R"({"objects": [{"name": "Menu", "children": [{"name": "A/B"}]}]})"}},
       "10_a.json: Menu: an object needs a \"name\" without '/'"},
      {{{"10_a.json", R"({"objects": [{"name": "Menu", "template": true, "active": true}]})"}},
       "10_a.json: Menu: a template is always inactive"},
      {{{"10_a.json", R"({"objects": [{"name": "Menu", "colour": 1}]})"}}, "10_a.json: Menu: unknown key \"colour\""},
  };
  // A good set is loaded first; no failed load may touch it.
  Write("Good/10_a.json", R"({"objects": [{"name": "Kept"}]})");
  ASSERT_TRUE(Load("Good")) << error;
  int n = 0;
  for (const Case& c : cases) {
    const std::string set = "T";
    std::error_code ec;
    // The cases share the folder T, so it is emptied first; otherwise a 20_b.json of one case
    // would be loaded along with the next one's files.
    fs::remove_all(dir / "layout" / set, ec);
    for (const auto& [file, text] : c.files) Write(set + "/" + file, text);
    // Expectations, not assertions, so one bad case does not hide those after it; n, counted from
    // 0, tells which one failed.
    EXPECT_FALSE(Load(set)) << "case " << n;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "case " << n << ": " << error;
    // A direct load leaves its message in lastError as well, the same text the caller receives.
    EXPECT_EQ(LayoutLoader::lastError(), error);
    ++n;
  }
  // After all the failures the canvas still holds just the one object of the good set, with
  // nothing left over from a half-built one.
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_NE(root.Find("Kept"), nullptr);
  EXPECT_EQ(LayoutLoader::currentSet(), "Good");
  // The name ".." leads to a folder that does exist, the data directory itself, and must still be
  // refused. The empty name gives the message "layout/: no such screen set".
  for (const char* missing : {"Missing", "..", ""}) {
    EXPECT_FALSE(Load(missing));
    EXPECT_NE(error.find("layout/" + std::string(missing) + ": no such screen set"), std::string::npos) << error;
  }
}

TEST_F(LayoutTest, RequestedSetReplacesTheCurrentOneBeforeItsComponentsAreCreated) {
  Write("Boot/10_boot.json", R"({"objects": [{"name": "Boot", "components": [{"type": "TestPanel"}]}]})");
  // Both sets have an object named Boot with a TestPanel, so the two panels compete for
  // TestPanel::instance and the order of destroying and creating becomes visible.
  Write("GamePlay/10_menu.json", R"({"objects": [{"name": "Boot", "components": [{"type": "TestPanel"}]},
                                                 {"name": "Menu"}]})");
  ASSERT_TRUE(Load("Boot")) << error;
  TestPanel* boot = TestPanel::instance;
  ASSERT_NE(boot, nullptr);

  // The request names just the set; its objects go under the canvas that the earlier Load was
  // given.
  LayoutLoader::RequestScreenSet("GamePlay");
  EXPECT_EQ(TestPanel::instance, boot);  // nothing happens until the next frame's input stage
  {
    GameObject::IterationScope iterating(true);  // as in the frame loop
    EXPECT_TRUE(LayoutLoader::RunPendingLoad());
  }
  EXPECT_EQ(LayoutLoader::currentSet(), "GamePlay");
  // The two are Boot and Menu of the new set. An old Boot still waiting for the frame's end would
  // make three, as happens when Load is called directly during a frame.
  ASSERT_EQ(root.ChildCount(), 2);  // the boot set is gone already
  ASSERT_NE(TestPanel::instance, nullptr);
  // Created leaves an instance that is already set alone, so the new panel can be here only if the
  // old one was destroyed before it was created.
  EXPECT_EQ(TestPanel::instance->gameObject(), root.Find("Boot"));
  EXPECT_NE(root.Find("Menu"), nullptr);

  LayoutLoader::RequestScreenSet("Nowhere");  // a failure is logged and kept; the set stays
  EXPECT_FALSE(LayoutLoader::RunPendingLoad());
  EXPECT_NE(LayoutLoader::lastError().find("layout/Nowhere"), std::string::npos);
  EXPECT_EQ(LayoutLoader::currentSet(), "GamePlay");
}

// A preloaded set is built a stage a frame beside the current one, which stays and runs;
// its request hands over what was built, its components created then as a requested set's
// are. A broken preloaded set fails its request as a requested one does, and a new world
// forgets a preload.
TEST_F(LayoutTest, APreloadedSetIsBuiltBesideTheCurrentOneAndHandedOverOnRequest) {
  Write("Boot/10_boot.json", R"({"objects": [{"name": "Boot", "components": [{"type": "TestPanel"}]}]})");
  // Menu carries an Image, so the same path fills both popup, as an object, and image, as a
  // component; sawFieldsWhenCreated needs both.
  Write("GamePlay/10_menu.json", R"({"objects": [{"name": "Boot", "components": [{"type": "TestPanel",
                                                  "popup": "Menu", "image": "Menu"}]},
                                                 {"name": "Menu", "components": [{"type": "Image"}]}]})");
  // This file is valid JSON with known types and fields; its fault is a path that leads to no
  // object.
  Write("Broken/10_broken.json", R"({"objects": [{"name": "Boot", "components": [{"type": "TestPanel",
                                                   "popup": "Nowhere"}]}]})");
  ASSERT_TRUE(Load("Boot")) << error;
  TestPanel* boot = TestPanel::instance;
  LayoutLoader::PreloadScreenSet("GamePlay");
  for (int frame = 0; frame < 6; ++frame) {
    GameObject::IterationScope iterating(true);
    // True here does not mean that the screen changed: a call that just works on the preload
    // returns it too, and the current set stays as it was.
    EXPECT_TRUE(LayoutLoader::RunPendingLoad());
  }
  EXPECT_EQ(TestPanel::instance, boot) << "nothing of the preloaded set is created yet";
  // What has been built so far is kept out of the canvas, so a search by path or a count of
  // children still sees the old set alone.
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(LayoutLoader::currentSet(), "Boot");

  LayoutLoader::RequestScreenSet("GamePlay");
  {
    GameObject::IterationScope iterating(true);
    EXPECT_TRUE(LayoutLoader::RunPendingLoad());
  }
  EXPECT_EQ(LayoutLoader::currentSet(), "GamePlay");
  ASSERT_NE(TestPanel::instance, nullptr);
  // The boot panel is gone by now, so its pointer may be compared but not followed.
  EXPECT_NE(TestPanel::instance, boot);
  EXPECT_TRUE(TestPanel::instance->sawFieldsWhenCreated);
  EXPECT_EQ(TestPanel::instance->popup, root.Find("Menu"));

  LayoutLoader::PreloadScreenSet("Broken");
  LayoutLoader::RequestScreenSet("Broken");  // handed over before any stage ran
  // With no stage run beforehand, the request has to go through the whole build in this one call,
  // and it reports the fault with the file's name just as a plain request does.
  EXPECT_FALSE(LayoutLoader::RunPendingLoad());
  EXPECT_NE(LayoutLoader::lastError().find("layout/Broken/10_broken.json"), std::string::npos) << LayoutLoader::lastError();
  EXPECT_EQ(LayoutLoader::currentSet(), "GamePlay");

  LayoutLoader::PreloadScreenSet("Boot");
  // The reset comes between the preload and the request, so the request finds nothing prepared and
  // must load the set from its files.
  ResetEngineState();
  LayoutLoader::RequestScreenSet("Boot");
  EXPECT_TRUE(LayoutLoader::RunPendingLoad()) << "built afresh";
  EXPECT_EQ(LayoutLoader::currentSet(), "Boot");
}

TEST_F(LayoutTest, LoadDuringAFrameHidesTheOldSetAndPutsTheNewOneFirst) {
  // Both sets use the same object name, so the tag is what tells which of the two a search by path
  // returns.
  Write("A/10_a.json", R"({"objects": [{"name": "Screen", "tag": "old"}]})");
  Write("B/10_b.json", R"({"objects": [{"name": "Screen", "tag": "new"}]})");
  ASSERT_TRUE(Load("A")) << error;
  {
    // Inside this scope a destroyed object is not freed but waits for FlushDestroyed, as when a
    // frame is walking the tree.
    GameObject::IterationScope iterating(true);
    ASSERT_TRUE(Load("B")) << error;
  }
  EXPECT_EQ(root.Find("Screen")->tag, "new");
  // The old Screen still counts as a child until the flush, although Find already returns the new
  // one.
  EXPECT_EQ(root.ChildCount(), 2);
  GameObject::FlushDestroyed();  // the frame's end
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.Find("Screen")->tag, "new");
}

TEST_F(LayoutTest, ASetLoadedOutsideAFrameLeavesDestructionImmediate) {
  Write("A/10_a.json", R"({"objects": [{"name": "Screen"}]})");
  Write("B/10_b.json", R"({"objects": [{"name": "Screen"}, {"name": "Spare"}]})");
  ASSERT_TRUE(Load("A")) << error;
  LayoutLoader::RequestScreenSet("B");
  // Without an IterationScope around it, the load must not leave the engine acting as if a frame
  // were running, or the Destroy below would merely queue the object.
  ASSERT_TRUE(LayoutLoader::RunPendingLoad());  // no frame running: a test or a tool loading a set

  GameObject::Destroy(root.Find("Spare"));
  EXPECT_EQ(root.Find("Spare"), nullptr);
  // The one left is B's Screen; a remnant of set A or a Spare still waiting would make it two.
  EXPECT_EQ(root.ChildCount(), 1);  // freed at once, not left waiting for a frame's end
}

}  // namespace
}  // namespace tiles
