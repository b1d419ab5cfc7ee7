// The helicopter opening on a fixture level: every step of the 100 s chain at its time (not a frame early,
// done a frame later) with what it switches, the hand-over to play, and the per-frame aims, rotor and orbit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/render/Camera.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Widgets.h"
#include "game/cutscenes/HeliCopterScene.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/TimelineWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/cutscenes";

// The table's checks are lambdas that take a HeliTest&. Each TEST_F body belongs to a class
// derived from this one, and C++ does not let a derived class use protected members through a
// reference to its base, so the members and the base are public here.
class HeliTest : public ::testing::Test, public game_test::TimelineWorld<HeliTest> {
  public:  // the step table's checks reach the fixture
    HeliTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        SelectionDemoScript::isWeaponDemo = 0;
        FadeManager::fadeIn = FadeManager::fadeOut = 0;
        store.write(keys::Torches, 4);
        load(1.0f / 60);
    }
    ~HeliTest() override {
        // These statics drive the fade and the per-frame camera work; left set, they would carry
        // over into the next scene loaded in the same process.
        FadeManager::fadeIn = FadeManager::fadeOut = 0;
        HeliCopterScene::choperConter = HeliCopterScene::zombieLookCounter = 0;
        engine::log::set_quiet(false);
    }

    // The order matters. Clips are added before the first frame because the cutscene's start sets
    // their speeds, and mark_start() follows that frame so that step times count from the start of
    // the chain. A test may call this again to begin afresh with another frame length.
    void load(float dt) {
        dt_ = dt;
        ASSERT_TRUE(engine.load_scene_now({5, "Heli Fixture", k_dir + "/heli_fixture.json"}));
        // Looping clips keep playing however long after their start a check comes, so playing()
        // tells which clip was chosen and not whether it has run out.
        for (const char* clip : {"Chopper Flies", "Choper Searching", "Chopper InLook", "Chopper Crash"})
            anim("Chopper")->add_clip({clip, 4, engine::WrapMode::loop, {}});
        anim("Heli Cam 1")->add_clip({"HeliCamZoomInOut", 4, engine::WrapMode::loop, {}});
        anim("Sky Cam")->add_clip({"SkyCamView", 4, engine::WrapMode::loop, {}});
        anim("Morvane Attack")->add_clip({"Chopper Attack", 4, engine::WrapMode::loop, {}});
        anim("Zombies Cam")->add_clip({"ZoomingToZombies", 4, engine::WrapMode::loop, {}});
        frame();  // the cutscene's start
        mark_start();
    }
    // Reads the component's enabled flag, which is what the steps switch, and not whether anything
    // can be heard. Index 6 stands for the object "Common Sound 6".
    bool sound_on(int i) const {
        return obj(("Common Sound " + std::to_string(i)).c_str())
            ->get_component<engine::SoundSource>()
            ->enabled();
    }
    // The direction `who` faces against the one towards `at`.
    bool faces(const char* who, const char* at) const {
        const engine::Transform& w = obj(who)->transform();
        const Vec3 to = (obj(at)->transform().position() - w.position()).normalized();
        // The cosine of the angle between two unit vectors; 0.9999 allows about 0.8 degrees, with
        // pitch included.
        return w.forward().dot(to) > 0.9999f;
    }
};

using Step = game_test::Step<HeliTest>;

