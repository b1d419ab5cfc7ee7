// Level 2 as the player sees it: loaded through the scene library with the game's services and drawn at
// 640 x 360 through the offscreen driver. The frame must show a lit place, not an empty or flat image;
// the torch must light the middle of the view; the level with its HUD must stay within its draw-call
// budget. The frames are left in /tmp as PNGs to look at.
#include <gtest/gtest.h>

#include "engine/data/SceneData.h"
#include "engine/render/Camera.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

class Level02Render : public RenderTest {
  protected:
    Level02Render() {
        width_ = 640;
        height_ = 360;
    }
    void add_services() override {
        register_game_types();
        ASSERT_TRUE(library_.load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates").empty());
        engine_->set_scene_builder(&library_);
        engine_->set_store(&store_);
        store_.write("Torches", 4);  // the starting torch, as the menu's first run gives it
        services_ = std::make_unique<ServiceSet>(*engine_);
    }
    void remove_services() override { services_.reset(); }
    // Loads the level and plays past its objective screen, as the player does.
    bool load_level() {
        if (!engine_->load_scene_now({2, "Level 2", std::string(MORVANE_DATA_DIR) + "/scenes/level02.json"}))
            return false;
        advance(0.5f);
        SceneObject* play = engine_->find_by_name("Play Button");
        Button* button = play ? play->get_component<Button>() : nullptr;
        if (!button) return false;
        button->click();
        advance(4);  // past the fade-in
        return true;
    }
    // Game time passing without drawing.
    void advance(float seconds) {
        engine_->set_rendering(false);
        for (float t = 0; t < seconds; t += 1.0f / 60)
            engine_->step_frame(1.0f / 60);
        engine_->set_rendering(true);
    }

    MemoryStore store_;
    data::SceneLibrary library_;
    std::unique_ptr<ServiceSet> services_;
};

TEST_F(Level02Render, ShowsATorchLitNight) {
    ASSERT_TRUE(load_level());
    const Frame f = draw();
    f.save("/tmp/morvane_level02.png");
    const render::FrameStats stats = renderer_->last_frame();
    EXPECT_GT(stats.triangles, 1000);
    EXPECT_LT(stats.draw_calls, 60) << "repeated primitives are drawn together";

    EXPECT_GT(f.luma_variance(), 40) << "the frame is nearly uniform";
    const double mean = f.mean_luma(0, 0, f.width, f.height);
    EXPECT_GT(mean, 4) << "the frame is black";
    EXPECT_LT(mean, 120) << "a night should be dark";

    // The torch lights the ground in the middle of the view, below the horizon; the corners (sky, far
    // ground) stay dark. The HUD sits in the corners: measure the scene without it.
    SceneObject* hud = engine_->find_by_name("Canvas");
    ASSERT_NE(hud, nullptr);
    hud->set_active(false);
    const Frame scene = draw(1);
    scene.save("/tmp/morvane_level02_scene.png");
    const int w = f.width, h = f.height, cw = w / 8, ch = h / 8;
    const double centre = scene.mean_luma(w / 2 - cw, h / 2 + ch, w / 2 + cw, h / 2 + 3 * ch);
    const double corners = (scene.mean_luma(0, 0, cw, ch) + scene.mean_luma(w - cw, 0, w, ch) +
                            scene.mean_luma(0, h - ch, cw, h) + scene.mean_luma(w - cw, h - ch, w, h)) /
                           4;
    EXPECT_GT(centre, corners * 1.5 + 5) << "centre " << centre << ", corners " << corners;
}

TEST_F(Level02Render, TheTorchMakesTheDifference) {
    ASSERT_TRUE(load_level());
    const Frame lit = draw();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Transform* torch = cam->transform().find("Hand/Torch/Torch Light");
    ASSERT_NE(torch, nullptr);
    torch->object().set_active(false);
    const Frame dark = draw(1);
    dark.save("/tmp/morvane_level02_no_torch.png");
    const int w = lit.width, h = lit.height;
    EXPECT_GT(lit.mean_luma(w / 3, h / 2, 2 * w / 3, h), dark.mean_luma(w / 3, h / 2, 2 * w / 3, h) + 8);
}

}  // namespace
}  // namespace engine::test
