// Ray casts (nearest hit, what a hit reports, masks, the Ignore Raycast layer, distances, triggers) and
// trigger entries (once per entry, both sides told, nothing pushed, removal during callbacks).
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::test {
namespace {

// Casts rays at a known row of boxes and moves bodies in and out of a trigger zone, checking what
// the physics world reports. The ray tests share two boxes on the +z axis, add the shapes they
// need and compare each hit with a distance worked out from positions and sizes. The trigger tests
// place objects relative to a zone and then run fixed steps, during which probes on either side
// write down the names they hear. A transform moved after the world has seen it reaches later
// casts through a step or sync_transforms().
class PhysicsRaycast : public PhysicsTest {
  protected:
    // Near fills z 4.5 to 5.5 and Far 9.5 to 10.5. Far stays on the default layer, which the mask
    // table addresses as bit 0.
    PhysicsRaycast() {
        near_ = box("Near", {0, 0, 5}, {2, 2, 1});
        near_->set_tag("Crate");
        near_->set_layer(3);
        far_ = box("Far", {0, 0, 10}, {2, 2, 1});
        far_->set_tag("Wall");
    }
    SceneObject* near_;
    SceneObject* far_;
};

TEST_F(PhysicsRaycast, HitsTheNearestColliderAndReportsWhereAndWhat) {
    RaycastHit hit;
    // Near's face is 5 - 0.5 = 4.5 away. Counted in lengths of this direction it would be 1.5, so
    // the distance check also shows that the result is in world units.
    ASSERT_TRUE(physics.raycast({0.5f, 0, 0}, {0, 0, 3}, 100, hit));  // direction need not be unit length
    EXPECT_EQ(hit.object, near_);
    EXPECT_EQ(hit.object->name(), "Near");
    EXPECT_EQ(hit.object->tag(), "Crate");
    EXPECT_EQ(hit.collider, near_->get_component<BoxCollider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_NEAR(hit.normal.length(), 1, 1e-4f);
}

TEST_F(PhysicsRaycast, MaskLayersDistanceAndDirectionDecideWhatIsHit) {
    // Its face at z 1.5 comes before Near's, so the cases that expect Near with mask ~0u also show
    // that this layer is skipped.
    box("Hidden", {0, 0, 2})->set_layer(layers::k_ignore_raycast);
    SceneObject* distant = box("Distant", {0, 0, 50000});
    struct Case {
        const char* name;
        Vec3 direction;
        float max_distance;
        uint32_t mask;
        const char* expected;  // null: no hit
    };
    // The lengths 4.4 and 4.6 lie on either side of Near's face at 4.5. In the last case Far and
    // Distant share layer 0, and the nearer one has to win.
    const Case cases[] = {
        {"everything", {0, 0, 1}, 100, ~0u, "Near"},
        {"near layer masked out", {0, 0, 1}, 100, ~(1u << 3), "Far"},
        {"only the near layer", {0, 0, 1}, 100, 1u << 3, "Near"},
        {"ignore raycast even when asked for", {0, 0, 1}, 100, 1u << layers::k_ignore_raycast, nullptr},
        {"short of the first", {0, 0, 1}, 4.4f, ~0u, nullptr},
        {"just reaching the first", {0, 0, 1}, 4.6f, ~0u, "Near"},
        {"away from everything", {0, 0, -1}, PhysicsWorld::k_unlimited, ~0u, nullptr},
        {"zero direction", {0, 0, 0}, 100, ~0u, nullptr},
        {"zero distance", {0, 0, 1}, 0, ~0u, nullptr},
        {"unlimited reaches far", {0, 0, 1}, PhysicsWorld::k_unlimited, 1u << 0, "Far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got = physics.raycast({0, 0, 0}, c.direction, c.max_distance, hit, c.mask);
        // An unexpected hit ends the test here, before a name is compared with a null pointer.
        ASSERT_EQ(got, c.expected != nullptr);
        if (got) {
            EXPECT_EQ(hit.object->name(), c.expected);
        }
    }
    // Far away and alone on its layer: an unlimited ray finds it at its true distance.
    distant->set_layer(7);
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, PhysicsWorld::k_unlimited, hit, 1u << 7));
    // The face is at 50000 - 0.5. Neighbouring floats of this size are about 0.004 apart, hence
    // the wider tolerance.
    EXPECT_NEAR(hit.distance, 49999.5f, 0.05f);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 40000, hit, 1u << 7));
}

