// Lightning and dissolves: when strikes come and how a flash and its thunder run, in game time; a dissolve
// run by its own clock or keyed by a clip; and both on screen (a flash lights the scene, a dissolve eats a
// body away with a glowing rim).
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Dissolve.h"
#include "engine/render/Light.h"
#include "engine/render/Lightning.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEffectsService.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

// One frame at 60 frames a second. Tests turn seconds into frames with it, so 0.5 s is 30 frames.
constexpr float k_dt = 1.0f / 60;

// Gives each test an engine with its services and an empty, silenced log. services_ is built from
// engine_, so it must stay declared after it.
class Effects : public ::testing::Test {
  protected:
    Effects() {
        register_engine_types();
        register_render_types();
        was_quiet_ = log::set_quiet(true);
        // The log history outlives a test, so it is emptied here. Otherwise a test that counts
        // messages would also count those of the tests before it.
        log::clear_history();
    }
    ~Effects() override { log::set_quiet(was_quiet_); }

    Lightning* make_lightning(int seed = 3) {
        SceneObject* o = engine_.create_object("Storm");
        // The light is there before the Lightning is, and 0.2 is the resting level that a flash
        // rises from and must return to.
        o->add_component<Light>()->intensity = 0.2f;
        auto* l = o->add_component<Lightning>();
        l->interval_min = 2;
        l->interval_max = 4;
        l->flash_seconds = 0.5f;
        l->seed = seed;
        l->set_enabled(false);
        l->set_enabled(true);  // the seed is read on enable
        return l;
    }
    // Every frame's light intensity over `seconds`.
    std::vector<float> record(const Light& light, float seconds) {
        std::vector<float> out;
        for (float t = 0; t < seconds; t += k_dt) {
            // The frame is stepped before the light is read, so entry i is the intensity after i +
            // 1 steps.
            engine_.step_frame(k_dt);
            out.push_back(light.intensity);
        }
        return out;
    }
    static std::vector<double> strike_times(const std::vector<float>& intensities, float rest) {
        std::vector<double> out;
        // A strike is a jump from rest to more than 2.9 above it in one frame, about 3.1 for a
        // rest of 0.2. The later flickers of a flash do not count, because the light is not at
        // rest just before them. The loop starts at 1 because it needs the frame before.
        for (size_t i = 1; i < intensities.size(); ++i)
            if (intensities[i] > rest + 2.9f && intensities[i - 1] <= rest + 1e-4f)
                out.push_back(static_cast<double>(i) * k_dt);
        return out;
    }

    Engine engine_;
    ServiceSet services_{engine_};
    bool was_quiet_ = false;
};

TEST_F(Effects, StrikesComeAtSeededIntervalsAndEachFlashFlickersOut) {
    Lightning* storm = make_lightning();
    const Light& light = *storm->object().get_component<Light>();
    const std::vector<float> seen = record(light, 60);
    const std::vector<double> strikes = strike_times(seen, 0.2f);
    // At the longest interval of 4 s, 60 s hold 15 strikes; one less is accepted for the ends of
    // the recording.
    ASSERT_GE(strikes.size(), 14u);
    for (size_t i = 1; i < strikes.size(); ++i) {
        // Strikes show only on whole frames, so a gap may look up to two frames shorter or longer
        // than the interval that was drawn.
        EXPECT_GE(strikes[i] - strikes[i - 1], 2 - 2 * k_dt);
        EXPECT_LE(strikes[i] - strikes[i - 1], 4 + 2 * k_dt);
    }
    // A flash: at its peak on the strike's frame, never above it, back at rest once it is over.
    const size_t at = static_cast<size_t>(strikes[1] / k_dt + 0.5);
    EXPECT_NEAR(seen[at], 0.2f + 3 * Lightning::envelope(0, 0.5f), 1e-4f);
    // Thirty frames are the flash's 0.5 s. The later flickers may rise again but not above the
    // first peak, and one frame past the end the light must be exactly at rest.
    for (size_t i = at; i < at + 30; ++i)
        EXPECT_LE(seen[i], seen[at] + 1e-4f);
    EXPECT_FLOAT_EQ(seen[at + 31], 0.2f);

    // Another storm of the same seed strikes at the same moments after it is enabled; another seed does not.
    storm->object().set_active(false);
    // The new storm has an object and a light of its own. Times are compared for exact equality,
    // which works because they are frame numbers times k_dt, so the same seed must hit the very
    // same frames.
    const Light& same = *make_lightning(3)->object().get_component<Light>();
    EXPECT_EQ(strike_times(record(same, 60), 0.2f), strikes);
    const Light& other = *make_lightning(4)->object().get_component<Light>();
    EXPECT_NE(strike_times(record(other, 60), 0.2f), strikes);
}

