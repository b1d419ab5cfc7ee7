// The level's common services on a small level: the bite duel won and lost (with the duel copy's clips),
// taps carried over, the another-attempt restore, respawn waves and completion, fades and level start.
// Frames are an eighth of a second, so every wait of the duel ends on a frame boundary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneData.h"
#include "engine/effects/CameraShake.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/randommove.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// An eighth of a second is exact in binary, so added frames carry no rounding error: 2.75 s is 22
// frames and 4 s is 32. That is why the tests can check `- k_dt`, one frame before an event, and
// then the event's own time.
constexpr float k_dt = 0.125f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/level";

// Static fields outlive the scene and the engine, so they are reset both before and after each
// test. CommonScript's own counters are not in this list because its level start resets them,
// which the first test checks.
void reset_class_fields() {
    SelectionDemoScript::isWeaponDemo = 0;
    AnimalsTurn::mvClonCntrolr = 0;
    AnimalsTurn::isBombPlanting = 0;
    MyGamePlay::screenConter = 0;
    MyGamePlay::counDownCntroler = 0;
    MyGamePlay::loadingContrler = 0;
    FadeManager::fadeIn = 0;
    FadeManager::fadeOut = 0;
    randommove::randScrptControlr = 1;
}

// Counts lines, not occurrences: a line that holds the text twice adds one. The result covers what
// the log has kept since the history was last cleared.
int count_log_lines(const std::string& text) {
    int n = 0;
    for (const std::string& line : engine::log::recent())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

class CommonScriptTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    // The order matters: the render types have to be registered and the class fields reset before
    // the scene is created. The fixed seed makes random choices repeat from run to run.
    // `load_templates` returns its problems, so an empty result means success.
    CommonScriptTest() {
        engine::register_render_types();  // the fixture's main camera has a Camera
        engine::log::set_quiet(true);
        engine::log::clear_history();
        reset_class_fields();
        engine::random::seed(11);
        EXPECT_TRUE(library.load_templates(k_dir + "/templates").empty());
        load();
        // Past the level's own opening fade (LevelScript fades in at its start; the image goes off 3 s
        // later).
        run_for(4);
    }
    ~CommonScriptTest() override {
        reset_class_fields();
        engine::log::set_quiet(false);
    }

    // An ASSERT returns from the function it stands in, which a constructor does not allow, so the
    // loading is kept in this void helper. A failure leaves only `load()` and not the test, and
    // the pointers after it then keep their old values. Calling it again replaces the scene and
    // points the members at the new objects.
    void load() {
        ASSERT_TRUE(engine.load_scene_now({-1, "Common Fixture", k_dir + "/common_fixture.json"}));
        common = engine.find_object_of_type<CommonScript>();
        ASSERT_TRUE(common);
        stab = engine.find_by_name_any("Stab Button");
        stab_text = engine.find_by_name_any("Stab Text");
        enemies = engine.find_by_name_any("Enemies");
        cams = engine.find_by_name_any("Camera Collection");
        camera = engine.find_by_name_any("Main Camera");
        fade = engine.find_by_name_any("Fade Image");
        duel_sound = engine.find_by_name_any("Duel Sound")->get_component<engine::SoundSource>();
        failed_sound = engine.find_by_name_any("Failed Sound")->get_component<engine::SoundSource>();
    }

    void frames(int n) { GameTestWorld::frames(n, k_dt); }
    void run_for(double seconds) { run_until(engine.time().time() + seconds); }
    // Steps frames until game time reaches `t` (frames are exact binary fractions, so this lands on `t`).
    void run_until(double t) {
        // Steps nothing when `t` has already passed, so a test has to list its times in rising
        // order.
        while (engine.time().time() < t - 1e-6)
            engine.step_frame(k_dt);
    }
    double now() const { return engine.time().time(); }

    // The frame after the tap lets the game react before the caller looks, and it runs even when
    // the tap is refused. Six taps therefore take 0.75 s, well inside the four seconds allowed.
    // The reason for a refusal goes to stderr because the engine's log is quiet here.
    bool tap_stab() {
        std::string why;
        const bool ok = services.input().tap(*stab, why);
        if (!ok) std::fprintf(stderr, "tap refused: %s\n", why.c_str());
        frames(1);
        return ok;
    }
    engine::Camera* camera_component() const { return camera->get_component<engine::Camera>(); }
    static engine::AnimationPlayer* anim(SceneObject* o) {
        return o->get_component<engine::AnimationPlayer>();
    }
    // Looks below the given copy only, so a bite copy and a knife copy alive in turn cannot be
    // mixed up. The child has to exist, as the result of `find` is used without a check.
    static engine::AnimationPlayer* child_anim(SceneObject* o, const char* name) {
        return anim(&o->transform().find(name)->object());
    }
    // A destroyed object can still be listed for a while, so those already marked are left out of
    // the count.
    int count_named(const std::string& name) const {
        int n = 0;
        for (SceneObject* o : engine.objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }
    // Loses a duel: started now, no taps, the mission-failed screen 11 s later.
    void lose_a_duel() {
        // The time is taken before the call because the duel's waits of 4, 8 and 11 s all count
        // from its start.
        const double t0 = now();
        common->CallZombieBiteAction();
        run_until(t0 + 11);
        ASSERT_EQ(MyGamePlay::screenConter, 5);
    }

    // Plain pointers into the current scene, replaced by `load()`. Objects that a test expects to
    // see destroyed are held in an ObjectRef instead, which turns false when its object goes.
    CommonScript* common = nullptr;
    SceneObject* stab = nullptr;
    SceneObject* stab_text = nullptr;
    SceneObject* enemies = nullptr;
    SceneObject* cams = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* fade = nullptr;
    engine::SoundSource* duel_sound = nullptr;
    engine::SoundSource* failed_sound = nullptr;
};

TEST_F(CommonScriptTest, LevelStartFindsItsReferencesAtCreationAndResetsTheCounters) {
    // Values as an interrupted level could leave them, each different from its start value, so the
    // checks below fail for a field that the level start does not reset.
    CommonScript::tabTabCounter = 4;
    CommonScript::inerCheck = 0;
    CommonScript::isPlayerAttack = 1;
    CommonScript::bullCounter = 200;
    CommonScript::zomRespawnCounter = 2;
    engine::set_time_scale(0.15f);
    load();
    // Before any start step: the other components' level starts may fade at once.
    EXPECT_TRUE(common->fdManager);
    EXPECT_TRUE(common->mygps);

    // The references above were there without a frame having run. The counters are checked only
    // now, because the first frame runs the start step that resets them.
    frames(1);
    EXPECT_EQ(engine.time().scale(), 1);
    EXPECT_EQ(CommonScript::mainPlayer.get(), engine.find_by_name("Player"));
    EXPECT_EQ(CommonScript::mainCam.get(), camera);
    EXPECT_EQ(CommonScript::tabTabCounter, 0);
    EXPECT_EQ(CommonScript::inerCheck, 1);
    EXPECT_EQ(CommonScript::isPlayerAttack, 0);
    EXPECT_EQ(CommonScript::bullCounter, 12);
    EXPECT_EQ(CommonScript::zomRespawnCounter, 0);

    EXPECT_EQ(CommonScript::enemy.size(), 2u) << "the grouped zombie and the straggler";
    // Switching a listed zombie off and stepping one frame shows that the list follows the scene
    // during play and is not fixed at level start.
    engine.find_by_name("Straggler")->set_active(false);
    frames(1);
    ASSERT_EQ(CommonScript::enemy.size(), 1u) << "inactive zombies are not listed";
    EXPECT_EQ(CommonScript::enemy[0].get(), engine.find_by_name("Zombie 1"));
}

TEST_F(CommonScriptTest, SixTapsWithinFourSecondsWinTheDuel) {
    SceneObject* task = engine.find_by_name_any("Task 1");
    task->get_component<engine::Text>()->set_enabled(false);  // as a biting chaser hides the descriptions
    // The count belongs to the component and is compared as a difference, so the test does not
    // depend on its starting value.
    const int removals = common->lvl8ZombieLenght;
    const double t0 = now();
    common->CallZombieBiteAction();

    EXPECT_TRUE(stab->active_self());
    EXPECT_TRUE(stab_text->active_self());
    EXPECT_FALSE(enemies->active_self());
    EXPECT_FALSE(cams->active_self());
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_FALSE(camera_component()->enabled());
    EXPECT_FLOAT_EQ(duel_sound->volume(), 0.1f);
    // Held as an ObjectRef so that the test can see this copy destroyed when the knife copy
    // replaces it.
    const engine::ObjectRef bite = common->getInfoZombieBiteAttck;
    ASSERT_TRUE(bite);
    EXPECT_EQ(bite->transform().position(), camera->transform().position());
    // A quaternion and its negative stand for the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_LT(1 - std::abs(bite->transform().rotation().dot(camera->transform().rotation())), 1e-5f);

    // The copy reads `isPlayerAttack` in its first frame, picks its clips by it and sets it to -1.
    frames(1);
    EXPECT_EQ(CommonScript::isPlayerAttack, -1) << "the duel copy consumed the choice";
    EXPECT_TRUE(anim(bite.get())->is_playing("Zombie Bite Attack"));
    engine::AnimationPlayer* biter = child_anim(bite.get(), "Biting Zombie");
    EXPECT_TRUE(biter->is_playing("Zombie Bite Start"));
    EXPECT_FLOAT_EQ(biter->speed("Zombie Bite Start"), 0.75f);

    // The first five taps only count up. The sixth wins at once: it hides the button, puts the
    // counter back to 0 and sets `inerCheck` to 0, which the routine's later check reads as a win.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(tap_stab()) << "tap " << i;
        EXPECT_EQ(CommonScript::tabTabCounter, i);
    }
    ASSERT_TRUE(tap_stab());
    const double won_at = now();
    EXPECT_FALSE(stab->active_self());
    EXPECT_FALSE(stab_text->active_self());
    EXPECT_EQ(CommonScript::tabTabCounter, 0);
    EXPECT_EQ(CommonScript::inerCheck, 0);
    EXPECT_FALSE(bite) << "the bite copy gives way to the knife copy";
    // The same field now names a different object, the knife copy, so a second reference is needed
    // to follow that one to its end.
    const engine::ObjectRef knife = common->getInfoZombieBiteAttck;
    ASSERT_TRUE(knife);
    EXPECT_TRUE(anim(knife.get())->is_playing("Player Knife Attack"));
    EXPECT_TRUE(child_anim(knife.get(), "Stabbed Zombie")->is_playing("Zombie Got Knife Attack"));

    // One frame before the knife scene's 2.75 s are over, play must still be stopped. The next
    // step to the full time brings back the play screen, the enemies, the cameras and the sound
    // together.
    run_until(won_at + 2.75 - k_dt);
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_FALSE(enemies->active_self());
    run_until(won_at + 2.75);
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    EXPECT_TRUE(enemies->active_self());
    EXPECT_TRUE(cams->active_self());
    EXPECT_TRUE(camera_component()->enabled());
    EXPECT_FLOAT_EQ(duel_sound->volume(), 1);
    EXPECT_TRUE(task->get_component<engine::Text>()->enabled()) << "descriptions shown again";
    EXPECT_FALSE(knife) << "the knife copy is gone";
    EXPECT_EQ(common->lvl8ZombieLenght, removals + 1) << "one removal counted";
    EXPECT_EQ(CommonScript::zomRespawnCounter, 1);

    // The routine's check at 8 s finds the win and ends without a fade or a failed screen.
    run_until(t0 + 12);
    // At 12 s both the check at 8 s and the failed screen due at 11 s would have happened.
    // `inerCheck` is back at 1, ready for another duel.
    EXPECT_EQ(CommonScript::inerCheck, 1);
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 0);
    EXPECT_FALSE(fade->active_self());
    EXPECT_FALSE(failed_sound->enabled());
}

