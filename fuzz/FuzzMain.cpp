// One libFuzzer program: MORVANE_FUZZ_TARGET names the target it runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"

// Runs the one target named at build time on each input libFuzzer supplies, after a single set-up
// call; a non-empty string from the target counts as a failure.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Target* target = fuzz::find_target(MORVANE_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target \"%s\"\n", MORVANE_FUZZ_TARGET);
        std::abort();
    }
    const std::string problem = target->run({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz target %s: %s\n", MORVANE_FUZZ_TARGET, problem.c_str());
        // Aborting is what makes libFuzzer report the failure and keep the input; a return value
        // would not.
        std::abort();
    }
    return 0;
}
