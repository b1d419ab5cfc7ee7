// The renderer on small hand-made scenes: what faces a light is lit, what is switched off is not drawn,
// cameras draw by depth (a covered one not at all), repeated primitives share one draw call, particles and
// depth of field show.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/DepthOfField.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

class RenderScene : public RenderTest {
  protected:
    Camera* make_camera(Vec3 at = {0, 0, 0}, Color clear = {0, 0, 0, 1}, float depth = 0) {
        SceneObject* o = engine_->create_object("Camera");
        o->transform().set_position(at);
        auto* c = o->add_component<Camera>();
        c->clear_color = clear;
        c->depth = depth;
        return c;
    }
    MeshRenderer* make_mesh(const char* mesh, Vec3 at, Vec3 scale = Vec3::one(), Color color = {1, 1, 1, 1}) {
        SceneObject* o = engine_->create_object(mesh);
        o->transform().set_position(at);
        o->transform().set_local_scale(scale);
        auto* m = o->add_component<MeshRenderer>();
        m->mesh = mesh;
        m->color = color;
        return m;
    }
    Light* make_light(const char* kind, Vec3 at, Vec3 euler, float intensity = 1) {
        SceneObject* o = engine_->create_object(kind);
        o->transform().set_position(at);
        o->transform().set_euler_angles(euler);
        auto* l = o->add_component<Light>();
        l->kind = kind;
        l->intensity = intensity;
        return l;
    }
    double centre_luma(const Frame& f, int half = 10) const {
        return f.mean_luma(f.width / 2 - half, f.height / 2 - half, f.width / 2 + half, f.height / 2 + half);
    }
};

// Camera at the origin looking along +z at a box 5 m away; the light falls on the side facing the camera
// or on the side facing away.
TEST_F(RenderScene, OnlyTheSideFacingTheLightIsLit) {
    make_camera();
    make_mesh("box", {0, 0, 5}, {2, 2, 2});
    Light* sun = make_light("directional", {}, {0, 0, 0});  // shines along +z: onto the box's near face
    const double toward = centre_luma(draw());
    sun->transform().set_euler_angles({0, 180, 0});  // along -z: onto its far face
    const double away = centre_luma(draw());
    EXPECT_GT(toward, 200);
    EXPECT_LT(away, toward - 80) << "only the moon's share of fill light";
}

TEST_F(RenderScene, WhatIsSwitchedOffIsNotDrawn) {
    make_camera();
    make_light("directional", {}, {0, 0, 0});
    MeshRenderer* box = make_mesh("box", {0, 0, 5}, {2, 2, 2});
    EXPECT_GT(centre_luma(draw()), 150);
    box->set_enabled(false);
    EXPECT_LT(centre_luma(draw()), 5) << "disabled renderer";
    box->set_enabled(true);
    box->object().set_active(false);
    EXPECT_LT(centre_luma(draw()), 5) << "inactive object";
    box->object().set_active(true);
    box->mesh = "teapot";
    EXPECT_LT(centre_luma(draw()), 5) << "unknown mesh";
    EXPECT_TRUE(log::contains("unknown mesh \"teapot\""));
}

TEST_F(RenderScene, EveryPrimitiveDrawsWhereItStands) {
    make_light("directional", {}, {30, 20, 0});
    make_camera({0, 0, -6});
    for (const char* mesh : {"box", "sphere", "capsule", "cylinder", "cone", "plane", "quad"}) {
        SCOPED_TRACE(mesh);
        MeshRenderer* m = make_mesh(mesh, {0, 0, 0});
        m->emission = {0.5f, 0.5f, 0.5f, 1};
        if (std::string(mesh) == "plane") m->transform().set_euler_angles({-90, 0, 0});  // face the camera
        const Frame f = draw();
        EXPECT_GT(centre_luma(f, 3), 100);
        EXPECT_LT(f.mean_luma(0, 0, 20, 20), 5) << "the corner is background";
        engine_->destroy(&m->object());
    }
}