TEST_F(CommonScriptTest, FiveTapsLoseAndCountTowardTheNextDuel) {
    SceneObject* straggler = engine.find_by_name("Straggler");
    const double t0 = now();
    common->CallZombieBiteAction();
    // Five taps take 0.625 s and leave the counter one short of a win, so the duel has to run
    // through all its waits: tapping ends at 4 s, the fade starts at 8 s and the failed screen
    // comes at 11 s.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(tap_stab());
    EXPECT_EQ(CommonScript::tabTabCounter, 5);

    run_until(t0 + 4 - k_dt);
    EXPECT_TRUE(stab->active_self());
    run_until(t0 + 4);
    EXPECT_FALSE(stab->active_self()) << "the tapping time is over";
    EXPECT_FALSE(stab_text->active_self());

    run_until(t0 + 8 - k_dt);
    EXPECT_FALSE(fade->active_self());
    run_until(t0 + 8);
    EXPECT_TRUE(fade->active_self()) << "no win: fade to black";

    run_until(t0 + 11 - k_dt);
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 0);
    run_until(t0 + 11);
    EXPECT_EQ(MyGamePlay::screenConter, 5);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 1);
    EXPECT_TRUE(failed_sound->enabled());
    EXPECT_FALSE(straggler->active_self()) << "every listed zombie is put away";
    EXPECT_EQ(CommonScript::inerCheck, 1);
    EXPECT_TRUE(common->getInfoZombieBiteAttck) << "the lost duel's copy stays until another attempt";
    // Reading the value at the moment of the failed screen and again a frame later shows that
    // `counDownCntroler` at 1 makes the time run down.
    const float count_from = MyGamePlay::countDown;
    frames(1);
    EXPECT_LT(MyGamePlay::countDown, count_from) << "the countdown runs";

    // The five taps carry over: the first tap of the next duel wins it.
    common->CallZombieBiteAction();
    // The new copy needs a frame to start before the tap. A lost duel leaves `tabTabCounter` at 5,
    // so this single tap makes six.
    frames(1);
    ASSERT_TRUE(tap_stab());
    EXPECT_EQ(CommonScript::tabTabCounter, 0);
    EXPECT_EQ(CommonScript::inerCheck, 0);
    EXPECT_TRUE(anim(common->getInfoZombieBiteAttck.get())->is_playing("Player Knife Attack"));
}

