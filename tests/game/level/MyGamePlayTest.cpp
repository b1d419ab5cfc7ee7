// The level's flow and the items in hand on a fixture level (tests/game/level/gameplay_fixture.json, build
// index 3 of the fixture build list): opening, screens and their counters, countdown, loading bar, menu and
// restart, switching, the shot sequence, zombie and monster hits, the torch's charge and broken set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/effects/CameraShake.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/ReturnToThePlayer.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Unlike an eighth of a second, 1/60 is not exact in binary, so most waits below leave a few
// frames of margin on either side of an event.
constexpr float k_frame = 1.0f / 60;
constexpr int k_fixture_index = 3;
// Clip lengths given to the fixture's models.
constexpr float k_holster = 0.4f;
// With the holster time this makes a switch last 0.9 s, or 54 frames.
constexpr float k_draw = 0.5f;
// A shot lasts this long plus 0.2 s, so 0.45 s or 27 frames.
constexpr float k_fire = 0.25f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/level";

// A slower time scale needs more frames for the same game time: 5 s at scale 0.5 are 600 frames.
// The result is rounded because the division can come out just below a whole number, and cutting
// it off would lose a frame.
int frames_for(float game_seconds, float scale = 1) {
    return static_cast<int>(std::lround(game_seconds / scale / k_frame));
}

class GamePlayTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    // No level is loaded here, so that a test can first write the stored items and static fields
    // that a level start reads. Torch 4 is the first valid torch index; without it the store would
    // hold no valid torch and the level would fall back and log. The build list is needed for the
    // tests that restart, go to the menu or load the next level.
    GamePlayTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        engine::log::clear_history();
        engine::platform::reset_settings();
        SelectionDemoScript::isWeaponDemo = 0;
        MyPlayer::camBoundFromMyPlayer = 1;
        Controller::camBoundFromContrlor = 1;
        AnimalsTurn::damageRounds = 0;
        MyMenuScript::charContr = 0;
        ReturnToThePlayer::resetDist = 3;
        store.write(keys::Torches, 4);
        EXPECT_TRUE(library.load_templates(k_dir + "/templates").empty());
        EXPECT_EQ(engine::data::load_build_list(engine.scenes(), k_dir + "/build.json"),
                  std::vector<std::string>{});
    }
    ~GamePlayTest() override {
        // The static fields and platform settings outlive the engine, and several tests change
        // them, so they are put back for whatever test runs next.
        SelectionDemoScript::isWeaponDemo = 0;
        MyPlayer::camBoundFromMyPlayer = 1;
        Controller::camBoundFromContrlor = 1;
        AnimalsTurn::damageRounds = 0;
        MyMenuScript::charContr = 0;
        engine::platform::reset_settings();
        engine::log::set_quiet(false);
    }

    // Loads the fixture level and gives its models their clips; its level start runs with the next frame.
    void open_level() {
        ASSERT_TRUE(engine.load_scene_now(*engine.scenes().entry(k_fixture_index)));
        gp = engine.find_object_of_type<MyGamePlay>();
        common = engine.find_object_of_type<CommonScript>();
        ASSERT_TRUE(gp && common);
        // The clips have to be added before the first frame, because the level start already plays
        // Holster and the clip lengths time the switch. Models 0 to 3 are weapons and get a Fire
        // clip; 4 to 7 are torches and get none.
        for (int i = 0; i < 8; ++i) {
            engine::AnimationPlayer* p = gp->weaponSelected[static_cast<size_t>(i)].get();
            p->add_clip({"Holster", k_holster, engine::WrapMode::once, {}});
            p->add_clip({"Draw", k_draw, engine::WrapMode::once, {}});
            p->add_clip({"Idle", 2, engine::WrapMode::loop, {}});
            if (i < 4) p->add_clip({"Fire", k_fire, engine::WrapMode::once, {}});
        }
        camera_anim()->add_clip({"CamShakeOnFire", 0.3f, engine::WrapMode::once, {}});
    }
    // Level start plus the opening switch to the torch.
    void open_and_settle() {
        // An ASSERT that fails in `open_level` does not stop this function, so the first failure
        // reported is the one to read.
        open_level();
        frames(frames_for(k_holster + k_draw) + 2);
    }

    // The weapon in hand, as the weapon button does it.
    void draw_weapon() {
        // Call this only after the opening switch has ended, because a switch asked for while
        // another runs is ignored and the torch would stay in hand.
        gp->OnClickWeaponSwitch(0);
        frames(frames_for(k_holster + k_draw) + 2);
        ASSERT_TRUE(MyGamePlay::weaponFetched && MyGamePlay::weaponFetched->object().active_self());
    }

    void frames(int n) { GameTestWorld::frames(n, k_frame); }
    SceneObject* named(const char* name) const { return engine.find_by_name_any(name); }
    SceneObject* camera() const { return named("Main Camera"); }
    engine::AnimationPlayer* camera_anim() const {
        return camera()->get_component<engine::AnimationPlayer>();
    }
    engine::AnimationPlayer* item(int i) const { return gp->weaponSelected[static_cast<size_t>(i)].get(); }
    // Counts the one-shots started on the object that carries MyGamePlay since its scene was
    // loaded, so tests compare the count before and after a call.
    int clicks() const { return gp->object().get_component<engine::SoundSource>()->one_shots_started(); }
    bool interactable(const char* name) const {
        return named(name)->get_component<engine::Button>()->interactable();
    }
    engine::Text* text(const char* name) const { return named(name)->get_component<engine::Text>(); }
    int copies(const std::string& name) const {
        int n = 0;
        for (const SceneObject* o : engine.objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }
    // A shot follows the view of the main camera, so turning the camera is how these tests aim.
    void aim_at(Vec3 target) {
        Vec3 from = camera()->transform().position();
        camera()->transform().set_rotation(engine::Quat::look_rotation(target - from));
    }
    void aim_at_sky() {
        // The view goes straight up, so a different direction has to be given as up; a vertical
        // one would leave the turn around the view undefined.
        camera()->transform().set_rotation(engine::Quat::look_rotation({0, 1, 0}, {0, 0, 1}));
    }
    int key(const char* k) { return store.read(k); }

    MyGamePlay* gp = nullptr;
    CommonScript* common = nullptr;
};