TEST_F(HeliTest, TheChainPlaysItsStepsOverAHundredSecondsAndHandsOverToPlay) {
    EXPECT_EQ(HeliCopterScene::choperConter, 1);
    EXPECT_EQ(HeliCopterScene::zombieLookCounter, 0);
    EXPECT_EQ(MyGamePlay::screenConter, 0) << "no panel over the cutscene";
    // All the speeds are set at the start, even for clips that play much later: "Chopper Crash"
    // gets its 0.03 here and first has to play at 56 s.
    EXPECT_FLOAT_EQ(anim("Chopper")->speed("Chopper Flies"), 0.1f);
    EXPECT_FLOAT_EQ(anim("Chopper")->speed("Choper Searching"), 0.07f);
    EXPECT_FLOAT_EQ(anim("Chopper")->speed("Chopper InLook"), 0.07f);
    EXPECT_FLOAT_EQ(anim("Chopper")->speed("Chopper Crash"), 0.03f);
    EXPECT_FLOAT_EQ(anim("Heli Cam 1")->speed("HeliCamZoomInOut"), 0.07f);
    EXPECT_FLOAT_EQ(anim("Sky Cam")->speed("SkyCamView"), 0.03f);
    EXPECT_FLOAT_EQ(anim("Morvane Attack")->speed("Chopper Attack"), 0.7f);
    // Set to a value the cutscene does not leave behind, so that finding 1 at the end proves the
    // last step wrote it.
    LevelScript::objContr = 7;

    // Each row has a time in seconds, the step's name, a condition that must turn true at that
    // time, and further checks for once it has. The condition has to be something that flips at
    // this very step. The fade serves for four rows, so it must have gone off again in between. It
    // comes three seconds ahead of each cut: 10 before 13, 28 before 31, 68 before 71, 84 before
    // 87 and 97 before 100.
    play_steps(
        0,
        {
            {10, "CallScene2", [](HeliTest& t) { return t.active("Fade"); }, nullptr},
            {13, "Scene2", [](HeliTest& t) { return t.playing("Chopper", "Choper Searching"); },
             [](HeliTest& t) {
                 EXPECT_FLOAT_EQ(t.obj("Fog Heights")->get_component<engine::HeightFog>()->intensity, 0.26f);
                 EXPECT_TRUE(t.obj("Chopper")->get_component<engine::SoundSource>()->enabled());
                 EXPECT_TRUE(t.playing("Heli Cam 1", "HeliCamZoomInOut"));
                 EXPECT_FLOAT_EQ(t.obj("Heli Cam 1")->get_component<engine::Camera>()->field_of_view, 60);
             }},
            {28, "CallScene3", [](HeliTest& t) { return t.active("Fade"); }, nullptr},
            {31, "Scene3", [](HeliTest& t) { return t.active("Heli Cam 2"); },
             [](HeliTest& t) {
                 EXPECT_FALSE(t.active("Heli Cam 1"));
                 EXPECT_TRUE(t.sound_on(1));
                 // The counter is 1 from the start, 0 from here, 2 once the sky scene begins at 71
                 // s and 0 again when play starts.
                 EXPECT_EQ(HeliCopterScene::choperConter, 0);
                 EXPECT_TRUE(t.playing("Chopper", "Chopper InLook"));
             }},
            {46, "EnableMV", [](HeliTest& t) { return t.active("Morvane Attack"); },
             [](HeliTest& t) {
                 // The clip begun at 31 s goes on, but faster: 0.07 from the start of the scene,
                 // 0.3 from here.
                 EXPECT_FLOAT_EQ(t.anim("Chopper")->speed("Chopper InLook"), 0.3f);
                 EXPECT_FALSE(t.sound_on(1));
             }},
            {54, "MV_ChpperAttack", [](HeliTest& t) { return t.sound_on(6); },
             [](HeliTest& t) { EXPECT_TRUE(t.playing("Morvane Attack", "Chopper Attack")); }},
            {56, "Scene4", [](HeliTest& t) { return t.active("Morvane Idle"); },
             [](HeliTest& t) {
                 EXPECT_FALSE(t.active("Morvane Attack"));
                 // Sound 2 is switched off again at 68 s, with the chopper's own source.
                 EXPECT_TRUE(t.sound_on(4) && t.sound_on(2));
                 EXPECT_EQ(t.obj("Cabin Light")->get_component<engine::Light>()->color,
                           (engine::Color{1, 0, 0, 1}));
                 EXPECT_TRUE(t.obj("Heli Cam 2")->get_component<engine::CameraShake>()->enabled());
                 EXPECT_TRUE(t.playing("Chopper", "Chopper Crash"));
             }},
            {68, "Scene5", [](HeliTest& t) { return !t.active("Morvane Idle"); },
             [](HeliTest& t) {
                 EXPECT_TRUE(t.active("Fade"));
                 // The overlay is fully opaque white on this frame, so its colour can be compared
                 // exactly. At 71 s the fade back has already begun, so that row asks for an alpha
                 // above 0.9 instead.
                 EXPECT_EQ(t.obj("Fade")->get_component<engine::Image>()->color(),
                           (engine::Color{1, 1, 1, 1}));
                 EXPECT_FALSE(t.obj("Chopper")->get_component<engine::SoundSource>()->enabled());
                 EXPECT_FALSE(t.sound_on(2));
             }},
            {71, "SkyScene6", [](HeliTest&) { return HeliCopterScene::choperConter == 2; },
             [](HeliTest& t) {
                 EXPECT_TRUE(t.sound_on(5));
                 // Either one still being active fails this, so both must be off.
                 EXPECT_FALSE(t.active("Heli Cam 2") || t.active("Chopper"));
                 EXPECT_TRUE(t.active("Sky Cam") && t.active("Chopper Wreck"));
                 EXPECT_GT(t.obj("Fade")->get_component<engine::Image>()->color().a, 0.9f)
                     << "fading back from black";
             }},
            {84, "CallPlayGame", [](HeliTest& t) { return !t.sound_on(5); },
             [](HeliTest& t) { EXPECT_TRUE(t.active("Fade")); }},
            {87, "ZombieComingAnimation", [](HeliTest&) { return HeliCopterScene::zombieLookCounter == 1; },
             [](HeliTest& t) {
                 EXPECT_FALSE(t.active("Sky Cam"));
                 EXPECT_TRUE(t.active("Zombies Coming"));
                 EXPECT_TRUE(t.playing("Zombies Cam", "ZoomingToZombies"));
             }},
            {97, "FadeInOutToPlayGame", [](HeliTest& t) { return t.active("Fade"); }, nullptr},
            {100, "PlayGame", [](HeliTest&) { return MyGamePlay::screenConter == 1; },
             [](HeliTest& t) {
                 // The hand-over has two halves: what play needs is switched on, and what the
                 // cutscene used is switched off or reset. A new object that the cutscene hides
                 // needs a check here as well.
                 EXPECT_TRUE(t.obj("Stick")->get_component<engine::Image>()->enabled());
                 EXPECT_TRUE(t.active("Fog 1") && t.active("Fog 2") && t.active("Rain") &&
                             t.active("Enemies"));
                 EXPECT_TRUE(t.active("Ambience Sounds"));
                 EXPECT_FALSE(t.active("Zombies Coming"));
                 EXPECT_EQ(HeliCopterScene::choperConter, 0);
                 // With both counters at 0, neither the sky orbit, which runs at 2, nor the aim at
                 // the zombies, which runs at 1, carries on into play.
                 EXPECT_EQ(HeliCopterScene::zombieLookCounter, 0);
                 EXPECT_EQ(LevelScript::objContr, 1);
                 SceneObject* cam = t.obj("Main Camera");
                 EXPECT_TRUE(cam->get_component<engine::Camera>()->enabled());
                 EXPECT_TRUE(cam->get_component<engine::AudioListener>()->enabled());
                 EXPECT_TRUE(t.obj("Task 1")->get_component<engine::Text>()->enabled());
                 EXPECT_FLOAT_EQ(t.obj("Common Sound 0")->get_component<engine::SoundSource>()->volume(), 1);
             }},
        });
    // Thirty seconds beyond the last step, so a step that ran late or a second time and changed
    // the panel would show.
    run_to(130);
    EXPECT_EQ(MyGamePlay::screenConter, 1) << "the cutscene is over; play goes on";
}

