// The physics world: bodies under gravity and set velocities, collisions with static scenery, frozen
// rotation, transform sync both ways, stepping only in fixed steps, and objects joining and leaving.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::test {
namespace {

// Runs small scenes through a fixed number of steps and compares the outcome with values worked
// out by hand. Most tests build boxes and bodies with the fixture's helpers, set a velocity or
// move a transform, call steps() and then read back transforms, velocities, ray hits or the number
// of collision objects. A fixed step is 0.02 s, so 50 steps make one second, and the expected
// distances follow from that. The lifetime test does without the fixture, because it needs
// colliders that exist before any world does.
class PhysicsWorldTest : public PhysicsTest {};

// The w of a unit quaternion is the cosine of half the angle: w = 0.7071 gives 2 * 45 = 90
// degrees. The absolute value is taken because q and -q are the same rotation, and the cap at 1
// keeps a rounding excess from turning acos into NaN.
float rotation_angle_degrees(Quat q) {
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q.normalized().w))) * k_rad_to_deg;
}

TEST_F(PhysicsWorldTest, ComponentTypesAreRegisteredWithTheirBaseFields) {
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
        SCOPED_TRACE(name);
        // The lookup goes by string, so renaming a type or field breaks this test even where the
        // code still compiles.
        const TypeInfo* t = registry().find(name);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->is_a(typeid(Collider)));
        EXPECT_NE(t->field("is_trigger"), nullptr);
        EXPECT_NE(t->field("center"), nullptr);
    }
    const TypeInfo* rb = registry().find("RigidBody");
    ASSERT_NE(rb, nullptr);
    for (const char* f : {"mass", "is_kinematic", "use_gravity", "freeze_rotation", "drag"})
        EXPECT_NE(rb->field(f), nullptr) << f;
}

TEST_F(PhysicsWorldTest, BodyFallsUnderGravity) {
    SceneObject* o = box("Crate", {0, 100, 0}, Vec3::one(), 2);
    steps(50);  // one second
    // Free fall for one second is 9.81 / 2 = 4.905. Stepping adds its own error: updating the
    // velocity before the position in each of 50 steps gives 5.003, which the tolerance has to
    // admit.
    EXPECT_NEAR(100 - o->transform().position().y, 4.905f, 0.15f);
    EXPECT_NEAR(o->get_component<RigidBody>()->velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(o->transform().position().x, 0, 1e-5f);
}

TEST_F(PhysicsWorldTest, SetVelocityMovesExactlyVelocityTimesStepWithNothingInTheWay) {
    RigidBody* b = floating_body("Runner", {1, 2, 3});
    const Vec3 v{3, 0, -1.5f};
    b->set_velocity(v);
    for (int k = 1; k <= 10; ++k) {
        steps(1);
        // Worked out from the start each time rather than from the last position, so drift cannot
        // hide. After ten steps x should be 1 + 3 * 0.2 = 1.6; any damping or gravity would show
        // as well.
        const Vec3 expected = Vec3{1, 2, 3} + v * (Time::k_fixed_delta * static_cast<float>(k));
        const Vec3 p = b->transform().position();
        EXPECT_NEAR(p.x, expected.x, 1e-4f) << "step " << k;
        EXPECT_NEAR(p.y, expected.y, 1e-4f) << "step " << k;
        EXPECT_NEAR(p.z, expected.z, 1e-4f) << "step " << k;
    }
    EXPECT_NEAR(b->velocity().x, v.x, 1e-5f);
}

TEST_F(PhysicsWorldTest, BulletStepsOnlyInFixedSteps) {
    SceneObject* o = box("Crate", {0, 10, 0}, Vec3::one(), 1);
    o->get_component<RigidBody>()->set_velocity({5, 0, 0});
    engine.step_frame(0.01f);  // half a fixed step: no step runs
    EXPECT_EQ(o->transform().position(), (Vec3{0, 10, 0}));
    // One step at speed 5 moves the crate 5 * 0.02 = 0.1, so the bound of 0.05 tells a step from
    // none.
    engine.step_frame(0.01f);  // the accumulator now holds one
    EXPECT_GT(o->transform().position().x, 0.05f);
}

TEST_F(PhysicsWorldTest, StaticWallStopsAMovingBody) {
    box("Wall", {5, 0, 0}, {1, 4, 4});
    RigidBody* b = floating_body("Runner", {0, 0, 0});
    b->set_velocity({6, 0, 0});
    // With nothing in the way, two seconds at speed 6 would end at x = 12, far behind the wall.
    steps(100);
    // The wall's face is at x = 4.5 and the body's half width 0.5.
    EXPECT_LT(b->transform().position().x, 4.0f + 0.05f);
    // The lower bound rules out a body that never arrived or bounced well back.
    EXPECT_GT(b->transform().position().x, 3.5f);
    EXPECT_LT(std::fabs(b->velocity().x), 0.5f);
}

TEST_F(PhysicsWorldTest, BodyRestsOnGroundMadeOfAStaticBox) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* o = box("Crate", {0, 3, 0}, Vec3::one(), 1);
    // The ground's top is at y = 0, so the crate's centre comes to rest at 0.5. The fall of 2.5
    // takes about 0.7 s of the 3 s run, which leaves time to settle.
    steps(150);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsWorldTest, FreezeRotationKeepsRotationUnderAnOffCentreHit) {
    for (bool freeze : {false, true}) {
        SCOPED_TRACE(freeze ? "frozen" : "free");
        RigidBody* target = floating_body(freeze ? "Frozen" : "Free", {0, 0, 0}, {1, 1, 1});
        target->set_freeze_rotation(freeze);
        // The ball spans z 0.25 to 0.55 and the target ends at 0.5, so the blow lands near the
        // edge and twists the target about y. The gap of 2.35 is crossed in about 12 of the 40
        // steps.
        RigidBody* ball = floating_body("Ball", {-3, 0, 0.4f}, {0.3f, 0.3f, 0.3f});
        ball->set_mass(5);
        ball->set_velocity({10, 0, 0});
        steps(40);
        const float angle = rotation_angle_degrees(target->transform().rotation());
        if (freeze) {
            EXPECT_LT(angle, 0.01f);
            EXPECT_LT(target->angular_velocity().length(), 1e-5f);
        } else {
            EXPECT_GT(angle, 5.0f);  // the same hit turns a free body
        }
        EXPECT_GT(target->velocity().x, 0.5f);  // it was hit either way
        // Both rounds use the same place, so the pair has to be gone before the next one is built.
        engine.destroy(&target->object());
        engine.destroy(&ball->object());
        steps(1);
    }
}