// ---- opening, screens and switching -----------------------------------------------------------------------

TEST_F(GamePlayTest, LevelOpensOnTheObjectiveScreenWithTheTorchDrawn) {
    // The store and the static fields get values that a level left in the middle could have. The
    // level start must replace the fields and show the stored coins.
    store.write(keys::Coins, 250);
    CommonScript::bullCounter = 3;
    MyGamePlay::countDown = 2;
    MyGamePlay::counDownCntroler = 1;
    MyGamePlay::loadingContrler = 1;
    MyGamePlay::hitDistance = -1;
    engine.time().set_scale(0.15f);
    open_level();
    EXPECT_TRUE(item(0)->object().active_self()) << "the weapon is shown when the level is created";
    // The weapon model is already visible without a frame; the rest of the opening is done by the
    // first frame's start step.
    frames(1);

    EXPECT_EQ(MyGamePlay::screenConter, 4);
    EXPECT_TRUE(named("Screen 4")->active_self());
    for (int i : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_FALSE(named(("Screen " + std::to_string(i)).c_str())->active_self()) << i;
    EXPECT_EQ(clicks(), 0) << "the opening screen is set directly, without a click";
    // The three counters only go up from zero, so a sum of 0 shows that none was counted.
    EXPECT_EQ(key(keys::LevelClear) + key(keys::LevelFailed) + key(keys::Loading), 0);
    EXPECT_FALSE(named("Joystick")->get_component<engine::Image>()->enabled());
    EXPECT_FLOAT_EQ(engine.time().scale(), 1);
    EXPECT_EQ(engine::platform::screen_sleep(), engine::platform::ScreenSleep::never);
    EXPECT_FLOAT_EQ(MyGamePlay::countDown, 9);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 0);
    EXPECT_EQ(MyGamePlay::loadingContrler, 0);
    EXPECT_FLOAT_EQ(named("Loading Fill")->get_component<engine::Image>()->fill_amount(), 0);
    EXPECT_FLOAT_EQ(MyGamePlay::hitDistance, 9);
    EXPECT_EQ(MyGamePlay::firingContrlr, 1);
    EXPECT_EQ(CommonScript::bullCounter, 12);
    EXPECT_EQ(text("Bullets Text")->text, "12");
    EXPECT_EQ(text("Coins Text")->text, "250");
    EXPECT_FALSE(named("Torch Health Button")->active_self()) << "a full torch offers no recharge";

    // The switch to the torch is running: both switch buttons inert, no fire button, no torch ray.
    EXPECT_TRUE(item(0)->is_playing("Holster"));
    // `rukoZra` is 0 while a switch runs and 1 when it has ended. During that time neither item
    // counts as being in hand.
    EXPECT_EQ(MyGamePlay::rukoZra, 0);
    EXPECT_FALSE(interactable("Weapon Button"));
    EXPECT_FALSE(interactable("Torch Button"));
    EXPECT_FALSE(named("Fire Button")->active_self());
    EXPECT_EQ(LevelScript::isAnyTorchEnabled, 0);

    // One frame has run already, so this lands just past the 54 frames of the switch. The weapon
    // must now be hidden and the torch idle.
    frames(frames_for(k_holster + k_draw) + 1);
    EXPECT_FALSE(item(0)->object().active_self());
    EXPECT_TRUE(item(4)->object().active_self());
    EXPECT_TRUE(item(4)->is_playing("Idle"));
    EXPECT_EQ(MyGamePlay::WEAPONoRtORCH, 1);
    EXPECT_EQ(LevelScript::isAnyTorchEnabled, 1);
    EXPECT_TRUE(interactable("Weapon Button"));
    EXPECT_FALSE(interactable("Torch Button"));
    EXPECT_FALSE(named("Fire Button")->active_self());
}

