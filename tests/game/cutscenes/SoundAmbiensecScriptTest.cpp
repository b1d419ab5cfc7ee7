// The ambience timetable on a fixture of five looping sources: which source sounds when, over two turns of
// the 155 s cycle, at two frame rates, slowed by the time scale, and going on silently once silenced.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/cutscenes/SoundAmbiensecScript.h"
#include "tests/game/GameTestWorld.h"

namespace {

const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/cutscenes";

class AmbienceTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    // The history is cleared before the scene loads, so a later check of the log sees only lines
    // written since this point.
    AmbienceTest() {
        engine::log::set_quiet(true);
        engine::log::clear_history();
        EXPECT_TRUE(engine.load_scene_now({-1, "Ambience Fixture", k_dir + "/ambience_fixture.json"}));
        for (int i = 0; i < 5; ++i)
            sources[i] = engine.find_by_name_any("Ambience " + std::to_string(i))
                             ->get_component<engine::SoundSource>();
    }
    ~AmbienceTest() override { engine::log::set_quiet(false); }

    // `t` is absolute engine time, so callers add their own start. The small tolerance keeps
    // accumulated rounding from costing an extra frame, and a time already reached steps nothing.
    void run_to(double t, float dt) {
        while (engine.time().time() < t - 1e-6)
            engine.step_frame(dt);
    }
    // The sources switched on, as a string of their indices ("04": 0 and 4).
    std::string sounding() const {
        std::string on;
        for (int i = 0; i < 5; ++i)
            if (sources[i]->enabled()) on += static_cast<char>('0' + i);
        return on;
    }

    // These point into the loaded scene, so a test that loads the scene again has to fetch them
    // again.
    engine::SoundSource* sources[5] = {};
};

// Times from the scene's start: each step a second after it is due, and a second before the next.
struct Moment {
    double time;
    const char* on;
};
// The switches fall at 15, 55, 88, 113 and 130 s, then 155 s later at 170, 210, 243, 268, 285 and
// 325 s. Source 4 is expected to stay on from 130 s, so the second turn pairs it with each of the
// others: "04", "14", "24", "34", then "4" alone.
constexpr Moment k_timetable[] = {
    {14, ""},    {16, "0"},   {54, "0"},   {56, "1"},   {87, "1"},  {89, "2"},
    {112, "2"},  {114, "3"},  {129, "3"},  {131, "4"},  {169, "4"}, {171, "04"},
    {209, "04"}, {211, "14"}, {244, "24"}, {269, "34"}, {286, "4"}, {326, "04"},
};

TEST_F(AmbienceTest, SourcesTakeTurnsAndTheCycleRepeatsEvery155Seconds) {
    for (const float dt : {1.0f / 60, 1.0f / 30}) {
        SCOPED_TRACE(dt);
        EXPECT_TRUE(engine.load_scene_now({-1, "Ambience Fixture", k_dir + "/ambience_fixture.json"}));
        for (int i = 0; i < 5; ++i)
            sources[i] = engine.find_by_name_any("Ambience " + std::to_string(i))
                             ->get_component<engine::SoundSource>();
        // Engine time may not be zero after a reload, so the timetable is measured from here.
        const double start = engine.time().time();
        for (const Moment& m : k_timetable) {
            run_to(start + m.time, dt);
            EXPECT_EQ(sounding(), m.on) << "at " << m.time << " s";
        }
        EXPECT_TRUE(sources[0]->is_playing()) << "a source switched on plays";
    }
}

// At half speed the first switch, due at 15 s, comes after 30 real seconds: 29 s give 14.5 s of
// game time, and two more give 15.5 s.
TEST_F(AmbienceTest, TheCycleRunsInGameTime) {
    engine::set_time_scale(0.5f);
    for (int i = 0; i < 29 * 60; ++i)
        engine.step_frame(1.0f / 60);
    EXPECT_EQ(sounding(), "") << "29 s of real time are 14.5 s of game time";
    for (int i = 0; i < 2 * 60; ++i)
        engine.step_frame(1.0f / 60);
    EXPECT_EQ(sounding(), "0");
}

// The script switches sources by enabling them, so a volume of 0 set from outside has to survive
// the step at 55 s.
TEST_F(AmbienceTest, SilencedSourcesAreStillSwitched) {
    run_to(20, 1.0f / 60);
    for (engine::SoundSource* s : sources)
        s->set_volume(0);
    run_to(56, 1.0f / 60);
    EXPECT_EQ(sounding(), "1");
    EXPECT_EQ(sources[1]->volume(), 0);
}

// The step at 55 s still finds entry 1 of the two. The steps at 88 s and 130 s ask for entries 2
// and 4, which the list does not have, and each has to leave a log line.
TEST_F(AmbienceTest, AShortListSwitchesWhatItHasAndSaysWhatIsMissing) {
    engine.find_by_name_any("Ambience")->set_active(false);
    engine.find_by_name_any("Short Ambience")->set_active(true);
    run_to(60, 0.25f);
    EXPECT_TRUE(engine.find_by_name_any("Short 1")->get_component<engine::SoundSource>()->enabled());
    run_to(200, 0.25f);
    EXPECT_TRUE(engine::log::contains("ambienceSounds has no entry 2 (2 entries)"));
    EXPECT_TRUE(engine::log::contains("ambienceSounds has no entry 4 (2 entries)"));
}

}  // namespace
