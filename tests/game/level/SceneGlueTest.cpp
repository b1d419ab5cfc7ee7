// Two pieces of scene glue on a small scene: the control that fades the picture back in only when a step
// left the screen black, and the calls a scene runs once at start.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/level/CommonScript.h"
#include "game/menu/FadeManager.h"
#include "tests/game/GameTestWorld.h"

namespace {

constexpr float k_dt = 0.125f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/level";

class SceneGlue : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    SceneGlue() {
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        EXPECT_TRUE(engine.load_scene_now({-1, "Glue", k_dir + "/glue_fixture.json"}));
        common = engine.find_object_of_type<CommonScript>();
        fade = engine.find_by_name_any("Fade Overlay");
        button = engine.find_by_name_any("Go On Button")->get_component<engine::Button>();
        frames(1, k_dt);
    }
    ~SceneGlue() override {
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        engine::log::set_quiet(was_quiet_);
    }
    void run_for(float seconds) { frames(static_cast<int>(seconds / k_dt + 0.5f), k_dt); }
    float darkness() const { return fade->get_component<engine::Image>()->color().a; }

    bool was_quiet_ = engine::log::set_quiet(true);
    CommonScript* common = nullptr;
    engine::SceneObject* fade = nullptr;
    engine::Button* button = nullptr;
};

// Pressed on a clear screen, or after the picture came back, the control changes nothing; pressed while
// the screen is black, or still going black, it fades back in and the overlay goes away afterwards.
TEST_F(SceneGlue, GoingOnFadesBackInOnlyFromBlack) {
    button->click();
    EXPECT_EQ(FadeManager::fadeOut, 0) << "nothing was faded";

    common->FadeIn_Single();
    run_for(2);
    ASSERT_FLOAT_EQ(darkness(), 1);
    button->click();
    EXPECT_EQ(FadeManager::fadeOut, 1);
    run_for(3.25f);
    EXPECT_FALSE(fade->active_self()) << "the picture is back and the overlay off";

    button->click();
    EXPECT_EQ(FadeManager::fadeOut, 0) << "clear again: a second press does not flash black";

    common->FadeIn_Single();
    run_for(0.5f);
    ASSERT_GT(darkness(), 0.2f);
    ASSERT_LT(darkness(), 1);
    button->click();
    EXPECT_EQ(FadeManager::fadeOut, 1) << "still going black counts as black";
}

// The start calls run once, before the first frame's updates; switching the object off and on again does
// not run them a second time.
TEST_F(SceneGlue, StartCallsRunOnce) {
    engine::SceneObject* lamp = engine.find_by_name_any("Lamp");
    ASSERT_TRUE(lamp->active_self());
    lamp->set_active(false);
    engine::SceneObject* starter = engine.find_by_name_any("Starter");
    starter->set_active(false);
    frames(1, k_dt);
    starter->set_active(true);
    frames(2, k_dt);
    EXPECT_FALSE(lamp->active_self());
}

}  // namespace
