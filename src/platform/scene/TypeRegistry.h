// TypeRegistry: what the screen layout can put on an object, by name.
//
// Every component class the layout may name registers once at start-up: how to add it,
// its fields (values, references to objects and components, assets, lists of these) and
// its operations (the targets of button bindings such as "SpawnNode.ButtonStart_Click").
//
//   TypeRegistry::Get().Register<SpawnNode>("SpawnNode")
//       .Field("ButtonStart", &SpawnNode::ButtonStart)      // Button*  <- object path
//       .Field("lstSkin_Normal", &SpawnNode::lstSkin_Normal) // vector<const Sprite*> <- names
//       .Field("numberUpPitchOneSong", &SpawnNode::numberUpPitchOneSong)
//       .Op("ButtonStart_Click", &SpawnNode::ButtonStart_Click);
//
// Field kinds, and what the layout writes for them:
//   bool, int, float, double, std::string      a JSON value of that type
//   Vec2, Vec3, Color                          [x, y], [x, y, z], "#rrggbb[aa]" or [r, g, b, a]
//   GameObject*, RectTransform*                an object path
//   T* for a Component class T                 an object path; the object's T
//   const Sprite*, AudioClip*, const TextAsset*  an asset name
//   std::vector<any of these>                  a JSON array
//   an enum, registered with Enum()            one of its names as a string
// A value of the wrong kind, a missing object or component or asset is reported through
// LayoutResolver::Fail, which the loader turns into a start-up error naming file and path.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Math.h"
#include "platform/scene/Sprite.h"

