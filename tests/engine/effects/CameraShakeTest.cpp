// CameraShake through the frame loop: bounded and smooth while enabled, the exact pose back when
// disabled, a base that follows code moving the camera, frozen by a time scale of 0, repeatable by seed.
#include <cmath>
#include <vector>

#include "engine/effects/CameraShake.h"
#include "engine/effects/EffectsService.h"
#include "engine/effects/EffectsTypes.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

constexpr float k_frame = 1.0f / 60;

// Degrees between two rotations, from the imaginary part so that small angles stay exact.
float angle_between(Quat a, Quat b) {
    const Quat d = a.conjugate() * b;
    return 2 * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w)) * k_rad_to_deg;
}

// Moves its object along x every update, the way a follow camera does.
class ShakeTestFollower : public Component {
  public:
    float x = 0;
    void update() override {
        x += 0.05f;
        transform().set_local_position({x, 1.7f, -4});
    }
    static void reflect(TypeBuilder<ShakeTestFollower>&) {}
};

class CameraShakeTest : public CoreTest {
  protected:
    CameraShakeTest() {
        register_effects_types();
        static const bool done = [] {
            registry().add<ShakeTestFollower>("ShakeTestFollower");
            return true;
        }();
        (void)done;
        engine.add_service(&service);
    }
    ~CameraShakeTest() override { engine.remove_service(&service); }

    CameraShake* make_shake(float amplitude_position, float amplitude_rotation, float frequency,
                            int seed = 0) {
        engine.begin_batch();
        SceneObject* cam = engine.create_object("Camera");
        cam->transform().set_local_position(base_position);
        cam->transform().set_local_rotation(base_rotation);
        auto* s = cam->add_component<CameraShake>();
        s->amplitude_position = amplitude_position;
        s->amplitude_rotation = amplitude_rotation;
        s->frequency = frequency;
        s->seed = seed;
        engine.end_batch();
        return s;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.step_frame(k_frame);
    }

    EffectsService service;
    const Vec3 base_position{1, 2, 3};
    const Quat base_rotation = Quat::euler(10, 30, 0);
};

TEST_F(CameraShakeTest, DefaultsAreASubtleFastShake) {
    CameraShake* s = make_shake(0.1f, 1.5f, 12);
    CameraShake fresh;
    EXPECT_FLOAT_EQ(fresh.amplitude_position, 0.1f);
    EXPECT_FLOAT_EQ(fresh.amplitude_rotation, 1.5f);
    EXPECT_FLOAT_EQ(fresh.frequency, 12);
    const TypeInfo* t = registry().find("CameraShake");
    ASSERT_NE(t, nullptr);
    for (const char* f : {"amplitude_position", "amplitude_rotation", "frequency", "seed"})
        EXPECT_NE(t->field(f), nullptr) << f;
    EXPECT_EQ(&s->type(), t);
}

// Slow and wide, so that a shake that jumps instead of gliding cannot pass.
TEST_F(CameraShakeTest, StaysWithinItsAmplitudeAndMovesSmoothly) {
    const float amp = 1, amp_rot = 10, hz = 1;
    CameraShake* s = make_shake(amp, amp_rot, hz);
    Transform& t = s->transform();
    Vec3 last_p = t.local_position();
    Quat last_r = t.local_rotation();
    float widest = 0, widest_turn = 0;
    for (int i = 0; i < 600; ++i) {
        engine.step_frame(k_frame);
        const Vec3 p = t.local_position();
        const Quat r = t.local_rotation();
        widest = std::max(widest, distance(p, base_position));
        widest_turn = std::max(widest_turn, angle_between(r, base_rotation));
        ASSERT_LE(distance(p, base_position), amp * std::sqrt(3.0f) + 1e-4f) << i;
        ASSERT_LE(angle_between(r, base_rotation), amp_rot * std::sqrt(3.0f) + 1e-2f) << i;
        ASSERT_LT(distance(p, last_p), 0.25f * amp) << i;
        ASSERT_LT(angle_between(r, last_r), 0.25f * amp_rot) << i;
        last_p = p;
        last_r = r;
    }
    // It does shake, and with most of its range.
    EXPECT_GT(widest, 0.5f * amp);
    EXPECT_GT(widest_turn, 0.5f * amp_rot);
    EXPECT_EQ(s->base_position(), base_position);
}

