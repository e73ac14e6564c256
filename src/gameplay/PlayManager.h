// PlayManager: turns touches (touch devices) or the primary mouse button (desktop) into the
// press and release of the nodes they land on, once a frame while the play runs.
//
// Each finger that pressed a node is remembered by its id, so its release reaches that
// node even when several fingers hold several nodes. The fingers are forgotten while the
// play stands (before the start tap, after a loss): their holds ended with it.
//
// On the desktop the four lane keys D F J K are four more fingers, each resting on the tap
// line in its lane: a key going down lands on the lowest unpressed tile of its lane that
// meets the tap line's band widened by a fingertip (`kKeyReach`) above and below, else on
// nothing, as a touch on empty space (before a play, F presses the start tile, which stands
// in its lane); holding the key holds a long tile, and two keys at once meet a double tile.
// They take the same press and release as a touch.
#pragma once

#include <vector>

#include "gameplay/infoTouch.h"
#include "platform/scene/Component.h"

namespace tiles {

class InfoNode;
class TypeRegistry;

class PlayManager : public ComponentOf<PlayManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static constexpr char kLaneKeys[4] = {'d', 'f', 'j', 'k'};
  // How far above and below the tap line's band a lane key reaches, canvas units: about a
  // fingertip's width on a phone (720 units are some 65 mm).
  static constexpr float kKeyReach = 100;

  std::vector<infoTouch> lstTouches;  // fingers holding nodes, oldest first
  InfoNode* NodeTouch = nullptr;      // the node last pressed with the mouse

  PlayManager() { lstTouches.reserve(kFingers); }
  PlayManager(const PlayManager& other) : ComponentOf(other) { lstTouches.reserve(kFingers); }
  void Update(float dt) override;

  // Whether a thing spanning world y `bottom` to `top` meets the tap line as a lane key
  // reaches it (the band and kKeyReach either side). False with no play field.
  static bool MeetsTapLine(float bottom, float top);

 private:
  static constexpr size_t kFingers = 14;  // room kept so a frame never allocates (keys too)
  void PollTouches();
  void PollMouse();
  void PollKeys();
  void PressStartByKey();
  static InfoNode* LowestAtLine(int lane);
  static InfoNode* NodeAt(float pixelX, float pixelY, float& worldY);
  bool takesPresses_ = true;
};

}  // namespace tiles