TEST_F(Effects, AFlashIsThreeFlickersDyingAwayWithinItsLength) {
    EXPECT_FLOAT_EQ(Lightning::envelope(0, 1), 1);
    // With a length of 1 the time is the fraction of the flash. The brightness falls between
    // flickers, so being higher at 0.2 than at 0.19 means that a new flicker has begun.
    EXPECT_GT(Lightning::envelope(0.2f, 1), Lightning::envelope(0.19f, 1)) << "the second flicker";
    EXPECT_GT(Lightning::envelope(0.45f, 1), Lightning::envelope(0.44f, 1)) << "the third";
    for (float t = 0; t < 1; t += 0.01f) {
        EXPECT_GE(Lightning::envelope(t, 1), 0);
        EXPECT_LE(Lightning::envelope(t, 1), 1);
    }
    // The end is not part of the flash: at t equal to the length the light is already out, as it
    // is before the start. A length of zero gives no light at any time.
    EXPECT_EQ(Lightning::envelope(1, 1), 0);
    EXPECT_EQ(Lightning::envelope(-0.1f, 1), 0);
    EXPECT_EQ(Lightning::envelope(0.5f, 0), 0);
}

TEST_F(Effects, TheThunderSoundsAfterItsDelayAndTheSkyFlashesWithTheLight) {
    Lightning* storm = make_lightning();
    // The whole test runs 93 frames or about 1.55 s, so the flash and the thunder it sees come
    // from the strike() call and not from a strike of the storm's own.
    storm->interval_min = storm->interval_max = 100;
    SceneObject* thunder = engine_.create_object("Thunder");
    auto* rumble = thunder->add_component<SoundSource>();
    rumble->clip = "click";
    // A looping clip is still playing whenever the check comes, however short the sound is.
    rumble->loop = true;
    rumble->play_on_enable = true;
    storm->thunder = thunder;
    // Equal limits leave nothing to chance, so the thunder is due exactly 1.5 s after the strike.
    storm->thunder_delay_min = storm->thunder_delay_max = 1.5f;
    SceneObject* cam = engine_.create_object("Camera");
    auto* sky = cam->add_component<Camera>();
    sky->clear_color = {0.1f, 0.1f, 0.2f, 1};
    storm->sky = sky;
    storm->sky_flash = {0.5f, 0.5f, 0.5f, 1};
    engine_.step_frame(k_dt);
    // The source may have started by itself on the first frame. It is silenced so that playing
    // later can only mean that the thunder started it.
    rumble->stop();

    storm->strike();
    EXPECT_FLOAT_EQ(storm->flash(), 1);
    // At full flash the sky's own colour and the flash colour add up: 0.1 + 0.5 = 0.6.
    EXPECT_FLOAT_EQ(sky->clear_color.r, 0.6f);
    EXPECT_TRUE(storm->thunder_pending());
    // 84 frames are 1.4 s, just short of the delay, and the 8 frames after them bring it to about
    // 1.53 s, just past it. The 0.5 s flash has long ended by then.
    for (int i = 0; i < 84; ++i)
        engine_.step_frame(k_dt);
    EXPECT_FALSE(rumble->is_playing()) << "not before 1.5 s";
    EXPECT_EQ(sky->clear_color, (Color{0.1f, 0.1f, 0.2f, 1})) << "the sky is back when the flash is over";
    for (int i = 0; i < 8; ++i)
        engine_.step_frame(k_dt);
    EXPECT_TRUE(rumble->is_playing());
    EXPECT_FALSE(storm->thunder_pending());
}

TEST_F(Effects, ThePausedGameHasNoLightning) {
    Lightning* storm = make_lightning();
    const float before = storm->seconds_to_next_strike();
    // At a scale of zero, 600 frames would be 10 s of real time, more than the longest interval of
    // 4 s. A storm on real time would have struck at least twice.
    engine_.time().set_scale(0);
    for (int i = 0; i < 600; ++i)
        engine_.step_frame(k_dt);
    EXPECT_FLOAT_EQ(storm->seconds_to_next_strike(), before);
    EXPECT_FLOAT_EQ(storm->object().get_component<Light>()->intensity, 0.2f);
}

