// The named input axes and the free function game code reads them with.
#include "engine/ui/InputAxes.h"

#include <limits>

#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

// Checks that a store of named floats reads 0 for a name it was not given and keeps values within
// -1 to 1, so -3 reads back as -1. A free function reads the same values through an engine service
// and gives 0 without one.
TEST(InputAxes, StoresClampedValuesByName) {
    InputAxes axes;
    EXPECT_EQ(axes.get("Horizontal"), 0);
    axes.set("Horizontal", 0.5f);
    axes.set("Vertical", -3);
    EXPECT_EQ(axes.get("Horizontal"), 0.5f);
    EXPECT_EQ(axes.get("Vertical"), -1);
    axes.set("Horizontal", 2);
    EXPECT_EQ(axes.get("Horizontal"), 1);
    // NaN compares false with both bounds, so an ordinary range check could let it through.
    axes.set("Vertical", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(axes.get("Vertical"), 0);
}

using InputAxisTest = UiTest;

TEST_F(InputAxisTest, FreeFunctionReadsTheServiceAndIsZeroWithoutIt) {
    ui.set_axis("Vertical", 0.75f);
    EXPECT_EQ(input::axis("Vertical"), 0.75f);
    EXPECT_EQ(input::axis("Horizontal"), 0);
    engine.remove_service(&ui);
    EXPECT_EQ(input::axis("Vertical"), 0);
    engine.add_service(&ui);
}

TEST(InputAxisNoEngine, IsZero) {
    EXPECT_EQ(input::axis("Horizontal"), 0);
}

}  // namespace
}  // namespace engine::test
