// LayoutLoader: reading a screen set.
//
// Contents: assets and settings | one load (files, objects, rect, components, fields,
// bindings) | hand-over | public calls
#include "platform/LayoutLoader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/audio/AudioLibrary.h"
#include "platform/input/Button.h"
#include "platform/io/Files.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A top-level path has no slash, so 63 slashes mean level 64, the deepest that BuildObject
// accepts. The parent path of a file counts too.
constexpr int kMaxDepth = 64;  // levels of objects below the root

// --- assets and settings

class Load;

// A screen set built off to the side a stage a frame, ahead of its hand-over.
struct Preload {
  std::string name;
  // Declared before `load`, which keeps a reference to it: members are destroyed in reverse order,
  // so the load goes first.
  std::unique_ptr<GameObject> scratch;
  std::unique_ptr<Load> load;
};

// What outlives a single load. An empty `pending` means no set is requested, and there is room for
// one preload at a time.
struct Settings {
  std::string dataDir = TILES_DATA_DIR;
  std::unique_ptr<Preload> preload;
  std::map<std::string, std::unique_ptr<TextAsset>> texts;  // kept for the run
  GameObject* root = nullptr;                               // of the last load
  std::string currentSet, lastError, pending;
};

Settings& S() {
  static Settings settings;
  return settings;
}