TEST_F(GamePlayTest, SwitchingIsIgnoredWhileOneRunsAndButtonsFollowTheItemInHand) {
    open_and_settle();
    gp->OnClickWeaponSwitch(0);
    // The holster takes 24 frames; one more brings the switch into its second half, where the
    // torch is already hidden and the weapon is being drawn.
    frames(frames_for(k_holster) + 1);
    EXPECT_TRUE(item(0)->is_playing("Draw"));
    EXPECT_FALSE(item(4)->object().active_self());
    gp->OnClickWeaponSwitch(1);  // ignored: the weapon is still being drawn
    EXPECT_EQ(MyGamePlay::WEAPONoRtORCH, 0);
    EXPECT_EQ(MyGamePlay::torchCounter, 0) << "the item coming in is the weapon";

    frames(frames_for(k_draw) + 1);
    EXPECT_TRUE(item(0)->is_playing("Idle"));
    EXPECT_FALSE(item(4)->object().active_self());
    EXPECT_TRUE(named("Fire Button")->active_self());
    EXPECT_FALSE(interactable("Weapon Button"));
    EXPECT_TRUE(interactable("Torch Button"));
    EXPECT_EQ(LevelScript::isAnyTorchEnabled, 0);
}

TEST_F(GamePlayTest, DemoModesChooseTheModelShownAndTheItemInHand) {
    const struct {
        int demo;
        int shown_at_creation;
        int in_hand;
        int screen;  // screenConter after level start; -1 stays as it was
    } cases[] = {{0, 0, 4, 4}, {1, 0, 0, -1}, {2, 4, 4, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demo);
        SelectionDemoScript::isWeaponDemo = c.demo;
        // Set to a value that the level start would change to 4 in normal play. Finding it still 1
        // shows that the demo modes leave the screen alone.
        MyGamePlay::screenConter = 1;
        open_level();
        EXPECT_TRUE(item(c.shown_at_creation)->object().active_self());
        // In demo mode 2 the first model shown is a torch, which has no muzzle parts, so
        // `tracerPoint` stays empty.
        EXPECT_EQ(static_cast<bool>(gp->tracerPoint), c.demo != 2)
            << "the muzzle parts are found for a weapon";
        frames(frames_for(k_holster + k_draw) + 3);
        EXPECT_TRUE(item(c.in_hand)->is_playing("Idle"));
        EXPECT_FALSE(item(c.in_hand == 0 ? 4 : 0)->object().active_self());
        EXPECT_EQ(MyGamePlay::screenConter, c.screen < 0 ? 1 : c.screen);
    }
}

TEST_F(GamePlayTest, SelectScreenPlaysTheClickCountsItsKeysAndShowsOneScreen) {
    open_and_settle();
    const struct {
        int screen;
        bool stick_on;
        const char* counted;  // the key each call adds 1 to, or null
    } cases[] = {{1, true, nullptr},           {0, false, nullptr},
                 {2, false, keys::LevelClear}, {3, false, nullptr},
                 {1, true, nullptr},           {4, false, nullptr},
                 {5, false, nullptr},          {6, false, keys::LevelFailed},
                 {7, false, keys::Loading},    {9, false, nullptr},
                 {-1, false, nullptr}};
    const char* counters[] = {keys::LevelClear, keys::LevelFailed, keys::Loading};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const int before_clicks = clicks();
        int before[3];
        for (int k = 0; k < 3; ++k)
            before[k] = key(counters[k]);
        const int shown = MyGamePlay::screenConter;

        // The same screen is selected twice to show that repeating it is not ignored: each call
        // plays a click, and a counted screen adds 2 in all.
        gp->SelectScreen(c.screen);
        gp->SelectScreen(c.screen);
        EXPECT_EQ(MyGamePlay::screenConter, c.screen);
        EXPECT_EQ(clicks(), before_clicks + 2);
        // This compares pointers and not text, so the table has to name the `keys::` constants
        // themselves. A string literal with the same letters could compare unequal.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(key(counters[k]), before[k] + (c.counted == counters[k] ? 2 : 0)) << counters[k];
        EXPECT_EQ(named("Joystick")->get_component<engine::Image>()->enabled(), c.stick_on);
        // Screens 9 and -1 have no object, so after one of them there is nothing to look up.
        if (shown >= 0 && shown < 8) {
            EXPECT_TRUE(named(("Screen " + std::to_string(shown)).c_str())->active_self())
                << "screens change with the next frame";
        }

        // `SelectScreen` only records the number; the objects follow in the next frame. For 9 and
        // -1 none of the eight may be active.
        frames(1);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(named(("Screen " + std::to_string(i)).c_str())->active_self(), i == c.screen) << i;
    }
}

// ---- countdown, loading bar, menu and restart -------------------------------------------------------------

TEST_F(GamePlayTest, CountdownShowsWholeSecondsAndEndsOnTheFailedScreenInGameTime) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        open_and_settle();
        // This has to come after the level start, which puts the scale back to 1.
        engine.time().set_scale(scale);
        gp->SelectScreen(5);
        MyGamePlay::counDownCntroler = 1;
        const int failed = key(keys::LevelFailed);

        // One frame at full speed takes 0.01 off the 9, and 8.99 must read "9", so the text may
        // not simply drop the fraction.
        frames(1);
        EXPECT_EQ(text("Countdown Text")->text, "9");
        frames(frames_for(5, scale) - 1);
        EXPECT_EQ(text("Countdown Text")->text, "6") << "9 - 0.6 x 5 seconds";
        // The countdown loses 0.6 a second, so 9 lasts 15 s. At full speed 300 and 594 frames make
        // 894, which is 14.9 s; the next 12 reach 15.1 s and the end. The half-speed pass needs
        // twice the time but keeps the same margin of six frames.
        frames(frames_for(10, scale) - 6);
        EXPECT_EQ(MyGamePlay::screenConter, 5) << "just short of 15 game seconds";
        EXPECT_EQ(MyGamePlay::counDownCntroler, 1);
        frames(12);
        EXPECT_EQ(MyGamePlay::screenConter, 6);
        EXPECT_EQ(MyGamePlay::counDownCntroler, 0);
        EXPECT_EQ(text("Countdown Text")->text, "0");
        // The ending counts one failure, although six frames or so still run after it.
        EXPECT_EQ(key(keys::LevelFailed), failed + 1);
    }
}

