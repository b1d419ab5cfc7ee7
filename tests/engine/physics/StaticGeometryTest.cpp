// Static geometry for the navigation mesh: which colliders count, where their triangles land, and that
// every triangle faces out of its solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/StaticGeometry.h"

namespace engine {
namespace {

// Builds small scenes of colliders, turns them into one triangle list and checks that list's size,
// position, facing and closure. Each test adds objects to the fixture's engine, calls collect()
// and then reads the shared vertices and indices. Repeated calls in one test rely on collect()
// replacing the earlier result, as a later count of zero shows.
class PhysicsStaticGeometry : public ::testing::Test {
  protected:
    // The engine member is already built when this body runs; the types are registered before a
    // test adds its first collider.
    PhysicsStaticGeometry() {
        register_physics_types();
        was_quiet_ = log::set_quiet(true);
    }
    ~PhysicsStaticGeometry() override { log::set_quiet(was_quiet_); }

    // Bit n of the mask stands for layer n, so the default ~0u takes all 32 layers.
    void collect(uint32_t mask = ~0u) { collect_static_geometry(engine, vertices, indices, mask); }
    size_t triangles() const { return indices.size() / 3; }

    // Every triangle's normal, cross(b - a, c - a), points away from `inside`.
    void expect_outward(Vec3 inside) const {
        // Holds for convex solids, where an interior point lies behind each face. An empty list
        // passes without a check, so callers assert the triangle count first.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            Vec3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
            Vec3 n = (b - a).cross(c - a);
            Vec3 centroid = (a + b + c) / 3.0f;
            // Strictly greater than zero, so a triangle with no area fails too: its normal is
            // zero.
            EXPECT_GT(n.dot(centroid - inside), 0) << "triangle " << i / 3;
        }
    }
    void expect_bounds(Vec3 lo, Vec3 hi, float tolerance = 1e-4f) const {
        // Starting from a real vertex avoids sentinel extremes, and at(0) throws on an empty list
        // instead of reading past it.
        Vec3 mn = vertices.at(0), mx = vertices.at(0);
        for (Vec3 v : vertices) {
            mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
            mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
        }
        EXPECT_NEAR(mn.x, lo.x, tolerance);
        EXPECT_NEAR(mn.y, lo.y, tolerance);
        EXPECT_NEAR(mn.z, lo.z, tolerance);
        EXPECT_NEAR(mx.x, hi.x, tolerance);
        EXPECT_NEAR(mx.y, hi.y, tolerance);
        EXPECT_NEAR(mx.z, hi.z, tolerance);
    }

    Engine engine;
    std::vector<Vec3> vertices;
    std::vector<int> indices;