// A text asset names a file inside the data dir: relative, without "..".
bool IsSafeAssetName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  // Compares whole path parts, so "a/../b" is refused while "a..b" passes as a plain file name.
  for (const auto& part : fs::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

// --- one load

class Load : public LayoutResolver {
 public:
  // Refers to `scratch` without owning it, so the caller must keep it alive as long as the load.
  // Nothing outside it is changed while the set is built, which is why a failed load can simply be
  // dropped.
  Load(std::string setName, GameObject& scratch) : set_(std::move(setName)), scratch_(scratch) {}

  // With the latest possible deadline the fields stage does not stop for time. It picks up at
  // whatever stage earlier Step calls reached, so it also finishes a partly done preload.
  bool Run() {
    while (!Step(std::chrono::steady_clock::time_point::max())) {
    }
    return ok();
  }
  // One stage of the load, its fields a share at a time until `until`: true once the set is
  // built (or has failed), so a load spread over frames never makes a long one of its own.
  bool Step(std::chrono::steady_clock::time_point until) {
    // Calling again after the end or after a failure does nothing, so a caller need not keep track
    // of when to stop.
    if (!ok() || stage_ == Stage::Done) return true;
    switch (stage_) {
      case Stage::Read:
        // All files are read and parsed before the first object is built, and then built in name
        // order, so a file can hang its objects under those of an earlier one.
        if (ReadFiles()) {
          for (size_t f = 0; f < docs_.size() && ok(); ++f) BuildFile(f);
        }
        stage_ = Stage::Components;
        break;
      case Stage::Components:
        AddComponents();
        stage_ = Stage::Fields;
        break;
      case Stage::Fields:
        while (ok() && fieldsSet_ < pending_.size() && std::chrono::steady_clock::now() < until) SetFields(pending_[fieldsSet_++]);
        // The deadline is checked between components, not inside one, so a step can overrun by one
        // component's fields. A set without components passes straight on. After a failed field
        // the stage no longer matters, since the error ends the load.
        if (fieldsSet_ == pending_.size()) stage_ = Stage::Bindings;
        break;
      case Stage::Bindings:
        BindButtons();
        stage_ = Stage::Done;
        break;
      case Stage::Done:
        break;
    }
    return !ok() || stage_ == Stage::Done;
  }
  const std::string& error() const { return error_; }

  // LayoutResolver
  GameObject* ObjectAt(const std::string& path) override {
    auto it = byPath_.find(path);
    if (it != byPath_.end()) return it->second;
    Fail("no object at " + (path.empty() ? "\"\"" : path));
    return nullptr;
  }
  const Sprite* SpriteNamed(const std::string& name) override {
    const Sprite* s = SpriteCache::Get(name);
    if (!s) Fail("no sprite named " + name);
    // Keeps one entry for each sprite, in the order first named. Install hands the list to the
    // renderer.
    if (s && std::find(sprites_.begin(), sprites_.end(), s) == sprites_.end()) sprites_.push_back(s);
    return s;
  }
  // Every sprite the set names, on its images and in its components' fields.
  const std::vector<const Sprite*>& sprites() const { return sprites_; }
  AudioClip* ClipNamed(const std::string& name) override {
    AudioClip* c = AudioLibrary::Get(name);
    if (!c) Fail("no audio clip named " + name);
    return c;
  }
  const TextAsset* TextNamed(const std::string& name) override {
    // The qualified name picks the static lookup of LayoutLoader, not this method. That lookup
    // keeps the asset for the run, so the pointer outlives the load.
    const TextAsset* t = LayoutLoader::TextNamed(name);
    if (!t) Fail("no text file " + name + " in the data dir");
    return t;
  }
  void Fail(const std::string& message) override {
    // The first error stays. Code that is still returning after a failure may report again, and
    // that must not hide the cause. `context_` says where the load was, so At() has to be called
    // before a step that can fail.
    if (error_.empty()) error_ = context_ + message;
  }

 private:
  struct Built {
    GameObject* object;
    // Points into `docs_`. That is sound because ReadFiles has filled the vector before any object
    // is built, so it no longer grows and moves its documents.
    const json* node;
    size_t file;
    std::string path;
    bool inTemplate;
  };
  struct Pending {
    Component* component;
    const ComponentType* type;
    const json* node;
    // Index into `built_` of the object that carries the component; it leads back to the file and
    // path for messages.
    size_t built;
  };

  bool ok() const { return error_.empty(); }
  std::string FileName(size_t f) const { return "layout/" + set_ + "/" + files_[f]; }
  // Builds the prefix of error messages. File a.json of set "main", path "Menu/Play" and what
  // "Button.onClick" give "layout/main/a.json: Menu/Play: Button.onClick: ". Empty parts are left
  // out together with their colon.
  void At(size_t file, const std::string& path, const std::string& what = "") {
    context_ = FileName(file) + ": " + (path.empty() ? "" : path + ": ") + (what.empty() ? "" : what + ": ");
  }

  // Files of the set, in name order, parsed.
  bool ReadFiles() {
    const fs::path dir = fs::path(S().dataDir) / "layout" / set_;
    std::error_code ec;
    // The set name has to be a single directory name, so it cannot lead out of the layout
    // directory.
    if (set_.empty() || set_ == "." || set_ == ".." || set_.find('/') != std::string::npos ||
        !fs::is_directory(dir, ec)) {
      error_ = "layout/" + set_ + ": no such screen set in " + S().dataDir;
      return false;
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") {
        files_.push_back(entry.path().filename().string());
      }
    }
    // Directory iteration has no fixed order, and the build order decides which parents exist
    // already. The sort compares text, so "10.json" comes before "2.json".
    std::sort(files_.begin(), files_.end());
    if (files_.empty()) {
      error_ = "layout/" + set_ + ": the screen set has no .json files";
      return false;
    }
    for (size_t f = 0; f < files_.size(); ++f) {
      std::string text;
      if (!Files::ReadTextFile((dir / files_[f]).string(), text)) {
        error_ = FileName(f) + ": cannot be read";
        return false;
      }
      // The parser throws on bad input. Catching it here turns a broken file into an ordinary load
      // error that names the file.
      try {
        docs_.push_back(json::parse(text));
      } catch (const json::exception& e) {
        error_ = FileName(f) + ": not valid JSON: " + e.what();
        return false;
      }
    }
    return true;
  }

  void BuildFile(size_t f) {
    const json& doc = docs_[f];
    At(f, "");
    if (!doc.is_object()) return Fail("the file must hold a JSON object");
    // Unknown keys fail the load, so a misspelt key shows up at once and is not silently ignored.
    for (const auto& [key, value] : doc.items()) {
      if (key != "parent" && key != "objects") return Fail("unknown key \"" + key + "\"");
    }
    // Without a "parent" the objects become top-level ones, and their paths start with their own
    // name.
    GameObject* parent = &scratch_;
    std::string parentPath;
    bool inTemplate = false;
    if (doc.contains("parent")) {
      if (!doc["parent"].is_string()) return Fail("\"parent\" must be an object path");
      parentPath = doc["parent"].get<std::string>();
      auto it = byPath_.find(parentPath);
      if (it == byPath_.end()) return Fail("parent " + parentPath + " is not made by an earlier file");
      parent = it->second;
      inTemplate = templates_.count(parent) > 0;
    }
    if (!doc.contains("objects") || !doc["objects"].is_array()) return Fail("\"objects\" must be a list");
    for (const json& node : doc["objects"]) {
      BuildObject(node, f, *parent, parentPath, inTemplate);
      if (!ok()) return;
    }
  }

  void BuildObject(const json& node, size_t f, GameObject& parent, const std::string& parentPath, bool inTemplate) {
    // Errors name the parent until this object's own name has been checked.
    At(f, parentPath);
    if (!node.is_object()) return Fail("an object must be a JSON object");
    if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty() ||
        node["name"].get<std::string>().find('/') != std::string::npos) {
      return Fail("an object needs a \"name\" without '/'");
    }
    const std::string name = node["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    At(f, path);
    // Objects are built by recursion and named by their whole path, so a file nesting them
    // without end would overflow the stack; real screens nest a handful of levels.
    if (std::count(path.begin(), path.end(), '/') >= kMaxDepth) {
      return Fail("objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // Paths are the keys for parents, targets and object fields, so each must mean one object.
    // This refuses siblings of one name, and also a clash with an object from an earlier file.
    if (byPath_.count(path)) return Fail("two objects have this path");
    static const std::unordered_set<std::string> keys = {"name", "tag", "active", "template", "rect",
                                                         "components", "children"};
    for (const auto& [key, value] : node.items()) {
      if (!keys.count(key)) return Fail("unknown key \"" + key + "\"");
    }
    GameObject* o = parent.AddChild(name);
    byPath_[path] = o;
    if (node.contains("tag")) {
      if (!node["tag"].is_string()) return Fail("\"tag\" must be a string");
      o->tag = node["tag"].get<std::string>();
    }
    bool active = true;
    if (node.contains("active") && !ReadBool(node["active"], active, "active")) return;
    bool isTemplate = false;
    if (node.contains("template") && !ReadBool(node["template"], isTemplate, "template")) return;
    // "active": false on a template is redundant but accepted; only an explicit true contradicts
    // it.
    if (isTemplate && node.contains("active") && active) return Fail("a template is always inactive");
    o->SetActive(active && !isTemplate);
    if (isTemplate) templates_.insert(o);
    if (node.contains("rect") && !ReadRect(node["rect"], o->rect())) return;
    if (node.contains("components") && !node["components"].is_array()) return Fail("\"components\" must be a list");
    // Recorded before its children, so `built_` lists a parent ahead of what lies below it.
    // AddComponents and the search in FindTarget follow that order.
    built_.push_back({o, &node, f, path, inTemplate || isTemplate});
    if (!node.contains("children")) return;
    if (!node["children"].is_array()) return Fail("\"children\" must be a list");
    for (const json& child : node["children"]) {
      // Everything below a template counts as part of it, which keeps it out of the set-wide
      // search for binding targets.
      BuildObject(child, f, *o, path, inTemplate || isTemplate);
      if (!ok()) return;
    }
  }

  // `out` is written only on success, so the caller's default survives a bad value. The error is
  // reported here, and the caller only has to return.
  bool ReadBool(const json& j, bool& out, const char* key) {
    if (!j.is_boolean()) {
      Fail(std::string("\"") + key + "\" must be true or false");
      return false;
    }
    out = j.get<bool>();
    return true;
  }

  bool ReadVec2(const json& j, Vec2& out, const std::string& key) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
      out = {j[0].get<float>(), j[1].get<float>()};
      return true;
    }
    Fail("rect." + key + " must be [x, y]");
    return false;
  }

  bool ReadRect(const json& j, RectTransform& r) {
    if (!j.is_object()) {
      Fail("\"rect\" must be a JSON object");
      return false;
    }
    // Keys that are absent leave the rect's own defaults in place.
    for (const auto& [key, value] : j.items()) {
      bool good = true;
      if (key == "anchors") {
        // Shorthand for a point anchor: both corners get the same value. The JSON library walks
        // keys in sorted order and "anchorMax" and "anchorMin" sort before "anchors", so the
        // shorthand wins if a rect has them together.
        good = ReadVec2(value, r.anchorMin, key);
        r.anchorMax = r.anchorMin;
      } else if (key == "anchorMin") {
        good = ReadVec2(value, r.anchorMin, key);
      } else if (key == "anchorMax") {
        good = ReadVec2(value, r.anchorMax, key);
      } else if (key == "pivot") {
        good = ReadVec2(value, r.pivot, key);
      } else if (key == "position") {
        good = ReadVec2(value, r.anchoredPosition, key);
      } else if (key == "size") {
        good = ReadVec2(value, r.sizeDelta, key);
      } else if (key == "scale") {
        Vec2 s;
        // A plain 2 scales both axes and gives (2, 2, 1); a pair sets x and y apart. The z scale
        // is 1 either way.
        if (value.is_number()) {
          r.localScale = {value.get<float>(), value.get<float>(), 1};
        } else if ((good = ReadVec2(value, s, key))) {
          r.localScale = {s.x, s.y, 1};
        }
      } else if (key == "rotation" || key == "z") {
        if (!value.is_number()) {
          Fail("rect." + key + " must be a number");
          return false;
        }
        (key == "z" ? r.localZ : r.localRotationZ) = value.get<float>();
      } else {
        Fail("unknown key \"rect." + key + "\"");
        return false;
      }
      if (!good) return false;
    }
    return true;
  }

  // Every component of the set exists before any field is set, so fields may point forward.
  void AddComponents() {
    for (size_t b = 0; b < built_.size(); ++b) {
      const Built& item = built_[b];
      // BuildObject has checked that "components", when present, is a list.
      if (!item.node->contains("components")) continue;
      for (const json& c : (*item.node)["components"]) {
        At(item.file, item.path);
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
          return Fail("a component needs a \"type\"");
        }
        const std::string typeName = c["type"].get<std::string>();
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        // A registered type without `make` cannot be placed on an object, though Bind still
        // accepts it as the class of a binding.
        if (!type || !type->make) return Fail("unknown component type " + typeName);
        // Created() is held back until HandOver, so a component sees its fields set and its set in
        // place when it runs.
        pending_.push_back({item.object->AddComponentUncreated(type->make()), type, &c, b});
      }
    }
  }

  // One component's fields (the clips they name are decoded here: the costly part of a load).
  void SetFields(const Pending& p) {
    const Built& item = built_[p.built];
    const bool isButton = dynamic_cast<Button*>(p.component) != nullptr;
    for (const auto& [key, value] : p.node->items()) {
      // "type" was used in AddComponents, and a button's binding keys are left to BindButtons.
      // Without this skip they would be looked up as ordinary fields.
      if (key == "type" || (isButton && (key == "onClick" || key == "target"))) continue;
      At(item.file, item.path, p.type->name + "." + key);
      if (key == "enabled") {  // every component has it
        if (!value.is_boolean()) return Fail("must be true or false");
        p.component->enabled = value.get<bool>();
        continue;
      }
      auto field = p.type->fields.find(key);
      if (field == p.type->fields.end()) return Fail("no such field");
      // The setter reads the value and resolves names through this load, so a missing sprite or
      // object ends up in Fail() with the context set above.
      field->second(*p.component, value, *this);
      if (!ok()) return;
    }
  }

  // --- bindings: "Class.Operation" or "Class.Operation:argument", on the component of that
  // class given by "target", else the nearest one on the button's object or its ancestors,
  // else the only one in the set outside templates.
  void BindButtons() {
    for (const Pending& p : pending_) {
      auto* button = dynamic_cast<Button*>(p.component);
      if (!button) continue;
      const Built& item = built_[p.built];
      At(item.file, item.path, "Button.onClick");
      // A target on its own would do nothing, so it is treated as a mistake in the file.
      if (p.node->contains("target") && !p.node->contains("onClick")) return Fail("a target without a binding");
      if (!p.node->contains("onClick")) continue;
      const json& binding = (*p.node)["onClick"];
      if (!binding.is_string()) return Fail("must be \"Class.Operation\"");
      Bind(*button, binding.get<std::string>(), p);
      if (!ok()) return;
    }
  }

  void Bind(Button& button, const std::string& binding, const Pending& p) {
    // Splits at the first dot and then at the first colon after it: "Shop.Open:gems:2" gives class
    // Shop, operation Open and argument "gems:2". Nothing may be missing on either side of the
    // dot.
    const size_t dot = binding.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == binding.size()) {
      return Fail("\"" + binding + "\" must be \"Class.Operation\"");
    }
    const std::string className = binding.substr(0, dot);
    std::string opName = binding.substr(dot + 1);
    std::string arg;
    const size_t colon = opName.find(':');
    const bool hasArg = colon != std::string::npos;
    if (hasArg) {
      // A colon at the very end gives an empty argument, which still picks the operations that
      // take one.
      arg = opName.substr(colon + 1);
      opName = opName.substr(0, colon);
    }
    const ComponentType* type = TypeRegistry::Get().Find(className);
    if (!type) return Fail("unknown class " + className);
    Operation op;
    if (hasArg) {
      auto it = type->argOperations.find(opName);
      if (it == type->argOperations.end()) {
        return Fail(className + " has no operation " + opName + " taking an argument");
      }
      // The argument is turned into an operation now, at load time. An empty result means it was
      // refused, so a bad argument fails the load and not a later click.
      op = it->second(arg);
      if (!op) return Fail("\"" + arg + "\" is not a valid argument of " + className + "." + opName);
    } else {
      auto it = type->operations.find(opName);
      if (it == type->operations.end()) {
        // Only improves the message: the name exists, but just in the form with an argument.
        const bool needsArg = type->argOperations.count(opName) > 0;
        return Fail(className + " has no operation " + opName + (needsArg ? " without an argument" : ""));
      }
      op = it->second;
    }
    // Looked up before the button is touched, so a failed binding leaves it as it was.
    Component* target = FindTarget(*type, p);
    if (!target) return;
    button.binding = binding;
    button.target = target;
    button.operation = std::move(op);
  }

  Component* FindTarget(const ComponentType& type, const Pending& p) {
    const Built& item = built_[p.built];
    if (p.node->contains("target")) {
      const json& t = (*p.node)["target"];
      if (!t.is_string()) {
        Fail("\"target\" must be an object path");
        return nullptr;
      }
      GameObject* o = ObjectAt(t.get<std::string>());
      Component* c = o ? type.find(*o) : nullptr;
      // When the object itself is missing, ObjectAt has already reported it.
      if (o && !c) Fail("the target " + t.get<std::string>() + " has no " + type.name);
      return c;
    }
    // The nearest enclosing one: a row of a list binds to its own row, in every copy too.
    for (GameObject* o = item.object; o && o != &scratch_; o = o->parent()) {
      // Starts at the button's own object, so a component beside the button wins over one further
      // up. The walk stops below the scratch root, which is not part of the set.
      if (Component* c = type.find(*o)) return c;
    }
    Component* found = nullptr;
    std::string where;
    for (const Built& b : built_) {
      Component* c = b.inTemplate ? nullptr : type.find(*b.object);
      if (!c) continue;
      // A second match is an error and not a choice by order, since the pick would otherwise
      // change when files or objects are moved around. The message names both paths.
      if (found) {
        Fail("several objects carry a " + type.name + " (" + where + ", " + b.path + "): give a \"target\"");
        return nullptr;
      }
      found = c;
      where = b.path;
    }
    if (!found) Fail("no object of the set outside templates carries a " + type.name);
    return found;
  }

  // The stages run in this order. Fields may refer to objects and components, so those have to
  // exist first.
  enum class Stage { Read, Components, Fields, Bindings, Done };
  Stage stage_ = Stage::Read;
  size_t fieldsSet_ = 0;  // components whose fields are set
  std::string set_;
  GameObject& scratch_;
  std::vector<std::string> files_;
  std::vector<json> docs_;
  std::vector<Built> built_;
  std::vector<Pending> pending_;
  std::unordered_map<std::string, GameObject*> byPath_;
  std::unordered_set<const GameObject*> templates_;
  // An empty `error_` means the load is going well; ok() tests nothing else.
  std::string error_, context_;
  std::vector<const Sprite*> sprites_;
};

