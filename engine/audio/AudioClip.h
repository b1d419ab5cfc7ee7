// A sound held in memory: mono float samples at 44100 Hz, made by the synthesiser or in code.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    static constexpr int k_sample_rate = 44100;

    std::string name;
    std::vector<float> samples;  // -1..1
    bool loopable = false;       // written to loop seamlessly (a hint; the source's loop flag decides)

    float length() const { return static_cast<float>(samples.size()) / static_cast<float>(k_sample_rate); }
};

}  // namespace engine