TEST_F(RenderScene, CamerasDrawByDepth) {
    Camera* red = make_camera({}, {1, 0, 0, 1}, 0);
    Camera* blue = make_camera({}, {0, 0, 1, 1}, 1);
    EXPECT_TRUE(near_colour(draw().at(5, 5), 0, 0, 255));
    blue->depth = -1;
    EXPECT_TRUE(near_colour(draw().at(5, 5), 255, 0, 0));
    red->set_enabled(false);
    EXPECT_TRUE(near_colour(draw().at(5, 5), 0, 0, 255));
    // A camera that clears only depth draws over what the one below drew.
    red->set_enabled(true);
    red->depth = 5;
    red->clear = "depth";
    make_light("directional", {}, {0, 0, 0});
    make_mesh("box", {0, 0, 5}, {1, 1, 1});
    const Frame f = draw();
    EXPECT_TRUE(near_colour(f.at(5, 5), 0, 0, 255));
    EXPECT_GT(centre_luma(f), 150);
}

// A small red box on layer 10 in front of a wall on the default layer, seen through each mask.
TEST_F(RenderScene, ACameraDrawsOnlyTheLayersInItsMask) {
    Camera* cam = make_camera();
    MeshRenderer* near_box = make_mesh("box", {0, 0, 3}, {0.5f, 0.5f, 0.5f}, {0, 0, 0, 1});
    near_box->emission = {1, 0, 0, 1};
    near_box->object().set_layer(10);
    MeshRenderer* wall = make_mesh("box", {0, 0, 10}, {40, 40, 1}, {0, 0, 0, 1});
    wall->emission = {0, 0, 1, 1};
    const struct {
        int mask;
        bool box, wall;
    } cases[] = {{-1, true, true}, {~(1 << 10), false, true}, {1 << 10, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        cam->culling_mask = c.mask;
        const Frame f = draw();
        const Pixel centre = f.at(f.width / 2, f.height / 2), corner = f.at(5, 5);
        if (c.box)
            EXPECT_TRUE(near_colour(centre, 255, 0, 0));
        else
            EXPECT_TRUE(near_colour(centre, 0, 0, c.wall ? 255 : 0));
        EXPECT_TRUE(near_colour(corner, 0, 0, c.wall ? 255 : 0));
    }
}

TEST_F(RenderScene, RepeatedPrimitivesShareOneDrawCall) {
    make_camera({0, 5, -30});
    make_light("directional", {}, {30, 0, 0});
    for (int i = 0; i < 200; ++i)
        make_mesh("box", {static_cast<float>(i % 20) - 10, 0, static_cast<float>(i / 20)});
    draw();
    const render::FrameStats one_kind = renderer_->last_frame();
    for (int i = 0; i < 50; ++i)
        make_mesh("cone", {static_cast<float>(i % 10) - 5, 3, static_cast<float>(i / 10)});
    draw();
    EXPECT_EQ(renderer_->last_frame().draw_calls, one_kind.draw_calls + 1);
    EXPECT_EQ(renderer_->last_frame().triangles - one_kind.triangles,
              50 * static_cast<int>(render::make_primitive(render::Primitive::cone).indices.size() / 3));
}

TEST_F(RenderScene, ASpotLightLightsOnlyItsCone) {
    make_camera({0, 10, 0})->transform().set_euler_angles({90, 0, 0});  // looking straight down
    make_mesh("plane", {0, 0, 0}, {3, 1, 3});
    Light* spot = make_light("spot", {0, 6, 0}, {90, 0, 0}, 3);
    spot->range = 20;
    spot->spot_angle = 30;
    const Frame f = draw();
    EXPECT_GT(centre_luma(f), 60);
    EXPECT_LT(f.mean_luma(0, 0, 20, 20), 5) << "outside the cone";
    spot->intensity = 0;
    EXPECT_LT(centre_luma(draw()), 5);
}

TEST_F(RenderScene, FogHidesWhatIsFar) {
    make_camera();
    make_light("directional", {}, {0, 0, 0});
    make_mesh("box", {0, 0, 60}, {20, 20, 1});
    const double clear = centre_luma(draw());
    SceneObject* o = engine_->create_object("Fog");
    auto* fog = o->add_component<HeightFog>();
    fog->color = {0, 0, 0, 1};
    fog->density = 0.15f;
    fog->height_falloff = 0;
    const double fogged = centre_luma(draw());
    fog->intensity = 0;
    const double cleared = centre_luma(draw());
    EXPECT_GT(clear, 150);
    EXPECT_LT(fogged, 20);
    EXPECT_NEAR(cleared, clear, 2);
}

TEST_F(RenderScene, FireGlowsInFrontOfTheCamera) {
    make_camera({0, 1, -3});
    SceneObject* o = engine_->create_object("Fire");
    auto* fire = o->add_component<ParticleSystem>();
    fire->kind = "fire";
    fire->play();
    const Frame f = draw(30);
    EXPECT_GT(f.mean_luma(f.width / 2 - 20, f.height / 2 - 10, f.width / 2 + 20, f.height / 2 + 30), 20);
    EXPECT_GT(renderer_->last_frame().draw_calls, 0);
    fire->set_enabled(false);
    EXPECT_LT(draw().mean_luma(0, 0, 320, 180), 1);
}

// Sharpness: the squared differences of neighbouring pixels, summed over the frame (a blur spreads an
// edge's step over several pixels, which lowers the sum of squares).
double edge_energy(const Frame& f) {
    double sum = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 1; x < f.width; ++x) {
            const double d = f.at(x, y).luma() - f.at(x - 1, y).luma();
            sum += d * d;
        }
    return sum;
}

