// AnimationPlayer driven by the AnimationService through the frame loop: playing, wrap modes, speed,
// cross-fades, float-field tracks, unknown names and bad targets, time scale and enabling.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/AnimationService.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Stands in for a light: a float field a track can drive, and an int one it cannot.
class AnimTestLight : public Component {
  public:
    float intensity = 0;
    int mode = 0;
    static void reflect(TypeBuilder<AnimTestLight>& t) {
        // Tracks look fields up by these registered names, so both must be listed: `mode` has to
        // be found and then turned down for its type.
        t.field("intensity", &AnimTestLight::intensity).field("mode", &AnimTestLight::mode);
    }
};

constexpr float k_frame = 1.0f / 60;

// Degrees between two rotations, computed from the imaginary part so that small angles stay exact.
float angle_between(Quat a, Quat b) {
    // Multiplying by the conjugate cancels a, leaving just the turn that separates the two
    // rotations.
    const Quat d = a.conjugate() * b;
    // atan2 yields half the angle, hence the doubling. The absolute value picks the shorter way
    // round when the two quaternions have opposite signs.
    return 2 * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w)) * k_rad_to_deg;
}

// x goes from 0 to 1 over one second: the object's x is the clip's progress.
AnimationClip ramp(std::string name = "ramp", WrapMode wrap = WrapMode::once) {
    // An empty path means the player's own object. With these keys x is 0.25 after a quarter of a
    // second at normal speed.
    return {std::move(name), 1, wrap, {AnimationTrack::position("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}})}};
}
AnimationClip hold_x(std::string name, float x) {
    // A single key holds its value at any time, and looping keeps the clip from ending by itself.
    return {std::move(name), 1, WrapMode::loop, {AnimationTrack::position("", {{0, {x, 0, 0}}})}};
}

// Each test gets an engine with the animation service in its frame loop. Players are made by
// make_player or code_player, time moves only through run() or step_frame, and results are read
// from the transform, the driven field or the log.
class AnimationPlayerTest : public CoreTest {
  protected:
    AnimationPlayerTest() {
        register_anim_types();
        // A static initialiser runs once per process, so the type is registered a single time
        // however many tests build this fixture.
        static const bool done = [] {
            registry().add<AnimTestLight>("AnimTestLight");
            return true;
        }();
        (void)done;
        engine.add_service(&service);
    }
    // `service` belongs to this class and is destroyed before the inherited engine, so it has to
    // leave the engine first.
    ~AnimationPlayerTest() override { engine.remove_service(&service); }

    // A player made the way the scene loader makes one: fields set before it wakes.
    AnimationPlayer* make_player(std::vector<std::string> clips, std::string default_clip = "",
                                 bool autoplay = false, const std::function<void(SceneObject&)>& build = {}) {
        // Everything up to end_batch happens before the player wakes. That includes `build`, so
        // children are in place when a default clip starts on its own.
        engine.begin_batch();
        SceneObject* o = engine.create_object("Animated");
        if (build) build(*o);
        auto* p = o->add_component<AnimationPlayer>();
        p->clip_names = std::move(clips);
        p->default_clip = std::move(default_clip);
        p->play_automatically = autoplay;
        engine.end_batch();
        return p;
    }
    // This player wakes with no clips and gets them afterwards, so these tests need no clip files.
    AnimationPlayer* code_player(std::vector<AnimationClip> clips) {
        AnimationPlayer* p = make_player({});
        for (auto& c : clips)
            p->add_clip(std::move(c));
        return p;
    }
    void run(float seconds) {
        // Rounds instead of cutting off: a time such as 3 * k_frame may come to slightly under 3
        // after the multiplication and would otherwise lose a frame.
        const int n = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i)
            engine.step_frame(k_frame);
    }
    static float x_of(const AnimationPlayer* p) { return p->transform().local_position().x; }
    // Counts log lines instead of just searching for the text, since several tests require that a
    // complaint appears exactly once.
    static size_t lines_with(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : log::recent())
            n += line.find(text) != std::string::npos;
        return n;
    }

    AnimationService service{std::string(MORVANE_TEST_DIR) + "/engine/anim/clips"};
};

TEST_F(AnimationPlayerTest, PlaysAFileClipOnItselfAndANestedChildThenStopsAtItsEnd) {
    SceneObject* hinge = nullptr;
    AnimationPlayer* p = make_player({"door"}, "", false, [&](SceneObject& o) {
        SceneObject* frame = engine.create_object("Frame", &o);
        hinge = engine.create_object("Hinge", frame);
    });
    EXPECT_FLOAT_EQ(p->clip_length("door"), 1);
    EXPECT_FALSE(p->is_playing());
    p->play("door");
    EXPECT_TRUE(p->is_playing("door"));
    run(0.5f);
    EXPECT_NEAR(p->time("door"), 0.5f, 1e-3f);
    EXPECT_NEAR(p->transform().local_position().y, 1, 1e-3f);
    // Half of the clip's one second has gone, so the hinge stands at 45 of its final 90 degrees,
    // as the object's y stands at 1 of 2.
    EXPECT_LT(angle_between(hinge->transform().local_rotation(), Quat::euler(0, 45, 0)), 0.1f);

    // The extra frame carries playback past the end even if the summed frame times fall slightly
    // short of one second.
    run(0.5f + k_frame);
    EXPECT_FALSE(p->is_playing());
    // Ending rewinds the clip's time, but the pose is not rewound with it, as the next checks
    // show.
    EXPECT_FLOAT_EQ(p->time("door"), 0);
    // A finished clip leaves its last frame in place.
    EXPECT_FLOAT_EQ(p->transform().local_position().y, 2);
    EXPECT_LT(angle_between(hinge->transform().local_rotation(), Quat::euler(0, 90, 0)), 0.01f);
}

// What a wrap mode must leave behind once a one-second clip has run for a second and a half.
struct WrapCase {
    WrapMode mode;
    bool playing;  // after one and a half lengths
    float x;
    float time;
};
void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << wrap_mode_name(c.mode);
}

