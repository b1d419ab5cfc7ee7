// The synthesiser: recipe errors, what rendering produces (length, level, pitch, envelope, filter), and
// the game's own recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/audio/SoundBank.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

// Renders JSON sound recipes to samples and measures the result, since exact waveforms would be
// brittle to compare. The helpers reduce a sample range to one number each: level, cycle count or
// high-frequency content. The recipe tests go through render, which parses and then synthesises;
// the error tests stop at the parser or at the file loader and compare message text. The last
// group fetches the game's own sounds from a SoundBank and checks their length, level and loop
// ends.
float peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    // Limiting the end to the size lets the SIZE_MAX default mean up to the last sample; an empty
    // range gives 0.
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

float rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    // Sums in double, as adding tens of thousands of small squares in float would lose precision.
    double sum = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    // The test guards the unsigned subtraction as well as the division: with from past the end, to
    // - from would wrap to a huge number.
    return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

// Upward zero crossings: one per cycle of a periodic wave.
int cycles(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    // Starts one past from because it looks back a sample. A wave that begins at or above zero
    // therefore doesn't have its first cycle counted, so results can be one low.
    for (size_t i = from + 1; i < std::min(to, s.size()); ++i)
        n += s[i - 1] < 0 && s[i] >= 0;
    return n;
}

// Mean absolute difference of neighbouring samples: how much high-frequency content a signal has.
float roughness(const std::vector<float>& s) {
    double sum = 0;
    for (size_t i = 1; i < s.size(); ++i)
        sum += std::fabs(s[i] - s[i - 1]);
    return static_cast<float>(sum / double(s.size()));
}

AudioClip render(const std::string& json) {
    SoundRecipe recipe;
    std::string error;
    // A failed expectation doesn't stop here, and ASSERT_TRUE can't be used in a function that
    // returns a value, so a bad recipe fails the test but is still synthesised.
    EXPECT_TRUE(parse_sound_recipe(json, "test.json", recipe, error)) << error;
    return synthesise(recipe, "test");
}

// Samples per second, so k_rate / 10 as an index means 0.1 s into the sound.
constexpr size_t k_rate = AudioClip::k_sample_rate;

TEST(SoundSynth, RendersTheRecipesLengthAtTheRightPitch) {
    AudioClip tone = render(R"({"layers": [{"wave": "sine", "duration": 0.5, "frequency": 440}]})");
    EXPECT_EQ(tone.samples.size(), k_rate / 2);
    EXPECT_NEAR(tone.length(), 0.5f, 1e-4f);
    // 440 Hz for 0.5 s is 220 cycles, give or take the one at the edge.
    EXPECT_NEAR(cycles(tone.samples, 0, tone.samples.size()), 220, 1);
    // A full-scale sine has an RMS of 1 / sqrt(2), about 0.707, so this also checks that a layer
    // without volume or envelope plays at full level.
    EXPECT_NEAR(rms(tone.samples), 1 / std::sqrt(2.0f), 0.02f);

    // A sweep starts at its first frequency and ends at its second.
    AudioClip sweep = render(R"({"layers": [{"wave": "saw", "duration": 1, "frequency": [200, 800]}]})");
    // A tenth of a second at 200 Hz holds 20 cycles and at 800 Hz holds 80. The tolerances allow
    // for the pitch moving within each window.
    EXPECT_NEAR(cycles(sweep.samples, 0, k_rate / 10), 20, 3);
    EXPECT_NEAR(cycles(sweep.samples, k_rate * 9 / 10, k_rate), 80, 8);

    // An explicit length pads with silence after the last layer; layers may start late.
    AudioClip padded = render(R"({"length": 2, "layers": [{"wave": "square", "start": 0.5, "duration": 0.5,
                                                           "frequency": 100}]})");
    EXPECT_EQ(padded.samples.size(), 2 * k_rate);
    // The layer sounds from 0.5 s to 1 s. The silent windows stop a sample before it and begin ten
    // after it, so rounding at the edges doesn't matter.
    EXPECT_EQ(peak(padded.samples, 0, k_rate / 2 - 1), 0);
    EXPECT_GT(peak(padded.samples, k_rate / 2, k_rate), 0.5f);
    EXPECT_EQ(peak(padded.samples, k_rate + 10), 0);
}

