// Level 10 as shipped: the escape car's drive silences the ambience; the defence, with one or two of
// the level's own zombies at the sergeant, drains his health at the rate the bar fills — one empties it
// in the bar's 100 s, two in half that — and his fall ends the defence in the bite duel.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/SoundSource.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/cutscenes/SoundAmbiensecScript.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/Level4Script.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

const std::string k_data = MORVANE_DATA_DIR;
constexpr float k_dt = 1.0f / 60;

// Level 10 loaded as a new game's stored level, two frames in.
class LevelTen : public game_test::GameTestWorld, public ::testing::Test {
  protected:
    LevelTen() {
        EXPECT_TRUE(library.load_templates(k_data + "/scenes/templates").empty());
        store.write(keys::Torches, 4);
        store.write(keys::MyLevel, 10);
        EXPECT_TRUE(engine.load_scene_now({10, "Level 10", k_data + "/scenes/level10.json"}));
        frames(2);
    }
    ~LevelTen() override { engine::log::set_quiet(was_quiet_); }

    SceneObject* obj(const char* name) { return engine.find_by_name_any(name); }
    float health() { return obj("Sergeant Health")->get_component<engine::Image>()->fill_amount(); }
    float bar() { return obj("Charge Bar")->get_component<engine::Image>()->fill_amount(); }
    void seconds(double s) { frames(static_cast<int>(s / k_dt + 0.5)); }

    bool was_quiet_ = engine::log::set_quiet(true);
};

class LevelTenDefence : public LevelTen, public ::testing::WithParamInterface<int> {};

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

// The escape car's trigger silences the ambience (every source at volume 0) while its cycle goes on
// switching the sources in turn.
TEST_F(LevelTen, TheDriveSilencesTheAmbientCycleWhichKeepsTurning) {
    auto* cycle = engine.find_object_of_type<SoundAmbiensecScript>();
    ASSERT_TRUE(cycle);
    ASSERT_EQ(cycle->ambienceSounds.size(), 5u);
    seconds(16);  // the first source has come on
    ASSERT_TRUE(cycle->ambienceSounds[0]->enabled());
    EXPECT_GT(cycle->ambienceSounds[0]->volume(), 0);

    obj("Player")->transform().set_position(obj("Story Trigger")->transform().position());
    seconds(0.5);
    ASSERT_EQ(MyGamePlay::screenConter, 0);
    for (const auto& s : cycle->ambienceSounds)
        EXPECT_EQ(s->volume(), 0);
    seconds(40);  // 56 s: the second source's turn, silent
    EXPECT_FALSE(cycle->ambienceSounds[0]->enabled());
    EXPECT_TRUE(cycle->ambienceSounds[1]->enabled());
    EXPECT_EQ(cycle->ambienceSounds[1]->volume(), 0);
}