  private:
    bool was_quiet_ = false;
};

TEST_F(PhysicsStaticGeometry, BoxIsTwelveOutwardTrianglesPlacedAndScaledInWorld) {
    SceneObject* parent = engine.create_object("Parent");
    parent->transform().set_local_position({10, 0, 0});
    parent->transform().set_local_scale({2, 2, 2});
    SceneObject* o = engine.create_object("Crate", parent);
    o->transform().set_local_position({0, 1, 0});
    o->transform().set_local_scale({1, 0.5f, 1});
    auto* box = o->add_component<BoxCollider>();
    // Times the world scale (2, 1, 2) this is 2 x 2 x 6, hence 1, 1 and 3 either side of the
    // centre.
    box->size = {1, 2, 3};
    box->center = {0, 1, 0};

    collect();
    ASSERT_EQ(triangles(), 12u);
    // World scale (2, 1, 2); centre at parent + 2 * (0,1,0) + scale * (0,1,0) = (10, 3, 0).
    expect_bounds({9, 2, -3}, {11, 4, 3});
    expect_outward({10, 3, 0});
}

TEST_F(PhysicsStaticGeometry, RotatedBoxFollowsRotation) {
    SceneObject* o = engine.create_object("Wall");
    // A quarter turn about y swaps the x and z extents: the length of 4 ends up as -2 to 2 along
    // z.
    o->transform().set_rotation(Quat::euler(0, 90, 0));
    o->add_component<BoxCollider>()->size = {4, 1, 1};
    collect();
    expect_bounds({-0.5f, -0.5f, -2}, {0.5f, 0.5f, 2});
}

TEST_F(PhysicsStaticGeometry, RoundShapesAreClosedOutwardMeshesWithinTheirBounds) {
    struct Case {
        const char* name;
        int direction;  // -1: a sphere
        // From the centre to the extreme on each axis. A capsule's height includes its caps, so
        // height 4 reaches 2 along its axis, not 2 plus the radius.
        Vec3 half_bounds;
    };
    const Case cases[] = {
        {"sphere", -1, {1, 1, 1}},
        {"capsule x", 0, {2, 1, 1}},
        {"capsule y", 1, {1, 2, 1}},
        {"capsule z", 2, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = engine.create_object(c.name);
        o->transform().set_position({0, 5, 0});
        if (c.direction < 0) {
            o->add_component<SphereCollider>()->radius = 1;
        } else {
            auto* cap = o->add_component<CapsuleCollider>();
            cap->radius = 1;
            cap->height = 4;
            cap->direction = c.direction;
        }
        collect();
        ASSERT_GT(triangles(), 12u);
        expect_outward({0, 5, 0});
        // Coarse rings: the extremes along the axis are exact (poles); across it within one ring's sag.
        expect_bounds(Vec3{0, 5, 0} - c.half_bounds, Vec3{0, 5, 0} + c.half_bounds, 0.15f);
        // A closed surface: every edge is shared by exactly two triangles, once each way.
        std::vector<std::pair<int, int>> edges;
        // Edges are compared by index, not position, so neighbouring triangles must share
        // vertices: a seam of duplicated points would count as open.
        for (size_t i = 0; i < indices.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                edges.emplace_back(indices[i + k], indices[i + (k + 1) % 3]);
        for (auto [a, b] : edges)
            EXPECT_EQ(std::count(edges.begin(), edges.end(), std::make_pair(b, a)), 1) << a << "-" << b;
        // Each case needs the scene to itself: a leftover x capsule would stretch the next case's
        // bounds to 2 on x, where 1 is expected.
        engine.destroy(o);
        engine.step_frame(0.01f);
    }
}

TEST_F(PhysicsStaticGeometry, MeshIsTakenAsGivenAndBadMeshesAreLeftOut) {
    SceneObject* o = engine.create_object("Ramp");
    o->transform().set_position({0, 1, 0});
    o->transform().set_local_scale({2, 1, 1});
    auto* mesh = o->add_component<MeshCollider>();
    // Wound so that cross((0,0,1), (1,0,0)) = (0,1,0): the face looks up.
    mesh->vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    mesh->triangles = {0, 1, 2};
    collect();
    ASSERT_EQ(triangles(), 1u);
    EXPECT_EQ(vertices[2], (Vec3{2, 1, 0}));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));

    // Scaling x by -2 alone would turn the normal into (0,-2,0), so the collection has to reverse
    // the winding to keep it up.
    o->transform().set_local_scale({-2, 1, 1});  // a mirror keeps the face up
    collect();
    Vec3 n = (vertices[indices[1]] - vertices[indices[0]]).cross(vertices[indices[2]] - vertices[indices[0]]);
    EXPECT_GT(n.y, 0);

    // Index 3 is one past the three vertices. The mesh is dropped and the log names its object,
    // even while quiet.
    mesh->triangles = {0, 1, 3};
    collect();
    EXPECT_EQ(triangles(), 0u);
    EXPECT_TRUE(log::contains("MeshCollider on \"Ramp\""));
}

TEST_F(PhysicsStaticGeometry, OnlyActiveSolidStaticCollidersOnMaskedLayersCount) {
    auto make = [&](const char* name) {
        SceneObject* o = engine.create_object(name);
        o->add_component<BoxCollider>();
        return o;
    };
    make("Ground");
    make("Trigger")->get_component<BoxCollider>()->is_trigger = true;
    make("Inactive")->set_active(false);
    make("Disabled")->get_component<BoxCollider>()->set_enabled(false);
    // A live, non-kinematic body makes its collider movable and leaves it out; the kinematic and
    // the disabled body below do not.
    make("Crate")->add_component<RigidBody>();
    make("Door")->add_component<RigidBody>()->set_kinematic(true);
    make("Sleeping crate")->add_component<RigidBody>()->set_enabled(false);
    make("Water")->set_layer(4);

    collect();
    EXPECT_EQ(triangles(), 4 * 12u);  // ground, kinematic door, crate without a live body, water
    // Clears bit 4 alone, so only the water box drops out: 48 triangles become 36.
    collect(~(1u << 4));
    EXPECT_EQ(triangles(), 3 * 12u);
}

}  // namespace
}  // namespace engine