// A camera clearing the whole frame above another hides it: the one below is not drawn, and its own depth
// of field (a view nobody sees) does not blur the picture above it. Clearing only depth, it shows through.
TEST_F(RenderScene, ACoveredCameraIsNotDrawnAndItsDepthOfFieldDoesNotApply) {
    Camera* below = make_camera({0, 0, 0}, {1, 0, 0, 1}, 0);
    make_light("directional", {}, {0, 0, 0});
    for (int i = 0; i < 8; ++i)
        make_mesh("box", {static_cast<float>(i) * 4 - 14, 0, 40}, {2, 20, 1});
    const double sharp = edge_energy(draw());
    const int drawn_alone = renderer_->last_frame().draw_calls;
    auto* dof = below->object().add_component<DepthOfField>();
    dof->focus_distance = 2;
    dof->max_blur = 24;
    EXPECT_LT(edge_energy(draw()), sharp * 0.6) << "its own view blurs";

    Camera* above = make_camera({0, 0, 0}, {0, 0, 1, 1}, 1);
    const double covered = edge_energy(draw());
    EXPECT_GT(covered, sharp * 0.85);
    EXPECT_EQ(renderer_->last_frame().draw_calls, drawn_alone) << "one camera's draws, no blur passes";
    above->clear = "depth";
    EXPECT_LT(edge_energy(draw()), sharp * 0.6) << "seen through, the view below keeps its blur";
}

TEST_F(RenderScene, DepthOfFieldBlursWhatIsOutOfFocus) {
    make_camera();
    make_light("directional", {}, {0, 0, 0});
    for (int i = 0; i < 8; ++i)
        make_mesh("box", {static_cast<float>(i) * 4 - 14, 0, 40}, {2, 20, 1});
    const double sharp = edge_energy(draw());
    SceneObject* o = engine_->create_object("Lens");
    auto* dof = o->add_component<DepthOfField>();
    dof->focus_distance = 40;
    dof->max_blur = 24;
    const double focused = edge_energy(draw());
    dof->focus_distance = 2;
    const double blurred = edge_energy(draw());
    // In focus the bars stay sharp (only the black behind them blurs, a little of their light with it).
    EXPECT_GT(focused, sharp * 0.85);
    EXPECT_LT(blurred, focused * 0.6) << "out of focus they blur";
}

}  // namespace
}  // namespace engine::test