TEST_F(CommonScriptTest, DuelCopyPlaysByTheChoiceAndConsumesIt) {
    const struct {
        int choice;
        const char* own;     // the whole duel view
        const char* biter;   // zombieIsAttacking
        const char* victim;  // zombieIsAttacked
    } cases[] = {
        {0, "Zombie Bite Attack", "Zombie Bite Start", ""},
        {1, "Player Knife Attack", "", "Zombie Got Knife Attack"},
        {-1, "", "", ""},
    };
    // Copies are made straight from the template, without a duel, so that only the choice decides
    // the clips. It has to be set before the copy is made, and since each copy consumes it, each
    // round sets it anew. A choice of -1 leaves all three players without a clip.
    for (const auto& c : cases) {
        CommonScript::isPlayerAttack = c.choice;
        SceneObject* copy = engine.instantiate(common->zombieBiteAttck, {}, {});
        ASSERT_TRUE(copy);
        frames(1);
        EXPECT_EQ(CommonScript::isPlayerAttack, -1) << c.choice;
        EXPECT_EQ(anim(copy)->playing_clip(), c.own) << c.choice;
        EXPECT_EQ(child_anim(copy, "Biting Zombie")->playing_clip(), c.biter) << c.choice;
        EXPECT_EQ(child_anim(copy, "Stabbed Zombie")->playing_clip(), c.victim) << c.choice;
        engine.destroy(copy);
    }
}

