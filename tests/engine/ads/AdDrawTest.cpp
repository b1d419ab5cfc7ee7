// The ad canvas as the renderer draws it: above a scene canvas of a high sort order, banners in their
// rects and the full-screen ad over everything.
#include "engine/ads/AdSimulation.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

class AdDraw : public RenderTest {
  protected:
    void add_services() override {
        sim = std::make_unique<ads::AdSimulation>(*engine_);
        engine_->add_service(sim.get());
    }
    void remove_services() override {
        engine_->remove_service(sim.get());
        sim.reset();
    }
    std::unique_ptr<ads::AdSimulation> sim;
};

TEST_F(AdDraw, AdsCoverTheGamesCanvas) {
    SceneObject* hud = engine_->create_object("Hud");
    hud->add_component<Canvas>()->sort_order = 1000;
    SceneObject* red = engine_->create_object("Red", hud);
    auto* r = red->add_component<UiRect>();
    r->anchor_min = {0, 0};
    r->anchor_max = {1, 1};
    r->offset_min = r->offset_max = {0, 0};
    red->add_component<Image>()->set_color({1, 0, 0, 1});

    auto banner = sim->primary().create_banner("unit", ads::BannerSize::standard, ads::BannerAnchor::bottom);
    banner->load({});
    std::shared_ptr<ads::PrimaryFullScreenAd> ad;
    sim->primary().load(ads::FullScreenFormat::interstitial, "unit", {},
                        [&](std::shared_ptr<ads::PrimaryFullScreenAd> a, const ads::AdFailure*) { ad = a; });
    // 320x180 screen, 800x450 ad canvas: the banner is 128x20 pixels at the bottom centre.
    const Frame with_banner = draw(40);
    EXPECT_TRUE(near_colour(with_banner.at(160, 162), 41, 56, 92, 12)) << "the banner, above its label";
    EXPECT_TRUE(near_colour(with_banner.at(60, 170), 255, 0, 0)) << "beside the banner";
    EXPECT_TRUE(near_colour(with_banner.at(160, 90), 255, 0, 0)) << "above the banner";

    ASSERT_TRUE(ad);
    ad->show();
    const Frame covered = draw();
    EXPECT_TRUE(near_colour(covered.at(60, 170), 15, 18, 26, 8)) << "the ad's screen over the banner's row";
    EXPECT_TRUE(near_colour(covered.at(20, 90), 15, 18, 26, 8)) << "the ad's screen over the game";
}

}  // namespace
}  // namespace engine::test
