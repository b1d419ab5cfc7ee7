// Level 10 as shipped: its defence, with one or two of the level's own zombies at the sergeant, drains his
// health at the rate the bar fills — one empties it in the bar's 100 s, two in half that — and his fall
// ends the defence in the bite duel.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/level/CommonScript.h"
#include "game/missions/Level4Script.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

const std::string k_data = MORVANE_DATA_DIR;
constexpr float k_dt = 1.0f / 60;

class LevelTenDefence : public game_test::GameTestWorld, public ::testing::TestWithParam<int> {
  protected:
    LevelTenDefence() {
        EXPECT_TRUE(library.load_templates(k_data + "/scenes/templates").empty());
        store.write(keys::Torches, 4);
        store.write(keys::MyLevel, 10);
        EXPECT_TRUE(engine.load_scene_now({10, "Level 10", k_data + "/scenes/level10.json"}));
        frames(2);
    }
    ~LevelTenDefence() override { engine::log::set_quiet(was_quiet_); }

    SceneObject* obj(const char* name) { return engine.find_by_name_any(name); }
    float health() { return obj("Sergeant Health")->get_component<engine::Image>()->fill_amount(); }
    float bar() { return obj("Charge Bar")->get_component<engine::Image>()->fill_amount(); }
    void seconds(double s) { frames(static_cast<int>(s / k_dt + 0.5)); }

    bool was_quiet_ = engine::log::set_quiet(true);
};

TEST_P(LevelTenDefence, AttackersDrainTheSergeantAtTheBarsRate) {
    const int attackers = GetParam();
    auto* story = engine.find_object_of_type<Level4Script>();
    ASSERT_TRUE(story);
    story->CallBombPlanting();
    seconds(26.2);
    ASSERT_EQ(AnimalsTurn::isBombPlanting, 1);
    ASSERT_EQ(Level4Script::progressBarConter, 1);

    // The attackers stand at him; the rest of the quarry's zombies are out of it.
    const Vec3 at = obj("Bomb Planter")->transform().position();
    int placed = 0;
    for (engine::Transform* z : engine.find_object_of_type<CommonScript>()->enemies->transform().children()) {
        const bool attacks = placed < attackers;
        z->object().set_active(attacks);
        if (attacks) z->set_position(at + Vec3{placed == 0 ? 1.0f : -1.0f, 0, 0});
        ++placed;
    }
    const float bar_from = bar();
    const double empty_at = 100.0 / attackers;
    seconds(empty_at / 2);
    EXPECT_NEAR(health(), 0.5f, 0.01f);
    EXPECT_NEAR(bar() - bar_from, static_cast<float>(empty_at / 200), 0.01f);
    seconds(empty_at / 2 - 0.3);
    EXPECT_GT(health(), 0);
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 1);
    if (attackers == 1) return;  // the bar fills first: the final scene, not the duel
    seconds(0.5);
    EXPECT_EQ(health(), 0);
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 2);
    EXPECT_EQ(Level4Script::progressBarConter, 0);
}

INSTANTIATE_TEST_SUITE_P(Attackers, LevelTenDefence, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::to_string(p.param) + "Attackers";
                         });

}  // namespace
