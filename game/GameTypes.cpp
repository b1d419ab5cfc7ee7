// The list of every game component type, registered once at start-up after the engine's own.
#include "game/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/runtime/EngineTypes.h"
#include "game/ads/AdmobController.h"
#include "game/ads/GDPRScript.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/ads/Loadingadsoff.h"
#include "game/ads/VexaADSInitilization.h"
#include "game/ads/VexaBannerAd.h"
#include "game/ads/VexaIntertisial.h"
#include "game/ads/VexaRewarded.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/MV_EatingPlayer.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/creatures/PatrolBehavior.h"
#include "game/creatures/PatrolBehaviorMereWala.h"
#include "game/creatures/ReturnToThePlayer.h"
#include "game/creatures/childFollowScript2.h"
#include "game/creatures/randommove.h"
#include "game/cutscenes/HeliCopterScene.h"
#include "game/cutscenes/SoundAmbiensecScript.h"
#include "game/level/CommonScript.h"
#include "game/level/DuelTapCounter.h"
#include "game/level/FadeBack.h"
#include "game/level/MyGamePlay.h"
#include "game/level/ObjectSwitch.h"
#include "game/level/StartCalls.h"
#include "game/level/ZombieBiteAnimSpeed.h"
#include "game/menu/DemoScript.h"
#include "game/menu/FadeManager.h"
#include "game/menu/LoadStoredLevel.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/CallAnyAction.h"
#include "game/missions/CarAccidentL10.h"
#include "game/missions/L10_CarScript.h"
#include "game/missions/LH_Looser.h"
#include "game/missions/Level4Script.h"
#include "game/missions/LevelScript.h"
#include "game/missions/LightTrigerAction.h"
#include "game/missions/PlantingBomb.h"
#include "game/player/Controller.h"
#include "game/player/FirstPersonBody.h"
#include "game/player/HandInView.h"
#include "game/player/JoyStickAnabler.h"
#include "game/player/MyPlayer.h"
#include "game/player/PaceButtons.h"
#include "game/player/PlayerFigure.h"
#include "game/player/WeaponRotator.h"

// Fills the engine's shared type registry with the game's component classes, each under its class
// name as text. The engine's own types are registered first, on every call; the game's follow only
// if they are not there yet, so several start-up paths may call this in one process. A new
// component needs its header above and one line here, with the text spelled exactly as the class
// is.
void register_game_types() {
    engine::register_engine_types();
    engine::TypeRegistry& r = engine::registry();
    // The first name in the list stands for the whole list: if it is found, an earlier call has
    // added everything. FadeManager must therefore stay registered under this name. If its line
    // were removed or renamed, the test would never succeed and a second call would add every type
    // again.
    if (r.find("FadeManager")) return;
    // The registry is searched by this text, as the find above shows, so unusual spellings further
    // down are part of the contract. Changing one makes a lookup by the old name miss.
    r.add<FadeManager>("FadeManager");
    r.add<SelectionDemoScript>("SelectionDemoScript");
    r.add<MyMenuScript>("MyMenuScript");
    r.add<LoadStoredLevel>("LoadStoredLevel");
    r.add<DemoScript>("DemoScript");
    r.add<MyGamePlay>("MyGamePlay");
    r.add<CommonScript>("CommonScript");
    r.add<ZombieBiteAnimSpeed>("ZombieBiteAnimSpeed");
    r.add<ObjectSwitch>("ObjectSwitch");
    r.add<FadeBack>("FadeBack");
    r.add<StartCalls>("StartCalls");
    r.add<DuelTapCounter>("DuelTapCounter");
    r.add<AnimalsTurn>("AnimalsTurn");
    r.add<randommove>("randommove");
    r.add<MorvaneHunts>("MorvaneHunts");
    r.add<MV_EatingPlayer>("MV_EatingPlayer");
    r.add<ReturnToThePlayer>("ReturnToThePlayer");
    r.add<childFollowScript2>("childFollowScript2");
    r.add<PatrolBehavior>("PatrolBehavior");
    r.add<PatrolBehaviorMereWala>("PatrolBehaviorMereWala");
    r.add<LH_Looser>("LH_Looser");
    r.add<Level4Script>("Level4Script");
    r.add<PlantingBomb>("PlantingBomb");
    r.add<L10_CarScript>("L10_CarScript");
    r.add<CarAccidentL10>("CarAccidentL10");
    r.add<CallAnyAction>("CallAnyAction");
    r.add<HeliCopterScene>("HeliCopterScene");
    r.add<SoundAmbiensecScript>("SoundAmbiensecScript");
    r.add<MyPlayer>("MyPlayer");
    r.add<PaceButtons>("PaceButtons");
    r.add<PlayerFigure>("PlayerFigure");
    r.add<Controller>("Controller");
    r.add<FirstPersonBody>("FirstPersonBody");
    r.add<HandInView>("HandInView");
    r.add<JoyStickAnabler>("JoyStickAnabler");
    r.add<WeaponRotator>("WeaponRotator");
    r.add<LightTrigerAction>("LightTrigerAction");
    r.add<LevelScript>("LevelScript");
    // GoogleAdMobControllerUpdate looks for VexaIntertisial, VexaRewarded and VexaBannerAd by type
    // among the loaded objects when it needs them. They are separate components and hold no place
    // in its registered fields.
    r.add<GoogleAdMobControllerUpdate>("GoogleAdMobControllerUpdate");
    r.add<VexaADSInitilization>("VexaADSInitilization");
    r.add<VexaIntertisial>("VexaIntertisial");
    r.add<VexaRewarded>("VexaRewarded");
    r.add<VexaBannerAd>("VexaBannerAd");
    r.add<GDPRScript>("GDPRScript");
    r.add<Loadingadsoff>("Loadingadsoff");
    // Registered although it has no fields or behaviour, so that its name still resolves to a
    // type.
    r.add<AdmobController>("AdmobController");
}