TEST_F(HeliTest, RotorAndSkyOrbitMoveByTheFrameWhateverItsLength) {
    // Both lengths must give the same result, because these movements are a fixed amount per frame
    // and are not scaled by time. Scaling by dt would double them at 1/30.
    for (const float dt : {1.0f / 60, 1.0f / 30}) {
        SCOPED_TRACE(dt);
        load(dt);
        SceneObject* rotor = obj("Rotor");
        const engine::Quat before = rotor->transform().rotation();
        for (int i = 0; i < 5; ++i)
            engine.step_frame(dt);
        // Five frames of 30 degrees make 150. Multiplying on the right turns the rotor about its
        // own axis, whatever way the chopper is facing.
        const engine::Quat turned = before * engine::Quat::euler({0, 150, 0});
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between them, so a single missed frame gives cos
        // 15 = 0.966 and fails.
        EXPECT_GT(std::abs(rotor->transform().rotation().dot(turned)), 0.9999f) << "30 degrees a frame";
        EXPECT_TRUE(faces("Heli Cam 1", "Chopper"));
        EXPECT_TRUE(faces("Sky Cam", "Chopper Wreck"));

        // Jumps straight to the orbit, without playing the 71 s that lead up to it.
        HeliCopterScene::choperConter = 2;
        SceneObject* sky = obj("Sky Cam");
        float travelled = 0;
        for (int i = 0; i < 10; ++i) {
            const Vec3 from = sky->transform().position();
            engine.step_frame(dt);
            // Summed frame by frame, because the path curves and the straight line from start to
            // end would come out shorter: 10 frames of 0.13 are 1.3.
            travelled += engine::distance(from, sky->transform().position());
        }
        EXPECT_NEAR(travelled, 1.3f, 1e-3f) << "0.13 a frame";
        HeliCopterScene::zombieLookCounter = 1;
        // One frame is enough, as the aim is renewed in each update while the counter is 1.
        engine.step_frame(dt);
        EXPECT_TRUE(faces("Zombies Cam", "Zombie Look Point"));
    }
}

TEST_F(HeliTest, AnEmptyFogListIsSkippedWithALogLine) {
    // Emptied after loading, which fills the list from the scene, and well before Scene2 uses it
    // at 13 s.
    obj("Helicopter Scene")->get_component<HeliCopterScene>()->fogHeightsL5_Only.clear();
    run_to(14);
    EXPECT_TRUE(playing("Chopper", "Choper Searching")) << "the rest of the step runs";
    EXPECT_TRUE(engine::log::contains("fogHeightsL5_Only has no entry 0 (0 entries)"));
}

}  // namespace