// --- hand-over

// The root of the last load may be freed (tests build their own); forget it then.
void WatchRoot() {
  // The hook is added once and stays for the run. It compares addresses with the current root, so
  // it also serves roots set by later loads.
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  GameObject::AddFreedHook([](const void* freed) {
    if (S().root == freed) S().root = nullptr;
  });
}

// Gathers an object's components before those of its children, which sets the order of the
// Created() calls.
void CollectComponents(const GameObject& o, std::vector<Component*>& out) {
  for (const auto& c : o.components()) out.push_back(c.get());
  for (const auto& child : o.children()) CollectComponents(*child, out);
}

// Old children of `root` go (hidden at once, freed at the frame's end when a frame is
// running), the new set moves in, and its components are created in tree order.
void HandOver(GameObject& scratch, GameObject& root) {
  // Works on copies of the child lists, because destroying and moving objects changes the lists
  // themselves.
  std::vector<GameObject*> old, moving;
  for (const auto& child : root.children()) old.push_back(child.get());
  for (const auto& child : scratch.children()) moving.push_back(child.get());
  for (GameObject* o : old) GameObject::Destroy(o);
  for (GameObject* o : moving) o->SetParent(&root);
  // Old objects whose freeing waits for the frame's end go last, so lookups by path meet
  // the new set first.
  std::vector<GameObject*> waiting;
  for (const auto& child : root.children()) {
    if (child->IsDestroyed()) waiting.push_back(child.get());
  }
  // Sending them to the end one after another keeps their order: old A, old B, new C, new D
  // becomes C, D, A, B. When the old objects were freed at once there is nothing to move.
  for (GameObject* o : waiting) o->SetSiblingIndex(root.ChildCount() - 1);
  // Gathered first: a Created() that copies a template creates the copy itself.
  std::vector<Component*> created;
  for (GameObject* o : moving) CollectComponents(*o, created);
  // Runs after the whole set hangs under `root`, so a Created() can look up any object of the new
  // set.
  for (Component* c : created) c->Created();
}

}  // namespace