// The fixture already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in twice.
class AnimationWrapTest : public AnimationPlayerTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(AnimationWrapTest, DecidesWhatHappensAtTheEnd) {
    AnimationPlayer* p = code_player({ramp()});
    p->set_wrap_mode("ramp", GetParam().mode);
    EXPECT_EQ(p->wrap_mode("ramp"), GetParam().mode);
    p->play("ramp");
    // 90 frames of a 60-frame clip. Once has ended with x at 1 and its time back at 0, loop is at
    // 1.5 - 1 = 0.5, and clamp stays at 1 and still counts as playing.
    run(1.5f);
    EXPECT_EQ(p->is_playing("ramp"), GetParam().playing);
    EXPECT_NEAR(x_of(p), GetParam().x, 1e-3f);
    EXPECT_NEAR(p->time("ramp"), GetParam().time, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnimationWrapTest,
                         ::testing::Values(WrapCase{WrapMode::once, false, 1, 0},
                                           WrapCase{WrapMode::loop, true, 0.5f, 0.5f},
                                           WrapCase{WrapMode::clamp, true, 1, 1}),
                         [](const ::testing::TestParamInfo<WrapCase>& p) {
                             return wrap_mode_name(p.param.mode);
                         });

TEST_F(AnimationPlayerTest, SpeedScalesPlaybackSoAOnceClipEndsAfterLengthOverSpeed) {
    AnimationPlayer* p = code_player({ramp()});
    p->set_speed("ramp", 2);
    EXPECT_FLOAT_EQ(p->speed("ramp"), 2);
    p->play("ramp");
    run(0.25f);
    EXPECT_NEAR(x_of(p), 0.5f, 1e-3f);
    // 13 frames after the first 15 make 28. At double speed that is about 0.93 of the clip, just
    // short of the end.
    run(0.5f - 0.25f - 2 * k_frame);
    EXPECT_TRUE(p->is_playing());
    // Three more frames make 31, one beyond the 30 that the clip takes at this speed.
    run(3 * k_frame);
    EXPECT_FALSE(p->is_playing());
}

TEST_F(AnimationPlayerTest, PlayCarriesOnAClipAlreadyPlayingAndStopRewinds) {
    AnimationPlayer* p = code_player({ramp(), hold_x("other", 5)});
    p->play("ramp");
    run(0.5f);
    // Playing the clip that is already running does not restart it, so its time reaches 0.5 + 0.25
    // = 0.75 below.
    p->play("ramp");
    run(0.25f);
    EXPECT_NEAR(p->time("ramp"), 0.75f, 1e-3f);

    p->stop("other");  // not the one playing: nothing changes
    EXPECT_TRUE(p->is_playing("ramp"));
    p->stop("ramp");
    EXPECT_FALSE(p->is_playing());
    EXPECT_FLOAT_EQ(p->time("ramp"), 0);
    p->play("ramp");
    run(0.25f);
    // Counted from 0 again, because stop() rewound the clip; a mere pause would have given 0.75 +
    // 0.25.
    EXPECT_NEAR(p->time("ramp"), 0.25f, 1e-3f);

    p->play("other");  // playing another clip stops the first
    EXPECT_FALSE(p->is_playing("ramp"));
    EXPECT_EQ(p->playing_clip(), "other");
    p->stop();
    EXPECT_FALSE(p->is_playing("other"));
}

TEST_F(AnimationPlayerTest, CrossFadeBlendsFromTheCurrentPoseAndReportsTheNewClipAtOnce) {
    AnimationPlayer* p = code_player({hold_x("a", 1), hold_x("b", 3)});
    p->play("a");
    // Lets the first clip write its pose, so the fade has a known x of 1 to start from.
    run(2 * k_frame);
    ASSERT_FLOAT_EQ(x_of(p), 1);
    p->cross_fade("b", 0.5f);
    // Asked before a frame has run: the new clip counts as the playing one from the call, although
    // its pose has hardly any weight yet.
    EXPECT_TRUE(p->is_playing("b"));
    EXPECT_FALSE(p->is_playing("a"));
    float last = x_of(p);
    for (int i = 0; i < 15; ++i) {
        engine.step_frame(k_frame);
        // x may only move towards the new clip's value. A fade that started from the rest pose at
        // 0 would dip here.
        EXPECT_GE(x_of(p), last);
        EXPECT_LT(x_of(p) - last, 0.1f);  // 2 units over 30 frames: no jumps
        last = x_of(p);
    }
    // 15 of the fade's 30 frames: 1 + (3 - 1) * 0.5 = 2.
    EXPECT_NEAR(x_of(p), 2, 1e-3f);  // half way through the fade
    run(0.25f + k_frame);
    EXPECT_FLOAT_EQ(x_of(p), 3);
}

TEST_F(AnimationPlayerTest, FloatTracksSetARegisteredFieldAndPlayAutomaticallyStartsTheDefaultClip) {
    AnimTestLight* lamp = nullptr;
    AnimationPlayer* p = make_player({"blink"}, "blink", true, [&](SceneObject& o) {
        lamp = engine.create_object("Lamp", &o)->add_component<AnimTestLight>();
    });
    // True before the first frame, so the default clip starts when the player wakes.
    EXPECT_TRUE(p->is_playing("blink"));
    run(0.25f);
    EXPECT_NEAR(lamp->intensity, 1, 1e-3f);
    run(0.1f);
    EXPECT_NEAR(lamp->intensity, 0.6f, 1e-3f);

    // Disabled, the player does not move; enabled again it carries on with its default clip.
    p->set_enabled(false);
    run(0.1f);
    EXPECT_NEAR(lamp->intensity, 0.6f, 1e-3f);
    p->set_enabled(true);
    run(0.15f);
    // The light fell from 1 to 0.6 in 0.1 s, which is 4 per second. Carrying on from 0.6 for 0.15
    // s reaches 0, so the time spent disabled did not count and the clip did not lose its place.
    EXPECT_NEAR(lamp->intensity, 0, 1e-3f);
    EXPECT_TRUE(p->is_playing("blink"));
}

TEST_F(AnimationPlayerTest, TracksWithoutATargetAreLoggedOnceAndTheRestStillPlay) {
    AnimTestLight* lamp = nullptr;
    AnimationPlayer* p = make_player({}, "", false, [&](SceneObject& o) {
        lamp = engine.create_object("Lamp", &o)->add_component<AnimTestLight>();
    });
    p->add_clip({"mixed",
                 1,
                 WrapMode::loop,
                 {AnimationTrack::position("Ghost", {{0, {9, 9, 9}}}),
                  AnimationTrack::float_field("Lamp", "NoSuchType", "intensity", {{0, 1}}),
                  AnimationTrack::float_field("Lamp", "AnimTestLight", "mode", {{0, 1}}),
                  AnimationTrack::float_field("Lamp", "AnimTestLight", "intensity", {{0, 0}, {1, 1}}),
                  AnimationTrack::position("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}})}});
    // Played twice, so a warning repeated on each new play would show up as a count of 2.
    for (int i = 0; i < 2; ++i) {
        p->play("mixed");
        run(0.5f);
        p->stop();
    }
    EXPECT_EQ(lines_with("no child \"Ghost\""), 1u);
    EXPECT_EQ(lines_with("no NoSuchType component"), 1u);
    EXPECT_EQ(lines_with("no float field \"mode\""), 1u);
    // The track asks for 1, but an int field is refused, so nothing is written to it.
    EXPECT_EQ(lamp->mode, 0);
    // Each round starts from a rewound clip and stops half way, and stopping leaves the last
    // values in place.
    EXPECT_NEAR(lamp->intensity, 0.5f, 1e-3f);
    EXPECT_NEAR(x_of(p), 0.5f, 1e-3f);

    // The target going away mid-clip is not a crash.
    p->play("mixed");
    // Destroyed after playback has started, so the player must cope with a target it may already
    // have looked up.
    engine.destroy(&lamp->object());
    run(0.5f);
    EXPECT_NEAR(x_of(p), 0.5f, 1e-3f);
}

TEST_F(AnimationPlayerTest, UnknownClipsAreLoggedOnceAndChangeNothing) {
    AnimationPlayer* p = make_player({"idle", "absent"});
    // Logged when the player is made, before anything tries to play the clip. The valid name
    // beside it still loads.
    EXPECT_EQ(lines_with("clip \"absent\" is missing"), 1u);
    EXPECT_TRUE(p->has_clip("idle"));
    p->play("idle");
    for (int i = 0; i < 3; ++i)
        p->play("nope");
    EXPECT_EQ(lines_with("no clip \"nope\""), 1u);
    EXPECT_TRUE(p->is_playing("idle"));
    EXPECT_FALSE(p->is_playing("nope"));
    // An unknown name must neither fade out nor stop the clip that is running.
    p->cross_fade("nope", 1);
    p->stop("nope");
    EXPECT_TRUE(p->is_playing("idle"));

    EXPECT_FLOAT_EQ(p->clip_length("ghost"), 0);
    EXPECT_EQ(lines_with("clip_length: no clip \"ghost\""), 1u);
    // An unknown clip reports the neutral speed of 1 but a length and a time of 0, so callers
    // always get a usable number.
    EXPECT_FLOAT_EQ(p->speed("ghost"), 1);
    EXPECT_FLOAT_EQ(p->time("ghost"), 0);
}

TEST_F(AnimationPlayerTest, AClipWithoutTracksStillTakesItsLength) {
    AnimationPlayer* p = make_player({"idle"});
    EXPECT_FLOAT_EQ(p->clip_length("idle"), 2);
    p->set_wrap_mode("idle", WrapMode::once);
    p->play("idle");
    // 118 of the clip's 120 frames; the three that follow pass the end at frame 121.
    run(2 - 2 * k_frame);
    EXPECT_TRUE(p->is_playing());
    run(3 * k_frame);
    EXPECT_FALSE(p->is_playing());
}

// Clip sets: "zombie/idle" is its own clip but plays as "idle"; names that reach outside the folder are
// refused.
TEST_F(AnimationPlayerTest, ASetsClipGoesByItsLastNameAndPathsStayInsideTheFolder) {
    AnimationPlayer* zombie = make_player({"zombie/idle"});
    EXPECT_TRUE(zombie->has_clip("idle"));
    // The two files named idle differ in length, 0.75 and 2 seconds, which is how the test tells
    // which one was loaded.
    EXPECT_FLOAT_EQ(zombie->clip_length("idle"), 0.75f);
    AnimationPlayer* plain = make_player({"idle"});
    EXPECT_FLOAT_EQ(plain->clip_length("idle"), 2);
    // In turn: a parent folder, a set name followed by a parent folder, a leading slash, too many
    // levels, an empty part and a backslash.
    for (const char* bad :
         {"../clips/idle", "zombie/../idle", "/idle", "a/b/c", "zombie//idle", "zombie\\idle"}) {
        SCOPED_TRACE(bad);
        // Cleared for each name, so the single line counted below belongs to this one alone.
        log::clear_history();
        make_player({bad});
        EXPECT_EQ(lines_with("not a valid clip name"), 1u);
    }
}

TEST_F(AnimationPlayerTest, TimeScaleZeroFreezesPlayback) {
    AnimationPlayer* p = code_player({ramp()});
    p->play("ramp");
    run(0.25f);
    const float x = x_of(p), t = p->time("ramp");
    set_time_scale(0);
    // The engine still steps 60 frames, but with scaled time at zero neither the pose nor the
    // clip's time may move.
    run(1);
    EXPECT_FLOAT_EQ(x_of(p), x);
    EXPECT_FLOAT_EQ(p->time("ramp"), t);
    set_time_scale(0.5f);
    run(0.5f);
    // Half a second at half speed adds 0.25 s.
    EXPECT_NEAR(p->time("ramp"), t + 0.25f, 1e-3f);
}

TEST_F(AnimationPlayerTest, PlayersEnabledBeforeTheServiceRanArePickedUp) {
    // The player is now made and told to play with no service in the engine to move it.
    engine.remove_service(&service);
    AnimationPlayer* p = code_player({ramp()});
    p->play("ramp");
    run(0.5f);
    EXPECT_FLOAT_EQ(x_of(p), 0);
    engine.add_service(&service);
    run(0.25f);
    EXPECT_EQ(service.player_count(), 1u);
    // 0.25 and not 0.75: the half second without the service was not played and is not caught up
    // later.
    EXPECT_NEAR(x_of(p), 0.25f, 1e-3f);
    engine.destroy(&p->object());
    // The count is checked after a further frame, which gives the service a chance to drop the
    // destroyed player.
    run(k_frame);
    EXPECT_EQ(service.player_count(), 0u);
}

TEST_F(AnimationPlayerTest, IsRegisteredWithItsSceneDataFields) {
    const TypeInfo* t = registry().find("AnimationPlayer");
    ASSERT_NE(t, nullptr);
    // Scene data refers to these fields by name, so renaming one in the registration would break
    // existing scenes.
    for (const char* f : {"clip_names", "default_clip", "play_automatically"})
        EXPECT_NE(t->field(f), nullptr) << f;
    ASSERT_NE(t->method("play"), nullptr);
    AnimationPlayer* p = code_player({ramp()});
    // Calls the method by its registered name with a text argument, without naming the C++
    // function.
    t->method("play")->call(*p, MethodArg(std::string("ramp")));
    EXPECT_TRUE(p->is_playing("ramp"));
    // An empty argument stops whatever is playing, like stop() without a name.
    t->method("stop")->call(*p, MethodArg());
    EXPECT_FALSE(p->is_playing());
}

}  // namespace
}  // namespace engine::test
