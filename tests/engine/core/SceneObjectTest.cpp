// Finding a component on an object or below it.
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

class SceneObjectFinds : public CoreTest {};

// The object's own component comes first, then its children's depth first; an inactive branch only when
// asked for.
TEST_F(SceneObjectFinds, ComponentInChildrenSearchesDepthFirstAndSkipsInactiveUnlessAsked) {
    SceneObject* root = engine.create_object("root");
    SceneObject* first = engine.create_object("first", root);
    Probe* deep = make_probe("deep", engine.create_object("middle", first));
    Probe* second = make_probe("second", root);
    EXPECT_EQ(root->get_component_in_children<Probe>(), deep);

    first->set_active(false);
    EXPECT_EQ(root->get_component_in_children<Probe>(), second);
    EXPECT_EQ(root->get_component_in_children<Probe>(true), deep);

    Probe* own = root->add_component<Probe>();
    EXPECT_EQ(root->get_component_in_children<Probe>(), own);
    root->set_active(false);
    EXPECT_EQ(root->get_component_in_children<Probe>(), nullptr);
    EXPECT_EQ(root->get_component_in_children<Probe>(true), own);
}

}  // namespace
}  // namespace engine::test
