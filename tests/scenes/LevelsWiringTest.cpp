// Levels 3 to 6 as shipped, each checked for what its route needs of the scene data: the next level's
// index, a marker, pointer and task text for every objective, pickups that stand on the walkable ground
// at the height the look ray finds them, respawn points on the mesh, zombies that do not chase from the
// first frame, and, where the monster roams or the companion waits, all they are wired to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Colliders.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/creatures/ReturnToThePlayer.h"
#include "game/creatures/childFollowScript2.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/LevelScript.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

const std::string k_data = MORVANE_DATA_DIR;
constexpr float k_eye_height = 2;  // the camera's height over the player's feet: where the look ray runs

struct LevelCase {
    int index;
    const char* file;
    int objectives;  // objectives in order, the last one completing the level
    bool monster;
    bool companion;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "level " << c.index;
}

const LevelCase k_levels[] = {
    {3, "level03.json", 4, false, false},
    {4, "level04.json", 4, true, false},
    {5, "level05.json", 4, true, true},
    {6, "level06.json", 5, true, false},
};

class LevelWiring : public game_test::GameTestWorld, public ::testing::TestWithParam<LevelCase> {
  protected:
    LevelWiring() {
        EXPECT_TRUE(library.load_templates(k_data + "/scenes/templates").empty());
        store.write(keys::Torches, 4);
        store.write(keys::MyLevel, GetParam().index);
        EXPECT_TRUE(engine.load_scene_now({GetParam().index, "Level " + std::to_string(GetParam().index),
                                           k_data + "/scenes/" + GetParam().file}));
        frames(2);
        common = engine.find_object_of_type<CommonScript>();
        level = engine.find_object_of_type<LevelScript>();
        gameplay = engine.find_object_of_type<MyGamePlay>();
    }
    ~LevelWiring() override { engine::log::set_quiet(was_quiet_); }

    // On the walkable mesh, within `reach` of the ground under `p`.
    bool on_mesh(Vec3 p, float reach) const {
        Vec3 found;
        return engine::nav::nearest_point({p.x, 0, p.z}, reach, found) &&
               std::hypot(found.x - p.x, found.z - p.z) <= reach;
    }

    bool was_quiet_ = engine::log::set_quiet(true);
    CommonScript* common = nullptr;
    LevelScript* level = nullptr;
    MyGamePlay* gameplay = nullptr;
};

TEST_P(LevelWiring, EveryObjectiveHasItsMarkerPointerAndTask) {
    ASSERT_TRUE(common && level && gameplay);
    const LevelCase& c = GetParam();
    ASSERT_EQ(level->objctives.size(), static_cast<size_t>(c.objectives + 1));
    ASSERT_GE(level->objPointers.size(), level->objctives.size());
    ASSERT_GE(level->AllDsic.size(), level->objctives.size());
    ASSERT_GE(level->DiscPopups.size(), level->AllDsic.size());
    for (int i = 1; i <= c.objectives; ++i) {
        SCOPED_TRACE("objective " + std::to_string(i));
        EXPECT_TRUE(level->objctives[static_cast<size_t>(i)]);
        EXPECT_TRUE(level->objPointers[static_cast<size_t>(i)]);
        SceneObject* task = level->AllDsic[static_cast<size_t>(i)].get();
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->get_component<engine::Text>()->text.empty());
    }
    // Pickups complete it, but on the companion's level, whose last objective is one to walk to.
    if (!c.companion) {
        EXPECT_EQ(level->lvlContr, c.objectives + 1);
    }

    SceneObject* next = engine.find_by_name_any("Next Level Button");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->get_component<engine::Button>()->on_click,
              (std::vector<std::string>{"CommonScript.NextLevelScene(" + std::to_string(c.index + 1) + ")"}));
}

// A pickup stands where the player can walk up to it, at the height the level gaze of the look ray meets.
TEST_P(LevelWiring, PickupsAreWithinReachOfTheWalkAndTheLook) {
    std::vector<engine::ObjectRef> pickups;
    engine::find_all_with_tag("PickUps", pickups);
    ASSERT_FALSE(pickups.empty());
    for (const engine::ObjectRef& p : pickups) {
        SCOPED_TRACE(p->name());
        const auto* box = p->get_component<engine::BoxCollider>();
        ASSERT_TRUE(box);
        const float low = box->world_center().y - box->world_half_extents().y;
        const float high = box->world_center().y + box->world_half_extents().y;
        EXPECT_LT(low, k_eye_height);
        EXPECT_GT(high, k_eye_height);
        EXPECT_TRUE(on_mesh(p->transform().position(), 3));
    }
    for (const engine::ObjectRef& point : common->zombieRespawnPoints) {
        ASSERT_TRUE(point);
        EXPECT_TRUE(on_mesh(point->transform().position(), 1)) << point->name();
    }
}

