/*
 * Constructs an engine and checks that its frame count starts at zero.
 */
#include <gtest/gtest.h>
#include "engine/core/Engine.h"
TEST(Smoke, Builds) {
    engine::Engine e;
    EXPECT_EQ(e.time().frame_count(), 0u);
}
