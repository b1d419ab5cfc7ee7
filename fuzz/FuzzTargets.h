// The fuzz targets' bodies: each reads one input the way the game reads that kind of file and checks what
// must hold of the outcome. The libFuzzer programs and the unit test that replays fuzz/regressions share
// them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fuzz {

// Empty when the input was handled soundly; otherwise what went wrong (the fuzz program aborts on it).
using TargetFunction = std::string (*)(std::string_view input);

struct Target {
    std::string_view name;
    TargetFunction run;
};

std::span<const Target> targets();
const Target* find_target(std::string_view name);

// Once per process, before the first input: registers the game's types and quiets the log.
void initialise();

}  // namespace fuzz