TEST_F(CommonScriptTest, AnotherAttemptRestoresEverythingThreeSecondsLater) {
    // A zombie that respawned stands outside the enemies' parent: the lost duel switches it off itself.
    const engine::ObjectRef respawned = engine.instantiate(common->zombieRespawn, {20, 0, 20}, {});
    ASSERT_TRUE(respawned);
    lose_a_duel();
    ASSERT_FALSE(respawned->active_self()) << "the lost duel takes every zombie out of play";
    SceneObject* mv = engine.find_by_name_any("Morvane");
    SceneObject* clone = engine.find_by_name_any("Morvane Clone");
    SceneObject* player = engine.find_by_name_any("Player");
    auto* shake = camera->get_component<engine::CameraShake>();
    // The shake and the clone counter are set to the state that the restore has to undo. With
    // `mvClonCntrolr` at 1 the clone is expected to be put away, while the next test leaves it at
    // 0 and expects the clone to stay.
    shake->set_enabled(true);
    AnimalsTurn::mvClonCntrolr = 1;
    const engine::ObjectRef duel_copy = common->getInfoZombieBiteAttck;
    // Left at 1 by the lost duel, it would keep the countdown running during the three seconds of
    // waiting.
    MyGamePlay::counDownCntroler = 0;  // as the reward does

    const double t0 = now();
    common->GetOneMoreAttempt();
    EXPECT_EQ(MyGamePlay::screenConter, 1) << "the play screen at once";

    // Only the screen changes at once. One frame before the three seconds are over, the enemies,
    // the monster and the failed sound must still be as the lost duel left them.
    run_until(t0 + 3 - k_dt);
    EXPECT_FALSE(enemies->active_self());
    EXPECT_FALSE(mv->active_self());
    EXPECT_TRUE(failed_sound->enabled());

    run_until(t0 + 3);
    EXPECT_FALSE(failed_sound->enabled());
    EXPECT_TRUE(mv->active_self());
    EXPECT_TRUE(mv->get_component<randommove>()->enabled());
    EXPECT_TRUE(camera->active_self());
    EXPECT_TRUE(camera_component()->enabled());
    EXPECT_FALSE(shake->enabled());
    for (const char* name : {"Monster Sound 0", "Monster Chase", "Monster Walk"})
        EXPECT_TRUE(engine.find_by_name_any(name)->get_component<engine::SoundSource>()->enabled()) << name;
    EXPECT_TRUE(fade->active_self());
    EXPECT_EQ(FadeManager::fadeOut, 1) << "fading back from black";
    EXPECT_EQ(randommove::randScrptControlr, 1);
    EXPECT_FALSE(engine.find_by_name_any("Restore Sound")->get_component<engine::SoundSource>()->enabled());
    EXPECT_NEAR(mv->transform().position().x, -20, 0.05f);
    EXPECT_NEAR(mv->transform().position().z, -20, 0.05f);
    EXPECT_NEAR(player->transform().position().x, 3, 1e-4f);
    EXPECT_NEAR(player->transform().position().z, -3, 1e-4f);
    EXPECT_FALSE(clone->active_self());
    EXPECT_FLOAT_EQ(engine.find_by_name_any("Health Bar")->get_component<engine::Image>()->fill_amount(), 1);
    EXPECT_TRUE(enemies->active_self());
    EXPECT_TRUE(respawned->active_self()) << "back in play, not only the enemies' parent";
    // The copy is switched off and not destroyed, so the reference still holds while the object is
    // inactive.
    ASSERT_TRUE(duel_copy);
    EXPECT_FALSE(duel_copy->active_self());

    // Three more seconds with the physics running show that the player does not slide or fall away
    // from the restored place.
    run_for(3);
    EXPECT_FALSE(fade->active_self()) << "the fade image goes off 3 s after the fade back";
    EXPECT_NEAR(player->transform().position().x, 3, 0.01f) << "the body stays where it was put";
}