namespace tiles {

class AudioClip;

// A text resource of the layout (level 1's chart, for one).
struct TextAsset {
  std::string name;
  std::string text;
};

// The loader's side: how names in a layout become objects and assets.
class LayoutResolver {
 public:
  virtual ~LayoutResolver() = default;
  virtual GameObject* ObjectAt(const std::string& path) = 0;  // nullptr after Fail
  virtual const Sprite* SpriteNamed(const std::string& name) = 0;
  virtual AudioClip* ClipNamed(const std::string& name) = 0;
  virtual const TextAsset* TextNamed(const std::string& name) = 0;
  virtual void Fail(const std::string& message) = 0;
};

using FieldSetter = std::function<void(Component&, const nlohmann::json&, LayoutResolver&)>;
using Operation = std::function<void(Component&)>;
// Binds an operation of one argument to the argument's text from the layout; answers an
// empty Operation when the text is not a value of the argument's type.
using ArgBinder = std::function<Operation(const std::string& arg)>;

struct ComponentType {
  std::string name;
  std::function<Component*(GameObject&)> add;
  std::function<std::unique_ptr<Component>()> make;  // a fresh one, not yet on an object
  std::function<Component*(GameObject&)> find;       // the object's component of this type
  std::unordered_map<std::string, FieldSetter> fields;
  std::unordered_map<std::string, Operation> operations;
  std::unordered_map<std::string, ArgBinder> argOperations;
};

namespace layout_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

bool ReadColor(const nlohmann::json& j, Color& out);
// Whole-text conversions of a binding's argument.
bool ParseArg(const std::string& text, bool& out);
bool ParseArg(const std::string& text, long long& out);
bool ParseArg(const std::string& text, double& out);

template <class F>
bool Read(const nlohmann::json& j, F& out, LayoutResolver& r) {
  if constexpr (std::is_same_v<F, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<F>) {
    if (!j.is_number_integer()) return false;
    const long long v = j.get<long long>();
    if (v < static_cast<long long>(std::numeric_limits<F>::min()) ||
        v > static_cast<long long>(std::numeric_limits<F>::max())) {
      return false;
    }
    out = static_cast<F>(v);
  } else if constexpr (std::is_arithmetic_v<F>) {
    if (!j.is_number()) return false;
    out = j.get<F>();
  } else if constexpr (std::is_same_v<F, std::string>) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<F, Vec2>) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
  } else if constexpr (std::is_same_v<F, Vec3>) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    for (const auto& e : j) {
      if (!e.is_number()) return false;
    }
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  } else if constexpr (std::is_same_v<F, Color>) {
    return ReadColor(j, out);
  } else if constexpr (std::is_same_v<F, GameObject*>) {
    if (!j.is_string()) return false;
    out = r.ObjectAt(j.get<std::string>());
    return out != nullptr;
  } else if constexpr (std::is_same_v<F, RectTransform*>) {
    if (!j.is_string()) return false;
    GameObject* o = r.ObjectAt(j.get<std::string>());
    out = o ? &o->rect() : nullptr;
    return out != nullptr;
  } else if constexpr (std::is_same_v<F, const Sprite*>) {
    if (!j.is_string()) return false;
    out = r.SpriteNamed(j.get<std::string>());
    return out != nullptr;
  } else if constexpr (std::is_same_v<F, AudioClip*>) {
    if (!j.is_string()) return false;
    out = r.ClipNamed(j.get<std::string>());
    return out != nullptr;
  } else if constexpr (std::is_same_v<F, const TextAsset*>) {
    if (!j.is_string()) return false;
    out = r.TextNamed(j.get<std::string>());
    return out != nullptr;
  } else if constexpr (std::is_pointer_v<F> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<F>>) {
    if (!j.is_string()) return false;
    const std::string path = j.get<std::string>();
    GameObject* o = r.ObjectAt(path);
    if (!o) return false;
    out = o->GetComponent<std::remove_pointer_t<F>>();
    if (!out) r.Fail("the object " + path + " has no component of the kind this field needs");
    return out != nullptr;
  } else if constexpr (IsVector<F>::value) {
    if (!j.is_array()) return false;
    out.clear();
    for (const auto& e : j) {
      typename F::value_type item{};
      if (!Read(e, item, r)) return false;
      out.push_back(item);
    }
  } else {
    static_assert(sizeof(F) == 0, "this field kind cannot be set from a layout");
  }
  return true;
}

}  // namespace layout_detail

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentType& type) : type_(type) {}
    template <class F>
    Builder& Field(const std::string& name, F T::*member) {
      type_.fields[name] = [member, name](Component& c, const nlohmann::json& j, LayoutResolver& r) {
        if (!layout_detail::Read(j, static_cast<T&>(c).*member, r)) {
          r.Fail("field " + name + " has a value of the wrong kind or names something missing");
        }
      };
      return *this;
    }
    Builder& Op(const std::string& name, void (T::*fn)()) {
      type_.operations[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
      return *this;
    }
    // An operation with one argument given in the binding ("GameManager.Open:3"). The
    // argument is checked when the layout loads, never at the click.
    template <class A>
    Builder& Op(const std::string& name, void (T::*fn)(A)) {
      using Arg = std::decay_t<A>;
      static_assert(std::is_same_v<Arg, std::string> || std::is_arithmetic_v<Arg> || std::is_enum_v<Arg>,
                    "a binding's argument is a string, a bool, a number or an enum's number");
      type_.argOperations[name] = [fn](const std::string& text) -> Operation {
        Arg value{};
        if constexpr (std::is_same_v<Arg, std::string>) {
          value = text;
        } else if constexpr (std::is_same_v<Arg, bool>) {
          if (!layout_detail::ParseArg(text, value)) return {};
        } else if constexpr (std::is_enum_v<Arg>) {
          long long v = 0;
          if (!layout_detail::ParseArg(text, v)) return {};
          value = static_cast<Arg>(v);
        } else if constexpr (std::is_integral_v<Arg>) {
          long long v = 0;
          if (!layout_detail::ParseArg(text, v) || v < static_cast<long long>(std::numeric_limits<Arg>::min()) ||
              v > static_cast<long long>(std::numeric_limits<Arg>::max())) {
            return {};
          }
          value = static_cast<Arg>(v);
        } else {
          double v = 0;
          if (!layout_detail::ParseArg(text, v)) return {};
          value = static_cast<Arg>(v);
        }
        return [fn, value](Component& c) { (static_cast<T&>(c).*fn)(value); };
      };
      return *this;
    }
    // An enum field, written in the layout as one of `names`.
    template <class E>
    Builder& Enum(const std::string& name, E T::*member, std::vector<std::pair<std::string, E>> names) {
      static_assert(std::is_enum_v<E>, "Enum() is for enum fields");
      type_.fields[name] = [member, name, names](Component& c, const nlohmann::json& j, LayoutResolver& r) {
        if (j.is_string()) {
          for (const auto& [text, value] : names) {
            if (text == j.get<std::string>()) {
              static_cast<T&>(c).*member = value;
              return;
            }
          }
        }
        std::string choices;
        for (const auto& entry : names) choices += (choices.empty() ? "" : ", ") + entry.first;
        r.Fail("field " + name + " must be one of " + choices);
      };
      return *this;
    }

   private:
    ComponentType& type_;
  };

  template <class T>
  Builder<T> Register(const std::string& name) {
    ComponentType& type = types_[name];
    type.name = name;
    type.add = [](GameObject& o) -> Component* { return o.AddComponent<T>(); };
    type.make = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    type.find = [](GameObject& o) -> Component* { return o.GetComponent<T>(); };
    return Builder<T>(type);
  }

  ComponentType* Find(const std::string& name);

 private:
  std::unordered_map<std::string, ComponentType> types_;
};

}  // namespace tiles
