// The screen fader: a full-screen image faded by the FadeManager when other code raises
// FadeManager::fadeIn (to opaque) or FadeManager::fadeOut (from black back to clear), stepped frame by frame.
#include "game/menu/FadeManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace {

using engine::Color;
using engine::SceneObject;

// An eighth of a second divides both fade times into whole frames.
constexpr float k_dt = 0.125f;
// At k_dt this is 10 frames of 0.1 each; the fade-out below takes 24 frames.
constexpr float k_fade_in_seconds = 1.25f;
constexpr float k_fade_out_seconds = 3.0f;

// Fixture for the tests below. The request flags and Instance are static, so they outlive any one
// test; they are reset both before and after each test so that a request left raised cannot start
// a fade in the next one.
class Fader : public engine::test::CoreTest {
  protected:
    Fader() {
        register_game_types();
        reset_flags();
    }
    ~Fader() override { reset_flags(); }
    static void reset_flags() {
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        FadeManager::Instance.reset();
    }

    // A canvas with a full-screen, clear overlay, and the fader driving it.
    void make_fader(bool with_image = true) {
        SceneObject* canvas = engine.create_object("Canvas");
        canvas->add_component<engine::Canvas>();
        SceneObject* overlay = engine.create_object("FadeImage", canvas);
        auto* rect = overlay->add_component<engine::UiRect>();
        rect->anchor_min = {0, 0};
        rect->anchor_max = {1, 1};
        rect->offset_min = {0, 0};
        rect->offset_max = {0, 0};
        image = overlay->add_component<engine::Image>();
        image->set_color({1, 1, 1, 0});
        // The image is assigned only after the component has been added but before any frame is
        // stepped, so the fader's first update already sees it. With with_image false, fadeImage
        // is left as the component made it, while the fixture's own image pointer is still set.
        fader = engine.create_object("FadeManager")->add_component<FadeManager>();
        if (with_image) fader->fadeImage = image;
    }

    float amount() const { return image->color().a; }

    // The overlay is (1-c, 1-c, 1-c, c) for a fade amount c: clear white at 0, opaque black at 1.
    void expect_overlay(float c, const std::string& where) const {
        const Color col = image->color();
        EXPECT_NEAR(col.a, c, 1e-4f) << where;
        // The colour is compared with the alpha actually read, not with c, so the tie between the
        // two is held to 1e-6 even where the fade amount itself may be off by up to 1e-4.
        EXPECT_NEAR(col.r, 1 - col.a, 1e-6f) << where;
        EXPECT_NEAR(col.g, 1 - col.a, 1e-6f) << where;
        EXPECT_NEAR(col.b, 1 - col.a, 1e-6f) << where;
    }

    // Steps frames of k_dt through a whole fade from `from` to `to` taking `seconds` of game time, checking
    // the overlay on every frame, then checks it rests at `to` once over.
    void expect_fade(float from, float to, float seconds, float scale = 1) {
        // The scale shortens or stretches the game time one frame covers: 1.25 s at scale 0.5
        // takes 1.25 / 0.0625 = 20 frames, and 3 s at scale 2 takes 12. Rounding keeps a quotient
        // a hair under a whole number from losing a frame.
        const int frames = static_cast<int>(std::lround(seconds / (k_dt * scale)));
        for (int i = 1; i <= frames; ++i) {
            engine.step_frame(k_dt);
            // Progress is linear, and frame 1 is already one step past `from`, so the fade must
            // have been taken up beforehand with no time spent on it that `seconds` still counts.
            const float expected = from + (to - from) * static_cast<float>(i) / static_cast<float>(frames);
            expect_overlay(expected, "frame " + std::to_string(i) + " of " + std::to_string(frames));
            // The last frame is left out because the fader may report the end either on that frame
            // or on the one after.
            if (i < frames) {
                EXPECT_TRUE(fader->in_transition()) << "frame " << i;
            }
        }
        engine.step_frame(k_dt);  // at most one more frame to see it is over
        EXPECT_FALSE(fader->in_transition());
        // Compared exactly, unlike the frames on the way: the fade has to land on its end value,
        // not merely near it.
        EXPECT_EQ(amount(), to);
        expect_overlay(to, "after the fade");
        run_frames(4, k_dt);
        EXPECT_EQ(amount(), to) << "the overlay stays where the fade left it";
    }

