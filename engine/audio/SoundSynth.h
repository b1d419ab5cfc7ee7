// The sound synthesiser: recipes of layered oscillators and noise with envelopes, read from
// assets/sounds/NAME.json and rendered into AudioClips, so the game ships no binary sound files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class Waveform { sine, square, saw, noise };

// One voice of a recipe. Times are in seconds from the start of the sound.
struct SoundLayer {
    Waveform wave = Waveform::sine;
    float start = 0;
    float duration = 0.1f;
    // Hz, swept exponentially from start to end over the duration. For noise: how often a new random value
    // is drawn (smoothly joined), so low figures rumble; 0 is white noise.
    float frequency_start = 440;
    float frequency_end = 440;
    // Attack, decay and release in seconds; sustain is the level (0..1) held between decay and release.
    // The release ends with the layer.
    float attack = 0.005f;
    float decay = 0;
    float sustain = 1;
    float release = 0.005f;
    float volume = 1;
    float low_pass = 0;  // one-pole cut-off in Hz; 0 leaves the layer unfiltered
};

struct SoundRecipe {
    std::vector<SoundLayer> layers;
    float length = 0;  // seconds; 0 is "until the last layer ends"
    float volume = 1;
    bool loopable = false;
    uint32_t seed = 1;  // noise is repeatable: the same recipe always gives the same samples
};

// Reads a recipe:
//   {"loopable": false, "length": 1.0, "volume": 1, "seed": 7,
//    "layers": [{"wave": "sine|square|saw|noise", "start": 0, "duration": 0.3, "frequency": [150, 40],
//                "envelope": {"attack": 0.002, "decay": 0.25, "sustain": 0, "release": 0.05},
//                "volume": 0.8, "low_pass": 800}]}
// "frequency" is a number or [start, end]. On bad data returns false with `error` naming `source`, the JSON
// path and what is wrong.
bool parse_sound_recipe(std::string_view text, std::string_view source, SoundRecipe& out, std::string& error);

// Renders the recipe. Samples stay within -1..1 (a recipe whose layers add up louder is scaled down).
AudioClip synthesise(const SoundRecipe& recipe, std::string name);

// Reads and renders a recipe file; false with `error` set when the file is missing or bad.
bool synthesise_file(const std::string& file, std::string name, AudioClip& out, std::string& error);

}  // namespace engine
