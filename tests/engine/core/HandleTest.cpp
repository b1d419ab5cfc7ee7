// Handles to objects and components: going through one that leads nowhere stops the run with a message,
// whatever the build, rather than reading or writing through a null or freed pointer.
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

class HandleDeathTest : public CoreTest {
  protected:
    // Handles to an object and a component that existed and were destroyed at the end of a frame.
    ObjectRef stale_object;
    Ref<Probe> stale_probe;

    void SetUp() override {
        SceneObject* gone = engine.create_object("gone");
        Probe* probe = make_probe("holder");
        stale_object = gone;
        stale_probe = probe;
        engine.destroy(gone);
        engine.destroy(probe);
        engine.step_frame(0.1f);
        ASSERT_FALSE(stale_object);
        ASSERT_FALSE(stale_probe);
        // A new object may take the freed slot; the old handles must still lead nowhere.
        make_probe("newcomer");
        ASSERT_FALSE(stale_object);
    }
};

constexpr const char* k_message = "dereferenced a handle to nothing";

TEST_F(HandleDeathTest, GoingThroughAnEmptyHandleStops) {
    const ObjectRef empty;
    const Ref<Probe> empty_probe;
    EXPECT_DEATH(empty->set_active(false), k_message);
    EXPECT_DEATH((void)empty->name(), k_message);
    EXPECT_DEATH(empty_probe->Ping(), k_message);
}

TEST_F(HandleDeathTest, GoingThroughAHandleToSomethingDestroyedStops) {
    EXPECT_DEATH(stale_object->set_active(true), k_message);
    EXPECT_DEATH((void)(*stale_object).name(), k_message);
    EXPECT_DEATH(stale_probe->Ping(), k_message);
    EXPECT_DEATH((*stale_probe).pings = 1, k_message);
}

}  // namespace
}  // namespace engine::test