TEST_F(GamePlayTest, LoadingBarTakesTwoHundredFramesThenLoadsTheNextLevel) {
    for (float scale : {1.0f, 0.25f}) {
        SCOPED_TRACE(scale);
        // The first pass leaves 5 here, which would hide a second pass that writes nothing.
        store.write(keys::MyLevel, 0);
        open_and_settle();
        engine.time().set_scale(scale);
        common->NextLevelScene(5);
        EXPECT_EQ(MyGamePlay::screenConter, 7);

        // Each frame adds 0.005, whatever the time scale, so 199 frames give 0.995 and the next
        // one fills the bar. The stored level and the scene change only in that last frame, which
        // is why both are checked on either side of it.
        frames(199);
        EXPECT_EQ(engine.scenes().active_build_index(), k_fixture_index);
        EXPECT_NEAR(named("Loading Fill")->get_component<engine::Image>()->fill_amount(), 0.995f, 1e-4f);
        EXPECT_EQ(key(keys::MyLevel), 0);
        frames(1);
        EXPECT_EQ(key(keys::MyLevel), 5);
        EXPECT_EQ(engine.scenes().active_build_index(), 5);
        EXPECT_TRUE(named("Next Level Marker"));
    }
}

TEST_F(GamePlayTest, BackToMenuShowsTheLoadingScreenAfterTwoSecondsThenLoadsTheMenu) {
    open_and_settle();
    const int before = clicks();
    gp->BackToMenuScene();
    EXPECT_EQ(clicks(), before + 1);
    // The two seconds are 120 frames. At 119 the opening screen must still show; the next frame
    // selects screen 7, and the bar then takes its 200 frames. `lvlLoadCntrolr` is 1 for the menu
    // and 2 for a next level.
    frames(119);
    EXPECT_EQ(MyGamePlay::screenConter, 4);
    EXPECT_EQ(MyGamePlay::loadingContrler, 0);
    frames(1);
    EXPECT_EQ(MyGamePlay::screenConter, 7);
    EXPECT_EQ(MyGamePlay::lvlLoadCntrolr, 1);
    EXPECT_EQ(key(keys::Loading), 1);
    frames(200);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
}

TEST_F(GamePlayTest, RestartReloadsTheLevelAndItsStartValues) {
    open_and_settle();
    gp->SelectScreen(5);
    MyGamePlay::counDownCntroler = 1;
    MyGamePlay::hitDistance = -1;
    CommonScript::bullCounter = 2;
    engine.time().set_scale(0.15f);
    // Half a second at scale 0.15 is 0.075 s of game time, which takes the countdown to about
    // 8.955. Finding 9 afterwards therefore shows a real reset.
    frames(30);
    // `gp` keeps pointing at the old component after the reload, so it may not be used then. The
    // Ref turns false instead, and the new component is looked up in the scene.
    const engine::Ref<MyGamePlay> old = gp;
    const int before = clicks();
    gp->Restart();
    EXPECT_EQ(clicks(), before + 1);

    frames(2);
    EXPECT_FALSE(old) << "the old scene is gone";
    EXPECT_EQ(engine.scenes().active_build_index(), k_fixture_index);
    EXPECT_TRUE(engine.find_object_of_type<MyGamePlay>());
    EXPECT_EQ(MyGamePlay::screenConter, 4);
    EXPECT_FLOAT_EQ(MyGamePlay::countDown, 9);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 0);
    EXPECT_FLOAT_EQ(MyGamePlay::hitDistance, 9);
    EXPECT_EQ(CommonScript::bullCounter, 12);
    EXPECT_FLOAT_EQ(engine.time().scale(), 1);
}

// ---- firing -----------------------------------------------------------------------------------------------

