// Hit tests: which widget a point lands on across canvases, siblings and children, and what is skipped.
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

// Two canvases; in the lower one a panel with two overlapping children, all covering the point (100,100).
class UiHitTest : public UiTest {
  protected:
    UiHitTest() {
        SceneObject* top = canvas("Top", 1);  // created first, yet drawn above for its sort order
        top_badge = widget("Badge", top, 90, 90, 20, 20);
        top_badge->add_component<Image>();
        SceneObject* low = canvas("Low", 0);
        panel = widget("Panel", low, 0, 0, 400, 400);
        panel->add_component<Image>();
        first = widget("First", panel, 50, 50, 100, 100);
        first->add_component<Image>();
        second = widget("Second", panel, 60, 60, 100, 100);
        second->add_component<Text>();
        bare = widget("Bare", panel, 0, 0, 400, 400);  // no graphic, no control: never hit
    }
    SceneObject* top_badge;
    SceneObject* panel;
    SceneObject* first;
    SceneObject* second;
    SceneObject* bare;
};

TEST_F(UiHitTest, PicksTheTopmostAndSkipsWhatCannotTakePointers) {
    const Vec2 p = px(100, 100);
    EXPECT_EQ(ui.hit_test(p), top_badge);  // higher sort order wins over creation order

    top_badge->set_active(false);
    EXPECT_EQ(ui.hit_test(p), second);  // later sibling above the earlier one

    second->get_component<Text>()->set_enabled(false);
    EXPECT_EQ(ui.hit_test(p), first);

    first->get_component<Image>()->raycast_target = false;
    EXPECT_EQ(ui.hit_test(p), panel);  // the parent lies beneath its children

    second->get_component<Text>()->set_enabled(true);
    second->set_active(false);
    EXPECT_EQ(ui.hit_test(p), panel);

    panel->get_component<Image>()->set_enabled(false);
    EXPECT_EQ(ui.hit_test(p), nullptr);
}

TEST_F(UiHitTest, ChildrenAboveTheirParentAndCanvasesOffAreSkipped) {
    SceneObject* on_first = widget("OnFirst", first, 0, 0, 100, 100);
    on_first->add_component<Image>();
    top_badge->set_active(false);
    second->set_active(false);
    EXPECT_EQ(ui.hit_test(px(100, 100)), on_first);

    panel->transform().parent()->object().get_component<Canvas>()->set_enabled(false);
    EXPECT_EQ(ui.hit_test(px(100, 100)), nullptr);
}

TEST_F(UiHitTest, AControlTakesHitsWithoutAGraphicAndReceivesItsChildrensPresses) {
    top_badge->set_active(false);
    // The press on Second (a Text) goes up to the nearest object with controls.
    EXPECT_EQ(ui.hit_test(px(100, 100)), second);
    EXPECT_EQ(ui.press_target_at(px(100, 100)), nullptr);
    panel->add_component<HoldButton>();
    EXPECT_EQ(ui.press_target_at(px(100, 100)), panel);
    EXPECT_EQ(ui.press_target_at(px(500, 500)), nullptr);

    bare->add_component<HoldButton>();  // last sibling, covering the panel
    EXPECT_EQ(ui.hit_test(px(100, 100)), bare);
    EXPECT_EQ(ui.press_target_at(px(100, 100)), bare);
}

}  // namespace
}  // namespace engine::test