TEST_F(CommonScriptTest, AnotherAttemptWithoutADuelCopyOrClone) {
    AnimalsTurn::mvClonCntrolr = 0;
    // No duel was played, so `getInfoZombieBiteAttck` names no copy and the restore has to get
    // through without one. The enemies are switched off by hand to make their return visible.
    enemies->set_active(false);
    common->GetOneMoreAttempt();
    run_for(3);
    EXPECT_TRUE(enemies->active_self());
    EXPECT_TRUE(engine.find_by_name_any("Morvane Clone")->active_self()) << "no eating copy was made";
}

TEST_F(CommonScriptTest, RespawnWavesOfTwoAndTheTwelfthRemovalCompletesTheLevel) {
    // The expected numbers below rest on these starting values, so a changed fixture stops the
    // test here.
    ASSERT_EQ(common->whenToRespnZom, 3);
    ASSERT_EQ(common->lvl8ZombieLenght, 0);
    ASSERT_EQ(LevelScript::objContr, 1);
    const Vec3 points[] = {{10, 0, 0}, {-10, 0, 0}};
    // Each third removal resets the counter and places a wave of two. After removal 7 the counter
    // is 1, four zombies have been placed and two lines logged. Removal 12 places the fourth wave
    // and also moves `objContr` on to 2. No frame runs in the loop, so all of this has to happen
    // inside the call.
    for (int i = 1; i <= 12; ++i) {
        common->RespawnZombie();
        EXPECT_EQ(CommonScript::zomRespawnCounter, i % 3) << "removal " << i;
        EXPECT_EQ(count_named("Respawned Zombie"), 2 * (i / 3)) << "removal " << i;
        EXPECT_EQ(count_log_lines("Zombie Clone Instantiated"), i / 3) << "removal " << i;
        EXPECT_EQ(LevelScript::objContr, i == 12 ? 2 : 1) << "Call_TaskComplete at removal " << i;
    }
    for (SceneObject* o : engine.objects()) {
        if (o->name() != "Respawned Zombie") continue;
        // No frame has run since the zombies were placed, so their positions can be compared
        // exactly with the respawn points.
        const Vec3 p = o->transform().position();
        EXPECT_TRUE(p == points[0] || p == points[1]) << p.x << " " << p.z;
        EXPECT_EQ(o->tag(), "Zombie");
    }

    // Completed as every last task is: the fade to black, then one payment and one level clear.
    const double t0 = now();
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_EQ(store.read(keys::Coins), 0);
    run_until(t0 + 3);
    EXPECT_EQ(store.read(keys::Coins), 100);
    EXPECT_EQ(MyGamePlay::screenConter, 2) << "the level-clear screen";
    EXPECT_EQ(store.read(keys::LevelClear), 1);

    // Zombies removed after that (a burning one, a companion's kill) complete nothing again.
    common->RespawnZombie();
    common->RespawnZombie();
    run_until(t0 + 10);
    EXPECT_EQ(common->lvl8ZombieLenght, 14);
    EXPECT_EQ(LevelScript::objContr, 2);
    EXPECT_EQ(store.read(keys::Coins), 100);
    EXPECT_EQ(store.read(keys::LevelClear), 1);
    EXPECT_EQ(MyGamePlay::screenConter, 2);
}