TEST_F(GamePlayTest, TwelveShotsHideTheLastBulletImagesAndTheThirteenthOnlyClicks) {
    open_and_settle();
    draw_weapon();
    // With nothing in the way, each shot is a miss and the checks concern only the bullets, the
    // effects and the timing.
    aim_at_sky();
    engine::SoundSource* shot_sound = item(0)->object().get_component<engine::SoundSource>();
    auto* flash = named("Muzzle Flash")->get_component<engine::ParticleSystem>();
    EXPECT_FALSE(flash->is_playing());
    for (int shot = 1; shot <= 12; ++shot) {
        SCOPED_TRACE(shot);
        gp->OnClickFire();
        // The first click sets `firingContrlr` to 0, and until it is 1 again a second click must
        // not cost a bullet.
        gp->OnClickFire();  // one shot at a time
        const int left = 12 - shot;
        EXPECT_EQ(CommonScript::bullCounter, left) << "a miss costs a bullet too";
        // There are seven images for twelve bullets, so the first five shots hide none. The sixth
        // leaves six bullets and hides image 6; the twelfth hides image 0.
        for (int img = 0; img < 7; ++img)
            EXPECT_EQ(named(("Bullet " + std::to_string(img)).c_str())->active_self(), img < left) << img;
        EXPECT_TRUE(item(0)->is_playing("Fire"));
        EXPECT_TRUE(shot_sound->is_playing());
        EXPECT_TRUE(flash->is_playing());
        EXPECT_TRUE(camera_anim()->is_playing("CamShakeOnFire"));
        // Tracers last 3 s and shots follow every 0.45 s, so several are in the scene at once and
        // the exact number is not checked.
        EXPECT_GE(copies("GpTracer"), 1);

        // 26 of the 27 frames: the shot must still block the next one. The frame after that frees
        // it and returns the weapon to Idle.
        frames(frames_for(k_fire + 0.2f) - 1);
        EXPECT_EQ(MyGamePlay::firingContrlr, 0) << "the shot runs for Fire + 0.2 seconds";
        frames(1);
        EXPECT_EQ(MyGamePlay::firingContrlr, 1);
        EXPECT_TRUE(item(0)->is_playing("Idle"));
    }
    EXPECT_EQ(text("Bullets Text")->text, "0");

    engine::SoundSource* empty = named("Empty Click")->get_component<engine::SoundSource>();
    // The old tracers have to be gone first, or the check that the empty weapon makes no tracer
    // could not tell them from a new one.
    frames(frames_for(3));  // every tracer has gone
    EXPECT_EQ(copies("GpTracer"), 0);
    gp->OnClickFire();
    EXPECT_TRUE(empty->enabled());
    EXPECT_TRUE(empty->is_playing());
    EXPECT_EQ(MyGamePlay::firingContrlr, 1);
    EXPECT_EQ(CommonScript::bullCounter, 0);
    EXPECT_TRUE(item(0)->is_playing("Idle"));
    EXPECT_FALSE(camera_anim()->is_playing("CamShakeOnFire"));
    EXPECT_EQ(copies("GpTracer"), 0);
}

TEST_F(GamePlayTest, ATracerLeavesFromTheMuzzleAndLastsThreeSeconds) {
    open_and_settle();
    draw_weapon();
    aim_at_sky();
    gp->OnClickFire();
    ASSERT_EQ(copies("GpTracer"), 1);
    // No frame has run since the shot, so the tracer must still be exactly at the muzzle.
    const Vec3 muzzle = named("Tracer Point")->transform().position();
    EXPECT_LT(engine::distance(engine.find_by_name("GpTracer")->transform().position(), muzzle), 1e-4f);
    // Checks at 175 and 185 frames, five on either side of the 180 that make three seconds.
    frames(frames_for(3) - 5);
    EXPECT_EQ(copies("GpTracer"), 1);
    frames(10);
    EXPECT_EQ(copies("GpTracer"), 0);
}

TEST_F(GamePlayTest, ZombiesAreKnockedDownUntilAHitFindsTheirCountAtThree) {
    const struct {
        int start_count;
        int hits_to_kill;
    } cases[] = {{0, 4}, {2, 2}, {3, 1}, {5, 1}};
    // A hit looks at the count before raising it. From 0, three hits leave 1, 2 and 3, and the
    // fourth finds 3 and kills. From 2 the second hit kills. A count already past three, such as
    // 5, is a kill at the first hit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start_count);
        // None of the counts used here reaches 7, so finding it after the kill shows that the
        // value came from `charContr`.
        MyMenuScript::charContr = 7;
        open_and_settle();
        draw_weapon();
        SceneObject* zombie = named("Zombie");
        // The kill destroys the zombie, after which the plain pointer may not be used; only this
        // reference can tell that it is gone.
        const engine::ObjectRef zombie_ref = zombie;
        const Vec3 place = zombie->transform().position();
        AnimalsTurn* counter = zombie->get_component<AnimalsTurn>();
        counter->passDamageRounds = c.start_count;
        const int removals = CommonScript::zomRespawnCounter;
        aim_at(place);

        for (int hit = 1; hit < c.hits_to_kill; ++hit) {
            SCOPED_TRACE(hit);
            gp->OnClickFire();
            EXPECT_FALSE(zombie->active_self());
            EXPECT_EQ(counter->passDamageRounds, c.start_count + hit);
            EXPECT_TRUE(MyGamePlay::getZombieInfo == zombie_ref);
            EXPECT_EQ(copies("GpZombieRagdoll"), 1);
            EXPECT_EQ(copies("GpZombieHit"), 1);
            EXPECT_NEAR(engine.find_by_name("GpZombieHit")->transform().position().z, place.z - 0.5f, 1e-3f)
                << "the impact sits where the ray met the zombie";
            // 90 frames are just short of the 1.533 s, which are about 92, and three more go past
            // them. With the 30 that follow, 123 frames have run, past the impact's two seconds
            // and long past the end of the shot, so the next hit can be fired.
            frames(frames_for(1.5f));
            EXPECT_FALSE(zombie->active_self());
            frames(3);
            EXPECT_TRUE(zombie->active_self()) << "back after 1.533 seconds";
            EXPECT_EQ(zombie->transform().position(), place);
            EXPECT_EQ(copies("GpZombieRagdoll"), 0);
            frames(frames_for(0.5f));
            EXPECT_EQ(copies("GpZombieHit"), 0) << "the impact lasts 2 seconds";
        }

        gp->OnClickFire();
        EXPECT_EQ(counter->passDamageRounds, 7) << "the count takes the menu cursor";
        EXPECT_EQ(copies("GpZombieDead"), 1);
        EXPECT_EQ(CommonScript::zomRespawnCounter, removals + 1) << "a kill asks for a respawn";
        frames(1);
        EXPECT_FALSE(zombie_ref);
        EXPECT_EQ(copies("GpZombieRagdoll"), 0);
        // The dead figure lasts 1.767 s, about 106 frames. With the frame already run this checks
        // at 103, and then at 109.
        frames(frames_for(1.767f) - 4);
        EXPECT_EQ(copies("GpZombieDead"), 1);
        frames(6);
        EXPECT_EQ(copies("GpZombieDead"), 0);
    }
}

