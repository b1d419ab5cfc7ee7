// The game's random numbers: one seeded generator, so a headless run with a given seed repeats exactly.
#pragma once

#include <cstdint>

namespace engine::random {

void seed(uint64_t s);
// Integer in [min, max): max itself is never returned; min when max <= min.
int range(int min, int max);
// Float in [min, max], both ends included.
float range(float min, float max);
// Float in [0, 1].
float value();

}  // namespace engine::random