// --- public calls

void LayoutLoader::SetDataDirectory(const std::string& dir) { S().dataDir = dir; }

namespace {

// A built set replaces the children of `root`; a failed one leaves them, with its error.
bool Install(const std::string& name, Load& load, GameObject& scratch, GameObject& root, std::string& error) {
  // Returns before anything is handed over, so the screen in use and `currentSet` stay as they
  // were and only the error is recorded.
  if (!load.error().empty()) {
    error = load.error();
    S().lastError = error;
    return false;
  }
  HandOver(scratch, root);
  // Has to follow the hand-over, since it is given `root`, which holds the new set only from then
  // on.
  Renderer::PrepareSprites(root, load.sprites());
  WatchRoot();
  S().root = &root;
  S().currentSet = name;
  S().lastError.clear();
  error.clear();
  Log::Debug("layout: screen set %s loaded", name.c_str());
  return true;
}

// The time a frame gives a preload's stage: well within a period.
constexpr std::chrono::milliseconds kPreloadSlice{6};

}  // namespace

bool LayoutLoader::LoadScreenSet(const std::string& name, GameObject& root, std::string& error) {
  // Must outlive `load`, so it comes first. If the load fails, the half-built objects are freed
  // with it on return.
  GameObject scratch("layout");
  Load load(name, scratch);
  load.Run();
  return Install(name, load, scratch, root, error);
}