TEST_F(GamePlayTest, AZombieDestroyedAfterTheShotLeavesNoStaleHitAndIsNotRevived) {
    open_and_settle();
    draw_weapon();
    SceneObject* zombie = named("Zombie");
    aim_at(zombie->transform().position());
    gp->OnClickFire();
    ASSERT_FALSE(zombie->active_self());
    ASSERT_TRUE(gp->hit.object == engine::ObjectRef(zombie));
    const Vec3 point = gp->hit.point;
    // Destroyed while two routines still depend on it: the shot, which ends after 0.45 s, and the
    // revival, due after 1.533 s. The two seconds run below cover both.
    engine::destroy(zombie);
    frames(1);  // gone before the shot's routine and the revival take their next steps
    // The references to the object and its collider have to empty themselves, while plain values
    // such as the point remain readable.
    EXPECT_FALSE(gp->hit.object);
    EXPECT_FALSE(gp->hit.collider);
    EXPECT_EQ(gp->hit.point, point) << "the values of the hit stay";
    frames(frames_for(2));
    EXPECT_FALSE(MyGamePlay::getZombieInfo);
    EXPECT_EQ(MyGamePlay::firingContrlr, 1);
    EXPECT_TRUE(item(0)->is_playing("Idle")) << "the shot ran to its end";
}

TEST_F(GamePlayTest, MonsterHitsActByTheWeaponsStrength) {
    const struct {
        const char* target;
        int weapon;
        bool monster_gone_at_once;
        bool slow_motion;
        // Weapon 0 does nothing to the monster, weapon 1 replaces it at once, and weapons 2 and 3
        // start the slow-motion defeat. The wall is shot with the strongest weapon to show that
        // the effects need a hit on the monster.
        float shake_speed;  // speed of the camera's shake clip after the shot (2.5 = unchanged)
    } cases[] = {{"Morvane", 0, false, false, 2.5f},
                 {"Morvane", 1, true, false, 4},
                 {"Morvane", 2, false, true, 4},
                 {"Morvane", 3, false, true, 4},
                 {"Wall", 3, false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.weapon));
        // Written before the level opens, because the level start reads the chosen weapon from the
        // store.
        store.write(keys::Weapons, c.weapon);
        open_and_settle();
        draw_weapon();
        SceneObject* monster = named("Morvane");
        // 2.5 is neither of the speeds a hit may set, 1 or 4, so an untouched clip can be told
        // apart. The -1 in `resetDist` serves the same purpose.
        camera_anim()->set_speed("CamShakeOnFire", 2.5f);
        ReturnToThePlayer::resetDist = -1;
        MyGamePlay::isFromLit = 1;
        auto* shake = camera()->get_component<engine::CameraShake>();
        shake->set_enabled(true);
        auto* cam = camera()->get_component<engine::Camera>();
        aim_at(named(c.target)->transform().position());

        gp->OnClickFire();
        const bool monster_hit = std::string(c.target) == "Morvane" && c.weapon >= 1;
        EXPECT_FLOAT_EQ(camera_anim()->speed("CamShakeOnFire"), c.shake_speed);
        EXPECT_EQ(monster->active_self(), !c.monster_gone_at_once);
        EXPECT_EQ(copies("GpLooser"), c.monster_gone_at_once ? 1 : 0);
        EXPECT_EQ(MyGamePlay::isFromLit, c.monster_gone_at_once ? 0 : 1);
        EXPECT_FLOAT_EQ(ReturnToThePlayer::resetDist, monster_hit ? 3 : -1);
        EXPECT_EQ(named("Monster Hit Sound")->get_component<engine::SoundSource>()->enabled(), monster_hit);
        EXPECT_EQ(shake->enabled(), !monster_hit);
        EXPECT_FLOAT_EQ(cam->field_of_view, monster_hit ? 60 : 50);
        EXPECT_FLOAT_EQ(engine.time().scale(), c.slow_motion ? 0.15f : 1);
        EXPECT_EQ(MyGamePlay::screenConter, c.slow_motion ? 0 : 4);
        EXPECT_EQ(MyPlayer::camBoundFromMyPlayer, c.slow_motion ? 0 : 1);
        EXPECT_EQ(Controller::camBoundFromContrlor, c.slow_motion ? 0 : 1);
        EXPECT_EQ(named("Camera Collections")->active_self(), !c.slow_motion);
        if (c.monster_gone_at_once) {
            EXPECT_LT(engine::distance(engine.find_by_name("GpLooser")->transform().position(),
                                       monster->transform().position()),
                      1e-4f);
        }
        if (!c.slow_motion) continue;

        // The defeat camera: a slow flight to the end point, looking at the head; the figure on arrival.
        const Vec3 end = named("Camera End")->transform().position();
        const float start_distance = engine::distance(camera()->transform().position(), end);
        frames(1);
        // Each frame covers a fixed share of the distance that remains: 1/60 x 0.15 x 3.2 is
        // 0.008. The steps get smaller and never quite reach the end point, so arrival is counted
        // from 9 units.
        EXPECT_NEAR(engine::distance(camera()->transform().position(), end),
                    start_distance * (1 - k_frame * 0.15f * 3.2f), 1e-3f);
        int flown = 1;
        // The limit of 3000 frames ends the loop if the figure is never placed; the checks after
        // it then fail instead of the test hanging.
        while (copies("GpLooser") == 0 && flown < 3000) {
            EXPECT_GT(engine::distance(camera()->transform().position(), end), 9);
            frames(1);
            ++flown;
        }
        EXPECT_LE(engine::distance(camera()->transform().position(), end), 9);
        // After 100 frames about 45 percent of the distance is left, so the camera has to start
        // more than some 20 units from the end point for this to hold.
        EXPECT_GT(flown, 100) << "slowed by the time scale";
        EXPECT_FALSE(monster->active_self());
        // Starts each level at 9, the distance at which the figure is placed, and is -1 once that
        // has happened. The ten frames further down check that no second figure follows.
        EXPECT_FLOAT_EQ(MyGamePlay::hitDistance, -1);
        EXPECT_LT(engine::distance(engine.find_by_name("GpLooser")->transform().position(),
                                   monster->transform().position()),
                  1e-4f);
        const Vec3 to_head =
            (named("Head")->transform().position() - camera()->transform().position()).normalized();
        // A dot product above 0.9999 means that the view is less than one degree off the head.
        EXPECT_GT(camera()->transform().forward().dot(to_head), 0.9999f);
        frames(10);
        EXPECT_EQ(copies("GpLooser"), 1) << "placed once";
        // The defeat sets both to 0, so they are put back to 1 before the next case opens its
        // level.
        MyPlayer::camBoundFromMyPlayer = 1;
        Controller::camBoundFromContrlor = 1;
    }
}