TEST_F(PhysicsWorldTest, TransformMovedByCodeTeleportsTheBody) {
    RigidBody* b = floating_body("Runner", {0, 0, 0});
    b->set_velocity({1, 0, 0});
    steps(5);
    b->transform().set_position({50, 7, 0});
    steps(1);
    // The moved transform is taken in before the step simulates, and the step then adds 1 * 0.02
    // to x.
    EXPECT_NEAR(b->transform().position().x, 50.02f, 1e-4f);
    EXPECT_NEAR(b->transform().position().y, 7, 1e-4f);
    EXPECT_NEAR(b->velocity().x, 1, 1e-5f);  // a teleport keeps the velocity
}

TEST_F(PhysicsWorldTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    SceneObject* pusher = box("Pusher", {-2, 0, 0}, {1, 2, 2});
    auto* rb = pusher->add_component<RigidBody>();
    rb->set_kinematic(true);
    RigidBody* crate = floating_body("Crate", {0, 0, 0});
    for (int i = 1; i <= 60; ++i) {
        // The pusher advances 0.05 per step, little compared with the boxes, so it meets the crate
        // instead of jumping past it. After 60 steps it is at -2 + 3 = 1.
        pusher->transform().set_position({-2 + 0.05f * static_cast<float>(i), 0, 0});
        steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-5f);  // never moved by the simulation
    // The pusher's face ends at x = 1.5, so a crate clear of it is centred at about 2 or beyond.
    // An untouched crate would still be at 0.
    EXPECT_GT(crate->transform().position().x, 1.3f);
}