// Nothing chases the player from where the level opens.
TEST_P(LevelWiring, TheLevelOpensOutOfEveryChasersSight) {
    const Vec3 start = CommonScript::mainPlayer->transform().position();
    for (SceneObject* o : engine.objects()) {
        const auto* chaser = o->get_component<AnimalsTurn>();
        if (!chaser || !o->active_in_hierarchy()) continue;
        EXPECT_GT(engine::distance(o->transform().position(), start),
                  static_cast<float>(chaser->ActivationDistance))
            << o->name();
    }
    if (SceneObject* mv = common->main_MV.get()) {
        const auto* hunt = mv->get_component<MorvaneHunts>();
        ASSERT_TRUE(hunt);
        EXPECT_GT(engine::distance(mv->transform().position(), start),
                  static_cast<float>(hunt->ActivationDistance) + 5);
    }
}

// Where Morvane roams: its hunt, its places and return marker, the defeat camera's end points on it, its
// figures, its sounds and its respawn point.
TEST_P(LevelWiring, TheMonsterIsWiredWhereItRoams) {
    SceneObject* mv = common->main_MV.get();
    if (!GetParam().monster) {
        EXPECT_FALSE(mv);
        return;
    }
    ASSERT_TRUE(mv);
    const auto* hunt = mv->get_component<MorvaneHunts>();
    ASSERT_TRUE(hunt);
    EXPECT_TRUE(hunt->MV_Ragdol);
    EXPECT_TRUE(hunt->fieledEffctCam);
    EXPECT_EQ(hunt->fieledEffctCam->object().tag(), "MainCamera");
    EXPECT_TRUE(hunt->ambienceSound);
    ASSERT_EQ(hunt->runningAwayPos.size(), 2u);
    for (const engine::ObjectRef& place : hunt->runningAwayPos) {
        ASSERT_TRUE(place);
        EXPECT_TRUE(on_mesh(place->transform().position(), 1)) << place->name();
    }
    const auto* marker = engine.find_object_of_type<ReturnToThePlayer>();
    ASSERT_TRUE(marker);
    EXPECT_LT(
        engine::distance(marker->transform().position(), hunt->runningAwayPos[1]->transform().position()),
        ReturnToThePlayer::resetDist)
        << "the flight ends at the retreat point";
    ASSERT_TRUE(common->mv_RespawnPoint);
    EXPECT_TRUE(on_mesh(common->mv_RespawnPoint->transform().position(), 1));
    ASSERT_GE(common->mvSounds.size(), 3u);
    EXPECT_TRUE(common->mvSounds[1] && common->mvSounds[2]) << "chase and walking sounds";
    EXPECT_TRUE(gameplay->LH_Looser);
    for (const engine::ObjectRef* point : {&gameplay->camLerPoint, &gameplay->lookAtHead}) {
        ASSERT_TRUE(*point);
        EXPECT_EQ((*point)->transform().parent(), &mv->transform()) << (*point)->name() << " moves with it";
    }
}

// On the level of the companion: he waits out of sight until the "Army Man" is taken, armed.
TEST_P(LevelWiring, TheCompanionWaitsForTheArmyMan) {
    SceneObject* army = level->armyFolowerL5.get();
    if (!GetParam().companion) {
        EXPECT_FALSE(army);
        return;
    }
    ASSERT_TRUE(army);
    EXPECT_FALSE(army->active_self());
    const auto* follow = army->get_component<childFollowScript2>();
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->isAttacking, 1);
    EXPECT_TRUE(follow->npc_RayPoint);
    SceneObject* man = engine.find_by_name("Army Man");
    ASSERT_TRUE(man);
    EXPECT_EQ(man->tag(), "PickUps");
    EXPECT_LT(engine::distance(man->transform().position(), army->transform().position()), 3)
        << "he gets up where he sat";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWiring, ::testing::ValuesIn(k_levels),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                             return "Level" + std::to_string(p.param.index);
                         });

}  // namespace