    // Both are set by make_fader and point at components of engine objects, so they must not be
    // used once those objects are destroyed.
    engine::Image* image = nullptr;
    FadeManager* fader = nullptr;
};

TEST_F(Fader, IsTheSceneFaderAndRestsUntilAsked) {
    make_fader();
    EXPECT_EQ(FadeManager::Instance.get(), fader);
    run_frames(5, k_dt);
    EXPECT_FALSE(fader->in_transition());
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 0})) << "nothing touches the overlay without a request";

    // Emptiness is checked only after a further frame, so the test does not demand that Instance
    // clears at the destroy call itself.
    engine.destroy(&fader->object());
    engine.step_frame(k_dt);
    EXPECT_FALSE(FadeManager::Instance) << "empty once its object is gone";
}

struct FadeCase {
    const char* name;
    // Points at the static request field itself, so one test body can raise and check either
    // request.
    int* flag;
    float from, to, seconds;
    float scale;
};

class Fade : public Fader, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fade, RunsFromItsStartToItsEndOverItsDurationInGameTime) {
    const FadeCase& c = GetParam();
    make_fader();
    engine.step_frame(k_dt);
    engine.time().set_scale(c.scale);
    *c.flag = 1;
    // A frame of zero length lets the request be taken without advancing the fade, so the exact
    // start value can be seen and the frame count in expect_fade begins at zero elapsed time.
    engine.step_frame(0);  // the request is taken on the fader's next update
    EXPECT_EQ(*c.flag, 0) << "the request is taken down";
    EXPECT_TRUE(fader->in_transition());
    expect_overlay(c.from, "when the fade begins");
    expect_fade(c.from, c.to, c.seconds, c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Fade,
    ::testing::Values(FadeCase{"FadeIn", &FadeManager::fadeIn, 0, 1, k_fade_in_seconds, 1},
                      FadeCase{"FadeOut", &FadeManager::fadeOut, 1, 0, k_fade_out_seconds, 1},
                      FadeCase{"FadeInAtHalfSpeed", &FadeManager::fadeIn, 0, 1, k_fade_in_seconds, 0.5f},
                      FadeCase{"FadeOutAtDoubleSpeed", &FadeManager::fadeOut, 1, 0, k_fade_out_seconds, 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// When both flags are up, the fade-out is the one that runs, yet both flags are cleared, so no
// fade-in is left waiting to start afterwards.
TEST_F(Fader, BothRequestsInOneFrameFadeFromBlack) {
    make_fader();
    engine.step_frame(k_dt);
    FadeManager::fadeIn = 1;
    FadeManager::fadeOut = 1;
    engine.step_frame(0);
    EXPECT_EQ(FadeManager::fadeIn, 0);
    EXPECT_EQ(FadeManager::fadeOut, 0);
    expect_overlay(1, "when the fade begins");
    expect_fade(1, 0, k_fade_out_seconds);
}

struct RestartCase {
    const char* name;
    int* first;
    int* second;
    float from, to, seconds;  // the fade the second request starts
};

class Restart : public Fader, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, ARequestDuringAFadeStartsItsFadeAfresh) {
    const RestartCase& c = GetParam();
    make_fader();
    engine.step_frame(k_dt);
    *c.first = 1;
    // Four frames are 0.5 s, which brings a fade-in to 0.4 and a fade-out to about 0.83. Both are
    // clear of 0 and 1, so a jump to the new start value can be told from carrying on.
    run_frames(4, k_dt);
    ASSERT_TRUE(fader->in_transition());
    const float midway = amount();
    ASSERT_GT(midway, 0.0f);
    ASSERT_LT(midway, 1.0f);

    *c.second = 1;
    engine.step_frame(0);
    EXPECT_EQ(*c.second, 0);
    // The overlay jumps to the new fade's own start instead of continuing from midway, and the
    // full duration is then run again.
    expect_overlay(c.from, "when the new fade begins");
    expect_fade(c.from, c.to, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Requests, Restart,
                         ::testing::Values(RestartCase{"FadeInAgain", &FadeManager::fadeIn,
                                                       &FadeManager::fadeIn, 0, 1, k_fade_in_seconds},
                                           RestartCase{"FadeOutAgain", &FadeManager::fadeOut,
                                                       &FadeManager::fadeOut, 1, 0, k_fade_out_seconds},
                                           RestartCase{"FadeOutDuringFadeIn", &FadeManager::fadeIn,
                                                       &FadeManager::fadeOut, 1, 0, k_fade_out_seconds},
                                           RestartCase{"FadeInDuringFadeOut", &FadeManager::fadeOut,
                                                       &FadeManager::fadeIn, 0, 1, k_fade_in_seconds}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Fader, TimeScaleZeroHoldsTheOverlayWhereItIs) {
    make_fader();
    engine.step_frame(k_dt);
    FadeManager::fadeIn = 1;
    run_frames(4, k_dt);
    const Color held = image->color();

    engine::set_time_scale(0);
    // Twenty frames are 2.5 s of unscaled time, twice the whole fade-in, so a fade that ignored
    // the time scale would have finished by now.
    run_frames(20, k_dt);
    EXPECT_EQ(image->color(), held);
    EXPECT_TRUE(fader->in_transition());

    engine::set_time_scale(1);
    EXPECT_NEAR(held.a, 4 * k_dt / k_fade_in_seconds, 1e-4f) << "four frames were done before the pause";
    // The fade picks up where it was held: 0.75 s remain, which is 6 frames of 0.1 from 0.4 up to
    // 1.
    expect_fade(held.a, 1, k_fade_in_seconds - 4 * k_dt);
}

// The request is a static field, so it needs no fader to be raised and stays up until one updates.
TEST_F(Fader, ARequestRaisedBeforeAnyFaderExistsIsTakenByTheFirstOne) {
    FadeManager::fadeOut = 1;
    run_frames(3, k_dt);  // nothing to take it yet: nothing happens
    EXPECT_EQ(FadeManager::fadeOut, 1);
    EXPECT_FALSE(FadeManager::Instance);

    make_fader();
    engine.step_frame(0);
    EXPECT_EQ(FadeManager::fadeOut, 0);
    expect_overlay(1, "when the fade begins");
    expect_fade(1, 0, k_fade_out_seconds);
}

TEST_F(Fader, AnInactiveFaderLeavesTheRequestRaised) {
    make_fader();
    engine.step_frame(k_dt);
    // Deactivating the object stops the fader's updates, and with them the taking of requests; the
    // flag waits and is taken on the first frame after reactivation.
    fader->object().set_active(false);
    FadeManager::fadeIn = 1;
    run_frames(3, k_dt);
    EXPECT_EQ(FadeManager::fadeIn, 1);
    EXPECT_EQ(amount(), 0.0f);

    fader->object().set_active(true);
    engine.step_frame(0);
    EXPECT_EQ(FadeManager::fadeIn, 0);
    expect_fade(0, 1, k_fade_in_seconds);
}

struct MissingImageCase {
    const char* name;
    // Decides both whether make_fader assigns the image and whether that image is then destroyed,
    // so the fader has no usable image in either case.
    bool set_then_destroyed;
};

class MissingImage : public Fader, public ::testing::WithParamInterface<MissingImageCase> {};

TEST_P(MissingImage, IsWarnedAboutOnceAndTheFadeStillRunsItsCourse) {
    make_fader(GetParam().set_then_destroyed);
    if (GetParam().set_then_destroyed) {
        engine.destroy(&image->object());
        // Cleared because the component goes with its object; the overlay helpers dereference this
        // pointer, so this test checks only the transition state and the flags.
        image = nullptr;
    }
    engine.step_frame(k_dt);
    FadeManager::fadeIn = 1;
    run_frames(3, k_dt);
    EXPECT_TRUE(fader->in_transition());
    FadeManager::fadeOut = 1;
    // Thirty frames are 3.75 s, enough for the 3 s fade-out that replaced the fade-in after 0.375
    // s.
    run_frames(30, k_dt);
    EXPECT_FALSE(fader->in_transition());
    EXPECT_EQ(FadeManager::fadeIn + FadeManager::fadeOut, 0);
    const auto lines = engine::log::recent();
    // Exactly one matching line is expected although two fades ran over 33 frames, so the warning
    // must not repeat per frame or per request.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("FadeManager on \"FadeManager\": no fadeImage set") !=
                                       std::string::npos;
                            }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Ways, MissingImage,
                         ::testing::Values(MissingImageCase{"NeverSet", false},
                                           MissingImageCase{"ImageDestroyed", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
