// The list of every game component type, registered once at start-up after the engine's own.
#include "game/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/runtime/EngineTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/randommove.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/level/ZombieBiteAnimSpeed.h"
#include "game/menu/FadeManager.h"
#include "game/menu/LoadStoredLevel.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/Level4Script.h"
#include "game/missions/LevelScript.h"
#include "game/missions/LightTrigerAction.h"
#include "game/player/Controller.h"
#include "game/player/JoyStickAnabler.h"
#include "game/player/MyPlayer.h"
#include "game/player/WeaponRotator.h"

void register_game_types() {
    engine::register_engine_types();
    engine::TypeRegistry& r = engine::registry();
    if (r.find("FadeManager")) return;
    r.add<FadeManager>("FadeManager");
    r.add<SelectionDemoScript>("SelectionDemoScript");
    r.add<MyMenuScript>("MyMenuScript");
    r.add<LoadStoredLevel>("LoadStoredLevel");
    r.add<MyGamePlay>("MyGamePlay");
    r.add<CommonScript>("CommonScript");
    r.add<ZombieBiteAnimSpeed>("ZombieBiteAnimSpeed");
    r.add<AnimalsTurn>("AnimalsTurn");
    r.add<randommove>("randommove");
    r.add<Level4Script>("Level4Script");
    r.add<MyPlayer>("MyPlayer");
    r.add<Controller>("Controller");
    r.add<JoyStickAnabler>("JoyStickAnabler");
    r.add<WeaponRotator>("WeaponRotator");
    r.add<LightTrigerAction>("LightTrigerAction");
    r.add<LevelScript>("LevelScript");
}
