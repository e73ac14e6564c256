// The play's layout types: the play field, its nodes and touch input, and the classes of the
// later screens that the play calls.
#include "ads/AdsManager.h"
#include "app/Registration.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoLineTap.h"
#include "gameplay/InfoNode.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"

namespace tiles {
namespace {

// SpawnNode is the only type in this source with ops, so a button binding that drives the play
// field has to go through it. The rest of the play's types are set up by fields alone.
void RegisterPlayField(TypeRegistry& types) {
  // Watch the letter case when adding or binding names: the field is ButtonADSLive but its op is
  // ButtonAdsLive_Click, and parEndless starts with a small letter while ParTapLong does not. The
  // hearts are three separate fields, not a list, so a fourth would need a new member and a new
  // line here. The four lstSkin fields are likewise set one by one.
  types.Register<SpawnNode>("SpawnNode")
      .Field("lstXPos", &SpawnNode::lstXPos)
      .Field("numPool", &SpawnNode::numPool)
      .Field("numPool_DB", &SpawnNode::numPool_DB)
      .Field("numberUpPitchOneSong", &SpawnNode::numberUpPitchOneSong)
      .Field("UIGAMEPLAY", &SpawnNode::UIGAMEPLAY)
      .Field("preNode", &SpawnNode::preNode)
      .Field("ButtonStart", &SpawnNode::ButtonStart)
      .Field("imgButtonStart", &SpawnNode::imgButtonStart)
      .Field("LineTap", &SpawnNode::LineTap)
      .Field("ButtonADSLive", &SpawnNode::ButtonADSLive)
      .Field("imgButtonADSLive", &SpawnNode::imgButtonADSLive)
      .Field("Heart1", &SpawnNode::Heart1)
      .Field("Heart2", &SpawnNode::Heart2)
      .Field("Heart3", &SpawnNode::Heart3)
      .Field("KeyHint", &SpawnNode::KeyHint)
      .Field("parEndless", &SpawnNode::parEndless)
      .Field("ParTapLong", &SpawnNode::ParTapLong)
      .Field("ParTapLong_Multi", &SpawnNode::ParTapLong_Multi)
      .Field("lstSkin_Normal", &SpawnNode::lstSkin_Normal)
      .Field("lstSkin_Edm", &SpawnNode::lstSkin_Edm)
      .Field("lstSkin_Convert_Default", &SpawnNode::lstSkin_Convert_Default)
      .Field("lstSkin_Convert_Edm", &SpawnNode::lstSkin_Convert_Edm)
      .Op("ButtonStart_Click", &SpawnNode::ButtonStart_Click)
      .Op("ButtonAdsLive_Click", &SpawnNode::ButtonAdsLive_Click)
      .Op("StartEndLess", &SpawnNode::StartEndLess)
      .Op("RunNodeNows", &SpawnNode::RunNodeNows)
      .Op("RunNodeContinues", &SpawnNode::RunNodeContinues)
      .Op("SetupContinues", &SpawnNode::SetupContinues)
      .Op("ResetSpawn", &SpawnNode::ResetSpawn)
      .Op("SetReplay", &SpawnNode::SetReplay);

  // These fields belong to each node component, so a node template in the layout can fill in its
  // own parts. ParLineCenter and LineCenter are different members.
  types.Register<InfoNode>("InfoNode")
      .Field("rectNode", &InfoNode::rectNode)
      .Field("LineCenter", &InfoNode::LineCenter)
      .Field("TapLong", &InfoNode::TapLong)
      .Field("LongNode", &InfoNode::LongNode)
      .Field("ParDot", &InfoNode::ParDot)
      .Field("ParLineCenter", &InfoNode::ParLineCenter)
      .Field("boxPlus", &InfoNode::boxPlus);

  // Registered by name alone: a layout can attach it, but whatever it works with has to be set
  // from C++.
  types.Register<PlayManager>("PlayManager");
}

// Judgement, score, combo and star bar; the background and the lanes' tap-line effects.
void RegisterFeedback(TypeRegistry& types) {
  // Star1 to Star3 are single fields like the hearts of SpawnNode, while the lst names each cover
  // one member. GAMEPLAY appears again on NodeGoldController and lstParLine on InfoLineTap;
  // setting one does not set the other.
  types.Register<OnGameEffect>("OnGameEffect")
      .Field("GAMEPLAY", &OnGameEffect::GAMEPLAY)
      .Field("lstParPerfect", &OnGameEffect::lstParPerfect)
      .Field("lstParCool", &OnGameEffect::lstParCool)
      .Field("ParMiss", &OnGameEffect::ParMiss)
      .Field("txtScore", &OnGameEffect::txtScore)
      .Field("txtComboPer", &OnGameEffect::txtComboPer)
      .Field("lstParLine", &OnGameEffect::lstParLine)
      .Field("playMNG", &OnGameEffect::playMNG)
      .Field("NodeGoldWin", &OnGameEffect::NodeGoldWin)
      .Field("FXEndless", &OnGameEffect::FXEndless)
      .Field("ProgressStarOn", &OnGameEffect::ProgressStarOn)
      .Field("Star1", &OnGameEffect::Star1)
      .Field("Star2", &OnGameEffect::Star2)
      .Field("Star3", &OnGameEffect::Star3);

  // The fields split into effects, three images and two sprites, each under the exact name of its
  // member. sprDefault and sprEDM are set by the layout, so their pictures can be changed there
  // without touching this code.
  types.Register<BGManager>("BGManager")
      .Field("EffectBGMain", &BGManager::EffectBGMain)
      .Field("EffBGWind", &BGManager::EffBGWind)
      .Field("imgBGTruoc", &BGManager::imgBGTruoc)
      .Field("imgBGSau", &BGManager::imgBGSau)
      .Field("imgBGBlack", &BGManager::imgBGBlack)
      .Field("sprDefault", &BGManager::sprDefault)
      .Field("sprEDM", &BGManager::sprEDM);

  // One field is enough here, so the whole registration is a single chain.
  types.Register<InfoLineTap>("InfoLineTap").Field("lstParLine", &InfoLineTap::lstParLine);
}

// The gold lap: the block of gold nodes and its row template's nodes.
void RegisterGoldLap(TypeRegistry& types) {
  // numberGoldReward and speedDown are registered as fields, so the layout may override the values
  // the class starts with. Look there too when tuning the gold lap.
  types.Register<NodeGoldController>("NodeGoldController")
      .Field("GAMEPLAY", &NodeGoldController::GAMEPLAY)
      .Field("preNodeGold", &NodeGoldController::preNodeGold)
      .Field("numberGoldReward", &NodeGoldController::numberGoldReward)
      .Field("speedDown", &NodeGoldController::speedDown);
  // Kept apart from InfoNode: a gold node exposes rtfNode and none of the fields of an ordinary
  // node.
  types.Register<InfoNodeGold>("InfoNodeGold").Field("rtfNode", &InfoNodeGold::rtfNode);
}

// Until their own screens are built, these hold just what the play calls.
void RegisterLaterScreens(TypeRegistry& types) {
  // With no fields or ops, the layout can only place this component. A button cannot name one of
  // its methods until an Op is added here.
  types.Register<AdsManager>("AdsManager");
}

}  // namespace

// Runs the four helpers on one registry. They are private to this source, so this function is the
// only way in from outside. A type added to a new helper stays unknown to the layout until that
// helper is called here.
void RegisterGameplayTypes() {
  TypeRegistry& types = TypeRegistry::Get();
  RegisterPlayField(types);
  RegisterFeedback(types);
  RegisterGoldLap(types);
  RegisterLaterScreens(types);
}

}  // namespace tiles