TEST_F(Effects, LightningWithNoLightStillThundersAndSaysSoOnce) {
    SceneObject* o = engine_.create_object("Dark Storm");
    auto* storm = o->add_component<Lightning>();
    // Three strikes must give one message, so the storm has to remember that it has already
    // complained.
    for (int i = 0; i < 3; ++i)
        storm->strike();
    EXPECT_EQ(storm->flash(), 1);
    int said = 0;
    // Counts the lines that hold the text. The comparison gives 0 or 1 and is added as a number.
    for (const std::string& line : log::recent())
        said += line.find("no light to flash") != std::string::npos;
    EXPECT_EQ(said, 1);
}

// A body of two renderers (its own and a child's) under a dissolve.
struct Body {
    SceneObject* root;
    MeshRenderer* torso;
    MeshRenderer* head;
    Dissolve* dissolve;
};
// The object is switched off while the Dissolve is added and set up, so that it is enabled with
// its duration, delay and edge in place and with both renderers there to drive.
Body make_body(Engine& engine, float duration, float delay) {
    SceneObject* root = engine.create_object("Body");
    SceneObject* head = engine.create_object("Head", root);
    Body b{root, root->add_component<MeshRenderer>(), head->add_component<MeshRenderer>(), nullptr};
    root->set_active(false);
    b.dissolve = root->add_component<Dissolve>();
    b.dissolve->duration = duration;
    b.dissolve->delay = delay;
    b.dissolve->edge = {0, 1, 0, 1};
    root->set_active(true);
    return b;
}

TEST_F(Effects, ADissolveRunsFromWholeToGoneAfterItsDelayAndGivesTheBodyBackWhole) {
    Body b = make_body(engine_, 2, 1);
    // With a delay of 1 s and a duration of 2 s, frame 54 (0.9 s) is still waiting, frame 120 (2
    // s) is at (2 - 1) / 2 = 0.5, and frame 186 (3.1 s) is past the end, where the amount stays at
    // 1.
    const struct {
        int frames;
        float amount;
    } moments[] = {{54, 0}, {120, 0.5f}, {186, 1}, {240, 1}};
    int done = 0;
    for (const auto& m : moments) {
        // The frame count carries on from one moment to the next, so the numbers in the table are
        // totals from the start.
        for (; done < m.frames; ++done)
            engine_.step_frame(k_dt);
        SCOPED_TRACE(m.frames);
        // One frame moves the amount by 1 / 120, about 0.008, so the tolerance allows for being a
        // single frame early or late.
        EXPECT_NEAR(b.torso->dissolve, m.amount, 0.01f);
        EXPECT_NEAR(b.head->dissolve, m.amount, 0.01f);
    }
    EXPECT_FALSE(b.dissolve->running());
    EXPECT_EQ(b.head->dissolve_edge, (Color{0, 1, 0, 1}));
    // Disabling must put both renderers back to 0, or a body that is used again would stay
    // invisible.
    b.dissolve->set_enabled(false);
    EXPECT_EQ(b.torso->dissolve, 0);
    EXPECT_EQ(b.head->dissolve, 0);
    b.dissolve->set_enabled(true);
    engine_.step_frame(k_dt);
    EXPECT_EQ(b.torso->dissolve, 0) << "enabled again, it runs again from whole";
}

TEST_F(Effects, AClipCanKeyTheAmount) {
    // A duration of zero leaves the amount to whoever writes it. The Dissolve still has to hand it
    // on to both renderers each frame.
    Body b = make_body(engine_, 0, 0);
    auto* anim = b.root->add_component<AnimationPlayer>();
    // The empty path means the player's own object. The track goes in a straight line from 0 to 1
    // over 2 s, so 60 frames give 0.5.
    anim->add_clip({"Fall",
                    2,
                    WrapMode::clamp,
                    {AnimationTrack::float_field("", "Dissolve", "amount", {{0, 0}, {2, 1}})}});
    anim->play("Fall");
    for (int i = 0; i < 60; ++i)
        engine_.step_frame(k_dt);
    EXPECT_NEAR(b.head->dissolve, 0.5f, 0.02f);
    EXPECT_FALSE(b.dissolve->running()) << "no clock of its own without a duration";
}