TEST(SoundSynth, EnvelopeShapesTheLevelAndTheReleaseEndsInSilence) {
    // A square wave suits this because its magnitude is the envelope itself. The level climbs to
    // 0.5 at 0.1 s, falls to 0.5 * 0.5 = 0.25 by 0.3 s, holds until 0.8 s and is released by 1 s.
    AudioClip c = render(R"({"layers": [{"wave": "square", "duration": 1, "frequency": 100, "volume": 0.5,
        "envelope": {"attack": 0.1, "decay": 0.2, "sustain": 0.5, "release": 0.2}}]})");
    // The first 0.01 s is a tenth of the attack, so a straight rise has reached 0.05.
    EXPECT_LT(peak(c.samples, 0, k_rate / 100), 0.055f);                            // rising
    EXPECT_NEAR(peak(c.samples, k_rate / 10 - 50, k_rate / 10 + 50), 0.5f, 0.01f);  // top of the attack
    EXPECT_NEAR(peak(c.samples, k_rate / 2, k_rate * 7 / 10), 0.25f, 0.01f);        // sustain
    EXPECT_LT(peak(c.samples, k_rate - 50), 0.005f);                                // released
}

TEST(SoundSynth, LoudLayersAreScaledIntoRangeAndNoiseIsRepeatable) {
    const char* loud = R"({"seed": 4, "layers": [
        {"wave": "square", "duration": 0.3, "frequency": 60, "volume": 4},
        {"wave": "noise", "duration": 0.3, "volume": 4}]})";
    AudioClip a = render(loud), b = render(loud);
    // Two layers at volume 4 could add up to 8. The pair of checks wants them scaled to just about
    // full range, neither overflowing nor made needlessly quiet.
    EXPECT_LE(peak(a.samples), 1.0f);
    EXPECT_GT(peak(a.samples), 0.9f);
    EXPECT_EQ(a.samples, b.samples);
    // The same recipe apart from the seed; the square layer doesn't depend on chance, so the
    // difference comes from the noise.
    AudioClip other_seed = render(R"({"seed": 5, "layers": [
        {"wave": "square", "duration": 0.3, "frequency": 60, "volume": 4},
        {"wave": "noise", "duration": 0.3, "volume": 4}]})");
    EXPECT_NE(a.samples, other_seed.samples);
}

TEST(SoundSynth, LowPassAndSlowNoiseTakeTheHissOut) {
    AudioClip white = render(R"({"layers": [{"wave": "noise", "duration": 0.5}]})");
    AudioClip filtered = render(R"({"layers": [{"wave": "noise", "duration": 0.5, "low_pass": 300}]})");
    AudioClip slow = render(R"({"layers": [{"wave": "noise", "duration": 0.5, "frequency": 200}]})");
    // A silent clip has a roughness of 0 and would pass the comparisons below, so the levels are
    // checked first.
    EXPECT_GT(rms(white.samples), 0.3f);
    EXPECT_GT(rms(filtered.samples), 0.01f);
    EXPECT_GT(rms(slow.samples), 0.1f);
    EXPECT_LT(roughness(filtered.samples), roughness(white.samples) / 5);
    EXPECT_LT(roughness(slow.samples), roughness(white.samples) / 10);
}

struct BadRecipe {
    const char* label;
    const char* text;
    // A part of the expected error, searched for anywhere in it; the file name in front is checked
    // separately.
    const char* message;
};
void PrintTo(const BadRecipe& c, std::ostream* os) {
    *os << c.label;
}