TEST_F(CameraShakeTest, DisablingRestoresTheExactBasePose) {
    CameraShake* s = make_shake(0.1f, 1.5f, 12);
    run(37);
    ASSERT_NE(s->transform().local_position(), base_position);
    s->set_enabled(false);
    EXPECT_EQ(s->transform().local_position(), base_position);
    EXPECT_EQ(s->transform().local_rotation(), base_rotation);
    run(10);
    EXPECT_EQ(s->transform().local_position(), base_position);
    EXPECT_EQ(service.shake_count(), 0u);

    // Enabled again, it starts from where the camera is now; the object going inactive also restores.
    s->transform().set_local_position({5, 5, 5});
    s->set_enabled(true);
    run(20);
    EXPECT_NE(s->transform().local_position(), Vec3(5, 5, 5));
    s->object().set_active(false);
    EXPECT_EQ(s->transform().local_position(), Vec3(5, 5, 5));
    EXPECT_EQ(s->transform().local_rotation(), base_rotation);
}

TEST_F(CameraShakeTest, TheBaseFollowsCodeThatMovesTheCamera) {
    CameraShake* s = make_shake(0.1f, 1.5f, 12);
    auto* follow = s->object().add_component<ShakeTestFollower>();
    for (int i = 0; i < 120; ++i) {
        engine.step_frame(k_frame);
        const Vec3 followed{follow->x, 1.7f, -4};
        if (i > 1) {
            EXPECT_EQ(s->base_position(), followed) << i;
            // The offset rides on the follower's pose instead of piling up.
            EXPECT_LE(distance(s->transform().local_position(), followed), 0.1f * std::sqrt(3.0f) + 1e-4f)
                << i;
        }
    }
    // The rotation was never touched by the follower: its base is still the original one.
    EXPECT_EQ(s->base_rotation(), base_rotation);
    // A one-off turn by code becomes the new base rotation.
    const Quat turned = Quat::euler(0, 90, 0);
    s->transform().set_local_rotation(turned);
    run(1);
    EXPECT_EQ(s->base_rotation(), turned);
    EXPECT_LE(angle_between(s->transform().local_rotation(), turned), 1.5f * std::sqrt(3.0f) + 1e-2f);

    follow->set_enabled(false);
    run(1);
    const Vec3 last_followed{follow->x, 1.7f, -4};
    s->set_enabled(false);
    EXPECT_EQ(s->transform().local_position(), last_followed);
    EXPECT_EQ(s->transform().local_rotation(), turned);
}

TEST_F(CameraShakeTest, TimeScaleZeroFreezesTheShake) {
    CameraShake* s = make_shake(0.1f, 1.5f, 12);
    run(30);
    set_time_scale(0);
    run(1);
    const Vec3 p = s->transform().local_position();
    const Quat r = s->transform().local_rotation();
    ASSERT_NE(p, base_position);
    run(30);
    EXPECT_EQ(s->transform().local_position(), p);
    EXPECT_EQ(s->transform().local_rotation(), r);
    set_time_scale(1);
    run(3);
    EXPECT_NE(s->transform().local_position(), p);
}

TEST_F(CameraShakeTest, TheSeedPicksTheWobbleRepeatably) {
    auto path = [&](int seed) {
        CameraShake* s = make_shake(0.1f, 1.5f, 12, seed);
        std::vector<Vec3> out;
        for (int i = 0; i < 30; ++i) {
            engine.step_frame(k_frame);
            out.push_back(s->transform().local_position());
        }
        engine.destroy(&s->object());
        return out;
    };
    const auto a = path(1), again = path(1), other = path(2);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
}

}  // namespace
}  // namespace engine::test
