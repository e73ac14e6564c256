/*
 * Runs the confirmation for deleting a level, from the question to the removal of its row. Ask
 * stores the row, and the two buttons act on it or let it go. The stored list is changed first and
 * the menu row only after that succeeds, so a failed write leaves both as they were.
 */
#include "menus/LevelDelete.h"

#include "audio/SfxManager.h"
#include "content/PlayerLevels.h"
#include "flow/LoaderManager.h"
#include "menus/InfoLevel.h"
#include "menus/LevelManager.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

LevelDelete::~LevelDelete() {
  // Only the registered popup clears the pointer; destroying a second copy leaves the first one
  // reachable.
  if (instance == this) instance = nullptr;
}

void LevelDelete::Created() {
  if (!instance) instance = this;
}

void LevelDelete::Ask(InfoLevel* row) {
  // Rows that are not the player's own are refused here, so the popup never opens for them.
  if (!row || !PlayerLevels::IsMine(row->idLevel)) return;
  infoLevel = row;
  if (txtQuestion) txtQuestion->text = "Delete \"" + row->nameLevel + "\"?";
  // An earlier failed deletion may have hidden the button, so it is shown again for the new
  // question.
  if (ButtonDelete) ButtonDelete->SetActive(true);
  gameObject()->SetActive(true);
  LoaderManager::NoteScreen("delete_popup");
}

void LevelDelete::Button_Delete_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (!infoLevel) return;
  const int id = infoLevel->idLevel;
  // On failure the popup stays open with the reason and without its Delete button, which leaves
  // Keep as the way out.
  if (!PlayerLevels::Remove(id)) {
    Log::Line("level %d (%s) could not be deleted: its list could not be written", id, infoLevel->nameLevel.c_str());
    if (txtQuestion) txtQuestion->text = "It could not be deleted: the disk refused the change.";
    if (ButtonDelete) ButtonDelete->SetActive(false);
    return;
  }
  Log::Line("level %d (%s) is deleted", id, infoLevel->nameLevel.c_str());
  if (EventLog::IsOpen()) EventLog::Write("mine", {{"op", "delete"}, {"level", id}});
  // Cleared before RemoveMine destroys the row, so no dangling pointer remains; another Delete
  // click then stops at the null check. The id was copied earlier for the same reason.
  infoLevel = nullptr;
  if (LevelManager::instance) LevelManager::instance->RemoveMine(id);
  gameObject()->SetActive(false);
}

void LevelDelete::Button_Keep_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  infoLevel = nullptr;
  gameObject()->SetActive(false);
}

void LevelDelete::Bind(TypeRegistry& types) {
  types.Register<LevelDelete>("LevelDelete")
      .Field("txtQuestion", &LevelDelete::txtQuestion)
      .Field("ButtonDelete", &LevelDelete::ButtonDelete)
      .Op("Button_Delete_Click", &LevelDelete::Button_Delete_Click)
      .Op("Button_Keep_Click", &LevelDelete::Button_Keep_Click);
}

}  // namespace tiles