class SoundRecipeErrors : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(SoundRecipeErrors, NameTheFileThePathAndTheProblem) {
    SoundRecipe recipe;
    std::string error;
    EXPECT_FALSE(parse_sound_recipe(GetParam().text, "sounds/x.json", recipe, error));
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(error.rfind("sounds/x.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Messages give the place as a path with indexes from 0, so layers[1] is the second layer. The
// overflow case also pins the column, counted from 1: 54 characters come before -1e999, hence
// column 55. In layer_past_length, 0.8 + 0.5 = 1.3 s runs past the stated 1 s.
const BadRecipe k_bad_recipes[] = {
    {"not_json", "{\"layers\": [", "not valid JSON"},
    {"overflow", R"({"layers": [{"wave": "sine", "duration": 1, "volume": -1e999}]})",
     "layers[0].volume: number overflow parsing '-1e999' (line 1, column 55)"},
    {"no_layers", "{}", "missing \"layers\""},
    {"empty_layers", R"({"layers": []})", "layers: expected a non-empty array"},
    {"unknown_key", R"({"layers": [{"wave": "sine", "duration": 1}], "loop": true})", "unknown key \"loop\""},
    {"bad_wave", R"({"layers": [{"wave": "triangle", "duration": 1}]})",
     "layers[0].wave: expected sine, square, saw or noise, got \"triangle\""},
    {"no_duration", R"({"layers": [{"wave": "sine"}]})", "layers[0]: missing \"duration\""},
    {"zero_duration", R"({"layers": [{"wave": "sine", "duration": 0}]})",
     "layers[0].duration: expected 0.001 to 30"},
    {"sweep_too_short", R"({"layers": [{"wave": "sine", "duration": 1, "frequency": [100]}]})",
     "layers[0].frequency: expected a number or [start, end]"},
    {"frequency_text", R"({"layers": [{"wave": "sine", "duration": 1, "frequency": [100, "high"]}]})",
     "layers[0].frequency[1]: expected a number, got \"high\""},
    {"sustain_above_one",
     R"({"layers": [{"wave": "saw", "duration": 1}, {"wave": "sine", "duration": 1, "envelope": {"sustain": 1.5}}]})",
     "layers[1].envelope.sustain: expected 0 to 1, got 1.5"},
    {"envelope_typo", R"({"layers": [{"wave": "sine", "duration": 1, "envelope": {"atack": 0.1}}]})",
     "layers[0].envelope: unknown key \"atack\""},
    {"low_pass_too_low", R"({"layers": [{"wave": "noise", "duration": 1, "low_pass": 5}]})",
     "layers[0].low_pass: expected 0 (off) or 20 to 20000 Hz"},
    {"layer_past_length", R"({"length": 1, "layers": [{"wave": "sine", "start": 0.8, "duration": 0.5}]})",
     "layers[0]: ends at 1.3 s, after the sound's length 1 s"},
    {"loopable_text", R"({"loopable": "yes", "layers": [{"wave": "sine", "duration": 1}]})",
     "loopable: expected true or false"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SoundRecipeErrors, ::testing::ValuesIn(k_bad_recipes),
                         [](const ::testing::TestParamInfo<BadRecipe>& p) {
                             // The label becomes part of the test name, so it must be unique and
                             // made of letters, digits and underscores.
                             return std::string(p.param.label);
                         });

TEST(SoundSynth, ABadRecipeFileReportsTheFileAndTheProblem) {
    const std::string folder = std::string(MORVANE_TEST_DIR) + "/engine/audio/sounds";
    AudioClip clip;
    std::string error;
    EXPECT_FALSE(synthesise_file(folder + "/broken.json", "broken", clip, error));
    // Searches rather than testing for a prefix, because the name may follow the folder path.
    EXPECT_NE(error.find("broken.json: layers[0].envelope.sustain: expected 0 to 1, got 1.5"),
              std::string::npos)
        << error;
    EXPECT_FALSE(synthesise_file(folder + "/absent.json", "absent", clip, error));
    EXPECT_NE(error.find("absent.json: cannot be read"), std::string::npos) << error;
}

struct GameSound {
    const char* name;
    float length;
    bool loopable;
};
void PrintTo(const GameSound& c, std::ostream* os) {
    *os << c.name;
}

class GameSounds : public ::testing::TestWithParam<GameSound> {};

TEST_P(GameSounds, SynthesiseToTheirLengthAudibleAndInRange) {
    // Keeps the previous setting so that it can be put back.
    const bool was_quiet = log::set_quiet(true);
    SoundBank bank(SoundBank::default_folder());
    auto clip = bank.find(GetParam().name);
    // Restored before the assertion, which leaves the function on failure and would otherwise keep
    // the log quiet for later tests.
    log::set_quiet(was_quiet);
    ASSERT_TRUE(clip) << GetParam().name;
    EXPECT_NEAR(clip->length(), GetParam().length, 1e-3f);
    EXPECT_EQ(clip->loopable, GetParam().loopable);
    EXPECT_LE(peak(clip->samples), 1.0f);
    EXPECT_GT(peak(clip->samples), 0.1f);
    EXPECT_GT(rms(clip->samples), 0.005f);
    // Checked sample by sample because peak passes over NaN: std::max keeps its first argument
    // when the comparison is false.
    for (float s : clip->samples)
        ASSERT_TRUE(std::isfinite(s));
    if (GetParam().loopable) {
        // A loop joins without a click: both ends are quiet.
        EXPECT_LT(std::fabs(clip->samples.front()), 0.02f);
        EXPECT_LT(std::fabs(clip->samples.back()), 0.02f);
    }
}

// Lengths must match to a millisecond, so a recipe whose length or loopable flag changes needs its
// row changed too.
INSTANTIATE_TEST_SUITE_P(
    Recipes, GameSounds,
    ::testing::Values(GameSound{"footsteps", 1.0f, true}, GameSound{"breathing", 3.4f, true},
                      GameSound{"gunshot", 1.2f, false}, GameSound{"zombie_groan", 1.9f, false},
                      GameSound{"click", 0.04f, false}),
    [](const ::testing::TestParamInfo<GameSound>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine::test