TEST_F(PhysicsWorldTest, StaticColliderFollowsItsTransform) {
    SceneObject* wall = box("Wall", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    wall->transform().set_position({0, 0, 20});
    // The step carries the new transform to the static collider; the face moves from 9.5 to 19.5.
    steps(1);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, ShapeChangesApplyOnceAnnouncedAndScaleChangesAtTheNextStep) {
    SceneObject* wall = box("Wall", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    auto* c = wall->get_component<BoxCollider>();
    c->size = {1, 1, 5};
    // Writing size is a plain field assignment, so the world has to be told. The next cast sees
    // the new shape without a step: the face is at 10 - 5 / 2 = 7.5.
    c->shape_changed();
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    // Scale multiplies the collider's size: 5 * 2 = 10 deep puts the face at 10 - 5 = 5. Here
    // nothing is announced, and the step picks the change up.
    wall->transform().set_local_scale({1, 1, 2});
    steps(1);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

TEST_F(PhysicsWorldTest, ScaleAndCentreShapeTheBody) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* o = engine.create_object("Tall");
    o->transform().set_position({0, 5, 0});
    o->transform().set_local_scale({1, 3, 1});
    auto* c = o->add_component<BoxCollider>();
    // The scale applies to the centre too: 0.5 * 3 = 1.5 up, with a height of 3. If the centre
    // were left unscaled, the bottom would be 1 below the origin and the object would rest at y =
    // 1.
    c->center = {0, 0.5f, 0};  // the box spans 0..1 of local y: its bottom is at the object's origin
    o->add_component<RigidBody>()->set_freeze_rotation(true);
    steps(150);
    EXPECT_NEAR(o->transform().position().y, 0, 0.05f);
}

TEST_F(PhysicsWorldTest, DisablingBodyMakesColliderStaticAndKeepsVelocityForLater) {
    RigidBody* b = floating_body("Runner", {0, 0, 0});
    b->set_velocity({2, 0, 0});
    steps(10);
    b->set_enabled(false);
    const Vec3 parked = b->transform().position();
    steps(10);
    // Exact equality, because a switched-off body must not have its transform written at all.
    EXPECT_EQ(b->transform().position(), parked);
    RaycastHit hit;
    EXPECT_TRUE(physics.raycast(parked + Vec3{0, 5, 0}, {0, -1, 0}, 10, hit));  // still there, as scenery
    b->set_enabled(true);
    steps(10);
    // The velocity is not set again after enabling, so the further 2 * 0.2 s = 0.4 shows that it
    // was kept.
    EXPECT_NEAR(b->transform().position().x, parked.x + 2 * 0.2f, 1e-3f);
}

TEST_F(PhysicsWorldTest, ChildCollidersNeverCollideWithTheirParentsBody) {
    RigidBody* b = floating_body("Carrier", {0, 0, 0});
    SceneObject* child = engine.create_object("Handle", &b->object());
    child->add_component<BoxCollider>();  // overlaps the carrier completely
    b->set_velocity({1, 0, 0});
    steps(10);
    // If the two boxes collided, pushing them apart would disturb the speed or the height.
    EXPECT_NEAR(b->velocity().x, 1, 1e-5f);
    EXPECT_NEAR(b->transform().position().y, 0, 1e-5f);
}

TEST_F(PhysicsWorldTest, LayersSetApartPassThroughEachOther) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* ghost = box("Ghost", {0, 1, 0}, Vec3::one(), 1);
    ghost->set_layer(9);
    physics.set_layers_collide(0, 9, false);
    // Asked in the opposite order from the one it was set in: the rule holds for the pair,
    // whichever layer comes first.
    EXPECT_FALSE(physics.layers_collide(9, 0));
    steps(50);
    // One second of free fall from y = 1 ends near -3.9, while a ghost stopped by the ground would
    // rest at 0.5.
    EXPECT_LT(ghost->transform().position().y, -1.0f);
}

TEST_F(PhysicsWorldTest, CollidersLeaveTheWorldWhenDisabledOrDestroyed) {
    SceneObject* a = box("A", {0, 0, 0});
    SceneObject* b = box("B", {5, 0, 0}, Vec3::one(), 1);
    // A trigger on a body is counted as an object of its own, while solid colliders are part of
    // the body's.
    b->add_component<SphereCollider>()->is_trigger = true;
    EXPECT_EQ(physics.collision_object_count(), 3);  // static A, body B, B's trigger
    // These counts are read without a step between, so switching colliders and objects off and on
    // has to reach the world directly.
    a->get_component<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(physics.collision_object_count(), 2);
    a->get_component<BoxCollider>()->set_enabled(true);
    EXPECT_EQ(physics.collision_object_count(), 3);
    a->set_active(false);
    EXPECT_EQ(physics.collision_object_count(), 2);
    // Takes away both the body and its trigger. A is still inactive, so the count drops from 2 to
    // 0.
    engine.destroy(b);
    steps(1);
    EXPECT_EQ(physics.collision_object_count(), 0);
    RaycastHit hit;
    EXPECT_FALSE(physics.raycast({5, 5, 0}, {0, -1, 0}, 10, hit));
    steps(5);  // stepping on after removals touches nothing freed (run under the sanitiser)
}

TEST(PhysicsWorldLifetime, WorldMadeLaterTakesInEnabledCollidersAndLeavesCleanly) {
    register_physics_test_types();
    Engine engine;
    SceneObject* early = engine.create_object("Early");
    early->transform().set_position({0, 0, 3});
    early->add_component<BoxCollider>();
    // This collider is already off when the world is made and must not be taken in, which is why
    // the count below is 1.
    engine.create_object("Off")->add_component<BoxCollider>()->set_enabled(false);
    RaycastHit hit;
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit));  // no world yet
    {
        // The block ends the world's life before that of the engine and the colliders. The service
        // is removed first, so the engine is not left holding a pointer to a world that is gone.
        PhysicsWorld world(engine);
        EXPECT_EQ(world.collision_object_count(), 1);
        engine.add_service(&world);
        EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
        EXPECT_EQ(hit.object, early);
        engine.remove_service(&world);
    }
    EXPECT_EQ(PhysicsWorld::find(), nullptr);
    // The collider has outlived its world, so disabling and destroying it now must not reach for
    // the old one.
    early->get_component<BoxCollider>()->set_enabled(false);  // reaches no world
    engine.destroy(early);
    engine.step_frame(0.02f);
}