TEST_F(PhysicsRaycast, TriggersOnlyWhenAskedAndDisabledCollidersNever) {
    SceneObject* zone = box("Zone", {0, 0, 1});
    zone->get_component<BoxCollider>()->is_trigger = true;
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.object, near_);
    // The mask is spelled out only to reach the last argument, which lets triggers in. Zone's face
    // at z 0.5 then comes first.
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, ~0u, true));
    EXPECT_EQ(hit.object, zone);

    // No step runs between switching something off and the next cast, so the change has to count
    // at once, for a single collider as for a whole object.
    near_->get_component<BoxCollider>()->set_enabled(false);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.object, far_);
    far_->set_active(false);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

TEST_F(PhysicsRaycast, FreeFunctionUsesTheCurrentWorld) {
    RaycastHit hit;
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.object, near_);
}

TEST_F(PhysicsRaycast, HitsRoundShapesAndMeshes) {
    SceneObject* ball = engine.create_object("Ball");
    ball->transform().set_position({10, 0, 0});
    ball->add_component<SphereCollider>()->radius = 2;
    SceneObject* ramp = engine.create_object("Ramp");
    ramp->transform().set_position({-10, 0, 0});
    auto* mesh = ramp->add_component<MeshCollider>();
    // Two triangles in the plane y = 0, wound so that their normals point up, towards the ray. The
    // ray comes down exactly on the diagonal they share and must not slip through.
    mesh->vertices = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}};
    mesh->triangles = {0, 1, 2, 2, 1, 3};
    SceneObject* pill = engine.create_object("Pill");
    pill->transform().set_position({0, 0, -10});
    auto* cap = pill->add_component<CapsuleCollider>();
    // The height includes the rounded ends, so the end spheres are centred at x = -1.5 and 1.5. At
    // x = 1.9 the ray is 0.4 off centre, where the surface is sqrt(0.25 - 0.16) = 0.3 high, and 5
    // - 0.3 gives 4.7.
    cap->height = 4;
    cap->radius = 0.5f;
    cap->direction = 0;
    struct Case {
        Vec3 origin, direction;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, "Ball", 8},
        {{-10, 5, 0}, {0, -1, 0}, "Ramp", 5},
        {{1.9f, 5, -10}, {0, -1, 0}, "Pill", 4.7f},  // on the rounded end of the x-axis capsule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(c.origin, c.direction, 100, hit));
        EXPECT_EQ(hit.object->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
    }
}

class PhysicsTriggers : public PhysicsTest {
  protected:
    // The zone spans -1 to 1 on each axis and the player's radius is 0.5, so along x they touch
    // once the player's centre is within 1.5 of the origin.
    PhysicsTriggers() {
        zone_ = box("Zone", {0, 0, 0}, {2, 2, 2});
        zone_->set_tag("Finish");
        zone_->get_component<BoxCollider>()->is_trigger = true;
        zone_probe_ = zone_->add_component<TriggerProbe>();
        player_ = engine.create_object("Player");
        player_->transform().set_position({-5, 0, 0});
        player_->add_component<SphereCollider>()->radius = 0.5f;
        player_->set_tag("Player");
        auto* rb = player_->add_component<RigidBody>();
        rb->set_kinematic(true);
        player_probe_ = player_->add_component<TriggerProbe>();
    }
    // The step is part of the move: without it the world would not see this position, and an exit
    // followed by a return would go unnoticed.
    void place_player(float x) {
        player_->transform().set_position({x, 0, 0});
        steps(1);
    }
    SceneObject* zone_;
    SceneObject* player_;
    TriggerProbe* zone_probe_;
    TriggerProbe* player_probe_;
};

TEST_F(PhysicsTriggers, EnterOncePerEntryOnBothSides) {
    place_player(-3);
    place_player(-1.51f);  // a centimetre short: bounding boxes overlap, shapes do not
    EXPECT_TRUE(zone_probe_->entered.empty());
    place_player(-1);
    ASSERT_EQ(zone_probe_->entered, (std::vector<std::string>{"Player"}));
    EXPECT_EQ(zone_probe_->last, player_->get_component<SphereCollider>());
    EXPECT_EQ(zone_probe_->last->object().tag(), "Player");
    ASSERT_EQ(player_probe_->entered, (std::vector<std::string>{"Zone"}));
    EXPECT_EQ(player_probe_->last->object().tag(), "Finish");

    place_player(0);  // deeper inside: still the same entry
    place_player(0.5f);
    EXPECT_EQ(zone_probe_->entered.size(), 1u);

    // Leaving adds nothing to the list, but it ends the entry, so that the next overlap counts as
    // a new one.
    place_player(4);  // out ...
    EXPECT_EQ(zone_probe_->entered.size(), 1u);
    place_player(0);  // ... and in again
    EXPECT_EQ(zone_probe_->entered.size(), 2u);
    EXPECT_EQ(player_probe_->entered.size(), 2u);
}