// ---- the torch's charge -----------------------------------------------------------------------------------

TEST_F(GamePlayTest, TorchDrainsInSixthsAndAnEmptyTorchOffersARecharge) {
    for (int torch : {4, 6, 7}) {
        SCOPED_TRACE(torch);
        store.write(keys::Torches, torch);
        open_and_settle();
        auto* charge = named("Torch Health")->get_component<engine::Image>();
        SceneObject* offer = named("Torch Health Button");
        // Read before the torch runs out, so that for torches 4 and 7 the part can be checked as
        // unchanged. Only torch 6 shrinks it.
        const Vec3 part_scale = named("Torch 6 Part")->transform().local_scale();
        // Five uses take 0.8335 and leave 0.1665, still without an offer. The sixth would go to
        // -0.0002, so the charge has to stop at exactly 0.
        for (int use = 1; use <= 5; ++use)
            gp->TorchConsumption(0.1667f);
        EXPECT_NEAR(charge->fill_amount(), 1 - 5 * 0.1667f, 1e-4f);
        EXPECT_FALSE(offer->active_self());
        EXPECT_TRUE(named("Torch 7 Lit")->get_component<engine::Light>()->enabled());

        gp->TorchConsumption(0.1667f);
        EXPECT_FLOAT_EQ(charge->fill_amount(), 0);
        EXPECT_TRUE(offer->active_self());
        EXPECT_EQ(named("Torch 7 Lit")->get_component<engine::Light>()->enabled(), torch != 7);
        EXPECT_EQ(named("Torch 7 Dead")->get_component<engine::Light>()->enabled(), torch == 7);
        EXPECT_EQ(named("Torch 6 Part")->transform().local_scale(),
                  torch == 6 ? Vec3(0.03267948f, 0.03267948f, 0.0365544f) : part_scale);
    }
}

TEST_F(GamePlayTest, ARechargeIsOfferedAtLevelStartOnlyBelowAFullCharge) {
    for (float start_charge : {1.0f, 0.5f}) {
        SCOPED_TRACE(start_charge);
        open_level();
        // These values go in after loading and before the first frame, because the level start
        // decides on the offer by the charge it finds.
        named("Torch Health")->get_component<engine::Image>()->set_fill_amount(start_charge);
        // The button starts in the opposite state to the one expected, so a level start that
        // leaves it alone fails in both cases.
        named("Torch Health Button")->set_active(start_charge == 1);
        frames(1);
        EXPECT_EQ(named("Torch Health Button")->active_self(), start_charge < 1);
    }
}

TEST_F(GamePlayTest, TheRechargeButtonAsksTheLevelForTheTorchReward) {
    open_and_settle();
    // Called twice so that the count below can show that only the first call is logged.
    gp->WatchVideoToGetTorchHealth();
    gp->WatchVideoToGetTorchHealth();
    int lines = 0;
    for (const std::string& l : engine::log::recent())
        if (l.find("no LevelScript") != std::string::npos && l.find("MyGamePlay") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1) << "without a LevelScript the offer is skipped, logged once";

    // Once the level has a LevelScript the same call must reach it and set `Number_ads` to 4 at
    // once, so no frame is needed before the check.
    auto* level = named("Common")->add_component<LevelScript>();
    level->Number_ads = 0;
    gp->WatchVideoToGetTorchHealth();
    EXPECT_EQ(level->Number_ads, 4);
}