TEST_F(PhysicsWorldTest, BodyWithSeveralCollidersIsOneCompound) {
    SceneObject* o = engine.create_object("Dumbbell");
    o->transform().set_position({0, 10, 0});
    auto* left = o->add_component<SphereCollider>();
    left->center = {-1, 0, 0};
    auto* right = o->add_component<SphereCollider>();
    right->center = {1, 0, 0};
    o->add_component<RigidBody>()->set_use_gravity(false);
    // Two spheres and one body make a single collision object, even though the body was added
    // after the colliders.
    EXPECT_EQ(physics.collision_object_count(), 1);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({1, 20, 0}, {0, -1, 0}, 100, hit));
    // The object is the same for both casts, so the collider is what tells the two ends apart.
    EXPECT_EQ(hit.collider, right);
    ASSERT_TRUE(physics.raycast({-1, 20, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.collider, left);
    // The sphere's top is at 10 + 0.5, and 20 - 10.5 gives 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// A crate sliding on the ground: friction slows it, a frictionless side on either collider does not.
TEST_F(PhysicsWorldTest, FrictionOfEitherSideDecidesHowASlidingBodySlows) {
    // One zero is enough to remove friction altogether. Averaging 0.5 and 0 would leave 0.25 and
    // still slow the crate.
    const struct {
        float ground, crate;
        bool keeps_speed;
    } cases[] = {{0.5f, 0.5f, false}, {0.5f, 0, true}, {0, 0.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ground " << c.ground << ", crate " << c.crate);
        SceneObject* ground = box("Ground", {0, -0.5f, 0}, {100, 1, 100});
        ground->get_component<BoxCollider>()->friction = c.ground;
        ground->get_component<BoxCollider>()->shape_changed();
        SceneObject* crate = engine.create_object("Crate");
        crate->transform().set_position({0, 0.5f, 0});
        crate->add_component<BoxCollider>()->friction = c.crate;
        RigidBody* body = crate->add_component<RigidBody>();
        body->set_mass(1);
        // Without this, friction at the crate's bottom could tip it and change its speed in other
        // ways.
        body->set_freeze_rotation(true);
        steps(10);  // settle
        body->set_velocity({4, 0, 0});
        // Half a second of sliding. An effective friction of 0.25, the product of the two sides,
        // would take off 0.25 * 9.81 * 0.5 = 1.2 and leave about 2.8, well under the bound of 3.5.
        steps(25);
        if (c.keeps_speed)
            EXPECT_NEAR(body->velocity().x, 4, 0.01f);
        else
            EXPECT_LT(body->velocity().x, 3.5f);
        engine.destroy(ground);
        engine.destroy(crate);
        engine.step_frame(0);
    }
}

}  // namespace
}  // namespace engine::test
