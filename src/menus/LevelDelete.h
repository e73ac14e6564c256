// LevelDelete: the popup that asks before a level of the player's own is deleted.
//
// A row's delete button opens it with the level's title in the question; Delete takes the
// level from the player's list, deletes its bundle and takes its row from the menu; Keep (and
// Escape) closes it with nothing changed. When the list cannot be written the level stays, and
// the popup says so.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class InfoLevel;
class Text;
class TypeRegistry;

class LevelDelete : public ComponentOf<LevelDelete> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline LevelDelete* instance = nullptr;
  Text* txtQuestion = nullptr;          // "Delete "TITLE"?"
  GameObject* ButtonDelete = nullptr;   // hidden once a deletion has failed
  InfoLevel* infoLevel = nullptr;       // the row asked about

  LevelDelete() = default;
  LevelDelete(const LevelDelete&) = default;
  ~LevelDelete() override;
  void Created() override;

  // Opens the popup for a row of the player's own level.
  void Ask(InfoLevel* row);
  void Button_Delete_Click();
  void Button_Keep_Click();
};

}  // namespace tiles