TEST_F(PhysicsTriggers, DynamicBodyPassesThroughUnpushedAndIsReported) {
    // The player stands where the ball starts and would be in its way.
    player_->set_active(false);
    RigidBody* ball = floating_body("Ball", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    ball->set_velocity({10, 0, 0});
    // Fifty steps of 0.02 s at speed 10 cover 10 units, from -5 to 5. Each step covers 0.2, so the
    // ball cannot jump over the zone, which is 2 wide.
    steps(50);
    EXPECT_NEAR(ball->velocity().x, 10, 1e-4f);
    EXPECT_GT(ball->transform().position().x, 4);
    EXPECT_EQ(zone_probe_->entered, (std::vector<std::string>{"Ball"}));
}

TEST_F(PhysicsTriggers, StaticCollidersDoNotSetOffStaticTriggers) {
    // Without an enabled body the player's collider counts as static, like the zone, and such a
    // pair reports no entry even when fully overlapping.
    player_->get_component<RigidBody>()->set_enabled(false);
    place_player(0);
    EXPECT_TRUE(zone_probe_->entered.empty());
}

TEST_F(PhysicsTriggers, TriggerCarriedByABodyDetectsSceneryItStartsIn) {
    box("Crate", {-5, 0, 3});
    auto* sensor = player_->add_component<SphereCollider>();
    sensor->is_trigger = true;
    // The offset puts the sensor's centre on the crate's face at z 2.5, while the player's solid
    // sphere ends at z 0.5. The entry can therefore only come from the sensor, and nothing has to
    // move for it.
    sensor->center = {0, 0, 2.5f};
    steps(1);
    EXPECT_EQ(player_probe_->entered, (std::vector<std::string>{"Crate"}));
    EXPECT_EQ(player_probe_->last->object().name(), "Crate");
}

TEST_F(PhysicsTriggers, DisabledProbesAndLeavingCollidersHearNothing) {
    // Only this listener is off; the overlap itself still happens and the other side is still
    // told.
    zone_probe_->set_enabled(false);
    place_player(0);
    EXPECT_TRUE(zone_probe_->entered.empty());
    EXPECT_EQ(player_probe_->entered.size(), 1u);

    // Leaving by being switched off, then coming back, is a new entry.
    zone_probe_->set_enabled(true);
    player_->get_component<SphereCollider>()->set_enabled(false);
    steps(2);
    player_->get_component<SphereCollider>()->set_enabled(true);
    steps(2);
    // The single entry is the return; the first one passed while this probe was disabled.
    EXPECT_EQ(zone_probe_->entered.size(), 1u);
}

TEST_F(PhysicsTriggers, CallbacksMayDestroyAndDisableEitherSide) {
    SceneObject* second = box("Second", {-5, 0, 0.5f});
    second->add_component<RigidBody>()->set_kinematic(true);
    // The first entry heard switches the zone's collider off and destroys the player.
    zone_probe_->on_enter_do = [&](TriggerProbe&, Collider& other) {
        // The running function is stored in the zone's probe, so the zone's collider is switched
        // off but the zone object stays.
        zone_->get_component<BoxCollider>()->set_enabled(false);
        engine.destroy(&other.object());
    };
    // Both bodies are moved before stepping, so two entries are due in the same step. After the
    // first callback the second must no longer be delivered.
    player_->transform().set_position({0, 0, 0});
    second->transform().set_position({0, 0, 0.5f});
    steps(3);
    EXPECT_EQ(zone_probe_->entered.size(), 1u);
    EXPECT_EQ(physics.collision_object_count(), 1);  // only the second body is left
    steps(3);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Objects moved by code are where a ray cast looks for them before the next physics step: a static
// collider, a kinematic body and a dynamic one.
TEST_F(PhysicsRaycast, SeesObjectsMovedByCodeBeforeTheNextStep) {
    const struct {
        const char* name;
        float mass;
        bool kinematic;
    } cases[] = {{"Static", 0, false}, {"Kinematic", 1, true}, {"Dynamic", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = box(c.name, {20, 0, 0});
        if (c.mass > 0) {
            RigidBody* b = o->add_component<RigidBody>();
            b->set_mass(c.mass);
            b->set_use_gravity(false);
            b->set_kinematic(c.kinematic);
        }
        // This step settles the object at x = 20 first, so the cast below can succeed only if the
        // later move is noticed.
        steps(1);
        // The box now has its face at z 1.5, in front of Near. A world still holding the old
        // position would report Near instead.
        o->transform().set_position({0, 0, 2});
        // Carries the moved transforms into the world without simulating any time.
        physics.sync_transforms();
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast({0.5f, 0, 0}, {0, 0, 1}, 100, hit));
        EXPECT_EQ(hit.object, o);
        engine.destroy(o);
        // A frame of zero length after the destroy clears the spot for the next case without
        // advancing the simulation.
        engine.step_frame(0);
    }
}

}  // namespace
}  // namespace engine::test