// Reads nothing yet: the files are opened in the first step, which RunPendingLoad takes. A preload
// already under way is dropped, with whatever it had built.
void LayoutLoader::PreloadScreenSet(const std::string& name) {
  auto preload = std::make_unique<Preload>();
  preload->name = name;
  preload->scratch = std::make_unique<GameObject>("layout");
  preload->load = std::make_unique<Load>(name, *preload->scratch);
  S().preload = std::move(preload);
}

// A set requested afterwards is loaded from the start in one go.
void LayoutLoader::DropPreload() { S().preload.reset(); }

// Only notes the name, so a click handler can ask for a new set without its own objects being
// freed under it. Of several requests before the next RunPendingLoad, the last one counts.
void LayoutLoader::RequestScreenSet(const std::string& name) {
  if (!S().root) {
    Log::Line("layout: no screen set loaded yet, cannot hand over to %s", name.c_str());
    return;
  }
  S().pending = name;
}

// Runs at the start of the Input stage. Without a request it gives the preload one time slice;
// with one it replaces the set. It returns true when there was nothing to load.
bool LayoutLoader::RunPendingLoad() {
  Settings& s = S();
  const bool preloading = s.preload && s.preload->name == s.pending;
  // The result is ignored on purpose: a preload that failed keeps its error, which is reported
  // when its set is requested.
  if (s.preload && s.pending.empty()) s.preload->load->Step(std::chrono::steady_clock::now() + kPreloadSlice);
  if (s.pending.empty() || !s.root) return true;
  // Cleared before the load, so a request made by a Created() of the new set survives and is
  // served by the next call.
  const std::string name = std::exchange(s.pending, std::string());
  std::string error;
  // Nothing of the old set is running here, so it is freed at once: its instance slots are
  // empty before the new set's components are created.
  bool loaded = false;
  {
    GameObject::IterationScope freeingNow(false);
    if (preloading) {
      // Taken out of the shared state first, so a Created() that starts another preload during the
      // hand-over does not destroy the one in use.
      const std::unique_ptr<Preload> preload = std::move(s.preload);
      preload->load->Run();  // what is left of it
      loaded = Install(name, *preload->load, *preload->scratch, *s.root, error);
    } else {
      loaded = LoadScreenSet(name, *s.root, error);
    }
  }
  if (!loaded) Log::Line("layout: %s", error.c_str());
  return loaded;
}

const std::string& LayoutLoader::currentSet() { return S().currentSet; }
const std::string& LayoutLoader::lastError() { return S().lastError; }

const TextAsset* LayoutLoader::TextNamed(const std::string& name) {
  auto& texts = S().texts;
  // Only files that were read are kept. A missing one is tried, and logged, again at the next
  // call.
  if (auto it = texts.find(name); it != texts.end()) return it->second.get();
  const std::string path = (fs::path(S().dataDir) / name).string();
  std::string text;
  if (!IsSafeAssetName(name) || !Files::ReadTextFile(path, text)) {
    Log::Line("layout: no text file %s in %s", name.c_str(), S().dataDir.c_str());
    return nullptr;
  }
  // Held by pointer, so the address given out stays the same while the map grows.
  auto asset = std::make_unique<TextAsset>(TextAsset{name, std::move(text)});
  const TextAsset* result = asset.get();
  texts[name] = std::move(asset);
  return result;
}

}  // namespace tiles
