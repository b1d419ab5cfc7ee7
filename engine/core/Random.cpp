// A small fast generator (xoshiro-style splitmix seeding) with the ranges the game uses.
#include "engine/core/Random.h"

namespace engine::random {
namespace {

// Draws share these two words of state: next() advances them, value() and the integer range()
// reduce its output, and the float range() scales value(). One extra draw therefore shifts all
// later results for the same seed.
uint64_t g_state[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t next() {
    // xorshift128+
    uint64_t s1 = g_state[0];
    const uint64_t s0 = g_state[1];
    g_state[0] = s0;
    s1 ^= s1 << 23;
    g_state[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return g_state[1] + s0;
}

}  // namespace

void seed(uint64_t s) {
    // Each splitmix() call advances s, so the two words differ. Two zero words would make next()
    // return 0 forever.
    g_state[0] = splitmix(s);
    g_state[1] = splitmix(s);
}

int range(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow int: the full int range spans 4294967295.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

float value() {
    // The top 24 bits fit a float exactly; 16777215 / 16777215 gives the included 1.
    return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float range(float min, float max) {
    return min + (max - min) * value();
}

}  // namespace engine::random