// ---- broken set-ups ---------------------------------------------------------------------------------------

TEST_F(GamePlayTest, StoredItemsOutsideTheirRangesGiveTheStartingItems) {
    // A store the menu has not set up: no torch chosen, and a weapon index no weapon has.
    store.write(keys::Weapons, 9);
    // Replaces the valid torch that the constructor stored. Each index has its own range, and a
    // value outside it falls back to the first of that range: torch 4 and weapon 0.
    store.write(keys::Torches, 0);
    open_and_settle();
    EXPECT_TRUE(engine::log::contains("\"Torches\" holds 0, which is not a torch (4-7)"));
    EXPECT_TRUE(engine::log::contains("\"Weapons\" holds 9, which is not a weapon (0-3)"));
    EXPECT_EQ(MyGamePlay::torchFetched.get(), gp->weaponSelected[4].get());
    EXPECT_EQ(MyGamePlay::weaponFetched.get(), gp->weaponSelected[0].get());
    EXPECT_TRUE(gp->weaponSelected[4]->object().active_self()) << "the starting torch is in hand";
}

TEST_F(GamePlayTest, ItemIndicesPastTheModelsAreLoggedAndTheLevelStillPlays) {
    // A level whose scene holds only the first two models.
    store.write(keys::Weapons, 3);
    store.write(keys::Torches, 7);
    // Loaded directly because `open_level` gives clips to eight models and would read past the two
    // that this scene has.
    ASSERT_TRUE(engine.load_scene_now({-1, "Short Models", k_dir + "/short_models_fixture.json"}));
    gp = engine.find_object_of_type<MyGamePlay>();
    common = engine.find_object_of_type<CommonScript>();
    ASSERT_TRUE(gp && common);
    camera_anim()->add_clip({"CamShakeOnFire", 0.3f, engine::WrapMode::once, {}});
    frames(frames_for(k_holster + k_draw) + 2);
    EXPECT_TRUE(engine::log::contains("weaponSelected has no item model for index 3"));
    EXPECT_TRUE(engine::log::contains("weaponSelected has no item model for index 7"));
    EXPECT_FALSE(MyGamePlay::weaponFetched);
    EXPECT_EQ(MyGamePlay::rukoZra, 1) << "the switch completes without its models";
    EXPECT_EQ(LevelScript::isAnyTorchEnabled, 1);

    gp->OnClickWeaponSwitch(0);
    // With no models there are no clips to wait for, so the switch ends within a few frames
    // instead of 54.
    frames(3);
    EXPECT_TRUE(named("Fire Button")->active_self());
    aim_at_sky();
    gp->OnClickFire();
    EXPECT_EQ(CommonScript::bullCounter, 11);
    // Without a Fire clip only the fixed 0.2 s of the shot remain. The bullet is still spent, and
    // `firingContrlr` must come back to 1 or the player could not fire again.
    frames(frames_for(0.2f) + 1);
    EXPECT_EQ(MyGamePlay::firingContrlr, 1);
}

// A run set up without a store (tools, tests) keeps its values in memory: the level reads and counts there
// like every other component, so the coins paid by the mission show and the next level is the one asked for.
TEST_F(GamePlayTest, WithoutAStoreTheLevelSharesTheInMemoryValues) {
    // With no store set, `engine::store()` returns the one kept in memory, and the level has to
    // use that same object. The count of cleared levels is read first because earlier values may
    // still be in it.
    engine.set_store(nullptr);
    engine::ProgressStore& kept = engine::store();
    const int cleared = kept.read(keys::LevelClear);
    open_and_settle();
    kept.write(keys::Coins, 40);
    frames(1);
    EXPECT_EQ(text("Coins Text")->text, "40");
    gp->SelectScreen(2);
    EXPECT_EQ(kept.read(keys::LevelClear), cleared + 1);

    common->NextLevelScene(5);
    frames(200);
    EXPECT_EQ(kept.read(keys::MyLevel), 5);
    EXPECT_EQ(engine.scenes().active_build_index(), 5) << "the level asked for, not the menu";
    for (const char* k : {keys::Coins, keys::LevelClear, keys::Loading, keys::MyLevel})
        kept.write(k, 0);  // the in-memory values outlive the test
}

TEST_F(GamePlayTest, MissingClickSourceIsLoggedOnceAndTheScreenStillChanges) {
    open_and_settle();
    // The frame after this lets the removal take effect before a screen is selected.
    engine.destroy(gp->object().get_component<engine::SoundSource>());
    frames(1);
    gp->SelectScreen(3);
    // The second call finds no sound either but must add no second line. It still counts the level
    // clear and changes the screen.
    gp->SelectScreen(2);
    int lines = 0;
    for (const std::string& l : engine::log::recent())
        if (l.find("click sound is skipped") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(key(keys::LevelClear), 1);
    frames(1);
    EXPECT_TRUE(named("Screen 2")->active_self());
}

}  // namespace