TEST_F(CommonScriptTest, AWaveWithNowhereToPlaceZombiesIsSkippedWithALogLine) {
    const struct {
        const char* name;
        std::vector<engine::ObjectRef> points;
        const char* line;
    } cases[] = {
        {"no points", {}, "zombieRespawnPoints is empty"},
        {"an empty point", {engine::ObjectRef()}, "respawn point 0 is empty"},
    };
    // A wave size of 1 makes a single removal call for a wave. The counter must return to 0 even
    // though nothing is placed. The history is cleared for each case so that the line of the first
    // cannot satisfy the second.
    for (const auto& c : cases) {
        engine::log::clear_history();
        common->zombieRespawnPoints = c.points;
        common->whenToRespnZom = 1;
        common->RespawnZombie();
        frames(1);
        EXPECT_EQ(CommonScript::zomRespawnCounter, 0) << c.name;
        EXPECT_EQ(count_named("Respawned Zombie"), 0) << c.name;
        EXPECT_TRUE(engine::log::contains(c.line)) << c.name;
        EXPECT_FALSE(engine::log::contains("Zombie Clone Instantiated")) << c.name;
    }
}

TEST_F(CommonScriptTest, FadeInOutFadesBackAfterThreeSecondsAndHidesTheImageThreeLater) {
    ASSERT_FALSE(fade->active_self());
    const double t0 = now();
    // `fadeIn` and `fadeOut` are requests: set to 1 here and taken back to 0 by the fader. The
    // image itself has to be active from the start and stay so through both halves, 3 s to black
    // and 3 s back.
    common->FadeInOut();
    EXPECT_TRUE(fade->active_self());
    EXPECT_EQ(FadeManager::fadeIn, 1);
    frames(1);
    EXPECT_EQ(FadeManager::fadeIn, 0) << "the fader took the request";

    run_until(t0 + 3 - k_dt);
    EXPECT_EQ(FadeManager::fadeOut, 0);
    run_until(t0 + 3);
    EXPECT_EQ(FadeManager::fadeOut, 1);
    run_until(t0 + 6 - k_dt);
    EXPECT_TRUE(fade->active_self());
    run_until(t0 + 6);
    EXPECT_FALSE(fade->active_self());
}

TEST_F(CommonScriptTest, ScreensAndTheNextLevel) {
    common->CommonLevelComplete();
    EXPECT_EQ(MyGamePlay::screenConter, 2);
    common->CommonPlay();
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    // Only the request is checked: screen 7 is the loading screen, `onNextLvlConter` holds the
    // level asked for and `loadingContrler` starts the bar. No frame runs, so nothing is loaded
    // here.
    common->NextLevelScene(5);
    EXPECT_EQ(MyGamePlay::screenConter, 7);
    EXPECT_EQ(MyGamePlay::onNextLvlConter, 5);
    EXPECT_EQ(MyGamePlay::loadingContrler, 1);
    EXPECT_EQ(MyGamePlay::lvlLoadCntrolr, 2);
}

}  // namespace
