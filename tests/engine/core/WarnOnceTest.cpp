// Warnings said once per holder and once per key, with keys stored only when first warned about.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/WarnOnce.h"

namespace engine {
namespace {

TEST(WarnOnce, SaysYesTheFirstTimeOnlyAndEachHolderForItself) {
    WarnOnce a, b;
    EXPECT_TRUE(a.first());
    EXPECT_FALSE(a.first());
    EXPECT_FALSE(a.first());
    EXPECT_TRUE(a.said());
    EXPECT_FALSE(b.said());
    EXPECT_TRUE(b.first());
}

// A string key that counts how often one is made: a key is made only when first warned about.
struct CountedKey {
    inline static int made = 0;
    std::string text;
    explicit CountedKey(std::string_view t) : text(t) { ++made; }
    bool operator==(std::string_view other) const { return text == other; }
};

TEST(WarnOncePerKey, SaysYesOncePerKeyAndStoresAKeyOnlyOnItsFirstWarning) {
    CountedKey::made = 0;
    WarnOncePerKey<CountedKey> warned;
    EXPECT_TRUE(warned.first(std::string_view("Idle")));
    EXPECT_TRUE(warned.first(std::string_view("Run")));
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_FALSE(warned.first(std::string_view("Idle")));
        EXPECT_FALSE(warned.first(std::string_view("Run")));
    }
    EXPECT_EQ(CountedKey::made, 2);
    EXPECT_EQ(warned.size(), 2u);
    EXPECT_TRUE(warned.said(std::string_view("Run")));
    EXPECT_FALSE(warned.said(std::string_view("Walk")));
    EXPECT_TRUE(warned.first(std::string_view("")));
    EXPECT_FALSE(warned.first(std::string_view(""))) << "the empty key is a key like any other";
}

}  // namespace
}  // namespace engine