// ---- on screen -----------------------------------------------------------------------------------------

class RenderEffects : public RenderTest {
  protected:
    // The service belongs to the fixture and is only lent to the engine, so it must be taken out
    // again before the fixture's members are destroyed.
    void add_services() override { engine_->add_service(&effects_); }
    void remove_services() override { engine_->remove_service(&effects_); }
    RenderEffectsService effects_;
};

TEST_F(RenderEffects, AFlashLightsTheScene) {
    engine_->create_object("Camera")->add_component<Camera>()->clear_color = {0, 0, 0, 1};
    SceneObject* box = engine_->create_object("Wall");
    box->transform().set_position({0, 0, 5});
    box->transform().set_local_scale({6, 6, 1});
    box->add_component<MeshRenderer>()->color = {0.6f, 0.6f, 0.6f, 1};
    SceneObject* sky = engine_->create_object("Sky Light");
    auto* light = sky->add_component<Light>();
    light->kind = "directional";
    // A dim light leaves the wall dark at rest, so there is room for the brightness to rise by the
    // 80 levels asked for below.
    light->intensity = 0.05f;
    auto* storm = sky->add_component<Lightning>();
    storm->interval_min = storm->interval_max = 100;
    storm->flash_intensity = 2;
    // Brightness is averaged over the same patch of 40 by 40 pixels in all three readings, so the
    // light is the only thing that differs between them.
    const double rest = draw().mean_luma(140, 70, 180, 110);
    storm->strike();
    const double flash = draw().mean_luma(140, 70, 180, 110);
    EXPECT_GT(flash, rest + 80) << rest << " at rest";
    // Sixty frames give the flash time to run out. Ending within 2 levels of the first reading
    // shows that nothing of it stays behind in the light.
    const double after = draw(60).mean_luma(140, 70, 180, 110);
    EXPECT_NEAR(after, rest, 2);
}

TEST_F(RenderEffects, ADissolveEatsTheBodyAwayWithAGlowingRim) {
    engine_->create_object("Camera")->add_component<Camera>()->clear_color = {0, 0, 0, 1};
    SceneObject* sun = engine_->create_object("Sun");
    sun->add_component<Light>()->kind = "directional";
    SceneObject* body = engine_->create_object("Body");
    body->transform().set_position({0, 0, 4});
    body->transform().set_local_scale({2, 2, 2});
    auto* mesh = body->add_component<MeshRenderer>();
    // Body and edge colours are far apart, blue against orange, so the pixel test further down can
    // tell the rim from the surface.
    mesh->color = {0.2f, 0.2f, 0.9f, 1};
    mesh->dissolve_edge = {1, 0.5f, 0, 1};
    const Pixel black{0, 0, 0};
    const int x0 = 130, y0 = 60, x1 = 190, y1 = 120;  // inside the box's face
    const int area = (x1 - x0) * (y1 - y0);
    // Each case bounds the share of the face still drawn. Halfway the noise decides how much is
    // left, so 15 to 85 percent is accepted; at 0 and at 1 the face must be whole or gone.
    const struct {
        float amount;
        double least_left, most_left;
    } cases[] = {{0, 1, 1}, {0.5f, 0.15, 0.85}, {0.95f, 0, 0.2}, {1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // The amount is set directly on the renderer, without a Dissolve component, so this tests
        // the drawing alone.
        mesh->dissolve = c.amount;
        const Frame f = draw();
        // The background is black, so a pixel that differs from black by more than the tolerance
        // of 8 counts as body. The patch has 60 x 60 = 3600 pixels.
        const double left = static_cast<double>(f.count_unlike(x0, y0, x1, y1, black, 8)) / area;
        // The 0.01 added on both sides allows 36 stray pixels.
        EXPECT_GE(left, c.least_left - 0.01);
        EXPECT_LE(left, c.most_left + 0.01);
        if (c.amount == 0.5f) {
            int rim = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const Pixel p = f.at(x, y);
                    // Strong red that is also well above blue can only be the edge colour, since
                    // the body has far more blue than red.
                    rim += p.r > 200 && p.r > p.b + 60;
                }
            // At least 1 percent of the patch, more than 36 pixels, so a few stray bright pixels
            // do not pass for a rim.
            EXPECT_GT(rim, area / 100) << "an orange rim runs along the edge of what is left";
        }
    }
}

}  // namespace
}  // namespace engine::test
