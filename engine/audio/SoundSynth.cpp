// Recipe reading with precise errors, and the rendering of layers: oscillators, smoothed noise, sweeps,
// envelopes and a one-pole low-pass.
#include "engine/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/data/JsonReader.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Turns the JSON text of a sound recipe into float samples. synthesise_file() reads the text,
// parse_sound_recipe() has RecipeReader check it and fill a SoundRecipe, and synthesise() sizes
// the buffer and has render_layer() add each layer into it before the volume and the peak limit
// are applied to the sum. Ranges are checked in the reader alone; the rendering relies on them,
// for instance on durations above zero when it divides by them. This limit bounds the length of a
// sound and so the size of its buffer.
constexpr float k_max_seconds = 30;

using data::describe_json;
using data::number_text;

// Reads one sound recipe; the first problem is kept as the error.
class RecipeReader : public data::JsonReader {
  public:
    using JsonReader::JsonReader;

    // Builds the path shown in errors: "layers[0]" and "wave" give "layers[0].wave", while a key
    // at the top level stands alone.
    static std::string at(const std::string& path, const char* key) {
        return path.empty() ? key : path + "." + key;
    }

    // An optional number within [min, max], left as it is when absent.
    bool number(const Json& obj, const std::string& path, const char* key, float min, float max, float& out,
                bool required = false) {
        auto it = obj.find(key);
        if (it == obj.end()) return required ? fail(path, std::string("missing \"") + key + "\"") : true;
        return number_in(*it, at(path, key), min, max, out);
    }

    bool recipe(const Json& j, SoundRecipe& out) {
        if (!j.is_object()) return fail("", "expected an object, got " + describe_json(j));
        if (!known_keys(j, "", {"layers", "length", "volume", "loopable", "seed"})) return false;
        if (!number(j, "", "length", 0.001f, k_max_seconds, out.length)) return false;
        if (!number(j, "", "volume", 0, 4, out.volume)) return false;
        if (auto it = j.find("loopable"); it != j.end()) {
            if (!it->is_boolean())
                return fail("loopable", "expected true or false, got " + describe_json(*it));
            out.loopable = it->get<bool>();
        }
        if (auto it = j.find("seed"); it != j.end()) {
            // The type is tested first, so get() runs only on integers; 7.5 is refused here. The
            // upper bound makes the cast to 32 bits lossless.
            if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 0xffffffffLL)
                return fail("seed", "expected a whole number 0 or more, got " + describe_json(*it));
            out.seed = static_cast<uint32_t>(it->get<int64_t>());
        }
        auto layers = j.find("layers");
        if (layers == j.end()) return fail("", "missing \"layers\"");
        if (!layers->is_array() || layers->empty())
            return fail("layers", "expected a non-empty array of layers, got " + describe_json(*layers));
        // The new layers start with the defaults of SoundLayer, and optional keys that are absent
        // leave those in place.
        out.layers.resize(layers->size());
        for (size_t i = 0; i < layers->size(); ++i) {
            const std::string path = "layers[" + std::to_string(i) + "]";
            if (!layer((*layers)[i], path, out.layers[i])) return false;
            const float end = out.layers[i].start + out.layers[i].duration;
            // The check is skipped when no length was given, as the layers then set it. The small
            // slack absorbs float rounding in start + duration: with a length of 0.5, a layer from
            // 0.3 lasting 0.3 is refused, but one ending at 0.50005 passes.
            if (out.length > 0 && end > out.length + 1e-4f)
                return fail(path, "ends at " + number_text(end) + " s, after the sound's length " +
                                      number_text(out.length) + " s");
        }
        return true;
    }

    bool layer(const Json& j, const std::string& path, SoundLayer& out) {
        if (!j.is_object()) return fail(path, "expected a layer object, got " + describe_json(j));
        if (!known_keys(j, path,
                        {"wave", "start", "duration", "frequency", "envelope", "volume", "low_pass"}))
            return false;
        auto wave = j.find("wave");
        if (wave == j.end()) return fail(path, "missing \"wave\" (sine, square, saw or noise)");
        const std::string w = wave->is_string() ? wave->get<std::string>() : "";
        if (w == "sine")
            out.wave = Waveform::sine;
        else if (w == "square")
            out.wave = Waveform::square;
        else if (w == "saw")
            out.wave = Waveform::saw;
        else if (w == "noise")
            out.wave = Waveform::noise;
        else
            return fail(at(path, "wave"), "expected sine, square, saw or noise, got " + describe_json(*wave));
        if (!number(j, path, "start", 0, k_max_seconds, out.start)) return false;
        if (!number(j, path, "duration", 0.001f, k_max_seconds, out.duration, true)) return false;
        // Start and duration may each be within range and still add up to too much, such as 29 +
        // 2.
        if (out.start + out.duration > k_max_seconds)
            return fail(path, "ends after " + number_text(k_max_seconds) + " s (the longest sound)");
        if (!number(j, path, "volume", 0, 4, out.volume)) return false;
        if (auto f = j.find("frequency"); f != j.end()) {
            const std::string fp = at(path, "frequency");
            if (f->is_array()) {
                if (f->size() != 2)
                    return fail(fp, "expected a number or [start, end], got " + describe_json(*f));
                if (!number_in((*f)[0], fp + "[0]", 0, 20000, out.frequency_start)) return false;
                if (!number_in((*f)[1], fp + "[1]", 0, 20000, out.frequency_end)) return false;
            } else {
                if (!number_in(*f, fp, 0, 20000, out.frequency_start)) return false;
                out.frequency_end = out.frequency_start;
            }
        } else if (out.wave == Waveform::noise) {
            out.frequency_start = out.frequency_end = 0;
        }
        if (auto lp = j.find("low_pass"); lp != j.end()) {
            if (!number_in(*lp, at(path, "low_pass"), 0, 20000, out.low_pass)) return false;
            if (out.low_pass > 0 && out.low_pass < 20)
                return fail(at(path, "low_pass"),
                            "expected 0 (off) or 20 to 20000 Hz, got " + describe_json(*lp));
        }
        if (auto env = j.find("envelope"); env != j.end()) {
            const std::string ep = at(path, "envelope");
            if (!env->is_object())
                return fail(ep, "expected {attack, decay, sustain, release}, got " + describe_json(*env));
            if (!known_keys(*env, ep, {"attack", "decay", "sustain", "release"})) return false;
            if (!number(*env, ep, "attack", 0, k_max_seconds, out.attack)) return false;
            if (!number(*env, ep, "decay", 0, k_max_seconds, out.decay)) return false;
            if (!number(*env, ep, "sustain", 0, 1, out.sustain)) return false;
            if (!number(*env, ep, "release", 0, k_max_seconds, out.release)) return false;
        }
        return true;
    }
};

// Small, fast and repeatable: noise from a given seed sounds the same on every machine.
class NoiseSource {
  public:
    explicit NoiseSource(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {
        // Zero would stay zero through the shifts and XORs of next(), giving a constant instead of
        // noise.
        if (state_ == 0) state_ = 1;
    }
    // -1..1
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The top 24 bits fit a float exactly. They run from 0 to 16777215, so the result goes
        // from -1 to just below 1, and 8388608 gives 0.
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

  private:
    uint32_t state_;
};

// The level of the layer t seconds after its start. An attack or decay of zero never reaches its
// division, because its branch cannot then be taken.
float envelope(const SoundLayer& l, float t) {
    float level;
    if (t < l.attack)
        level = t / l.attack;
    else if (t < l.attack + l.decay)
        level = 1 - (1 - l.sustain) * (t - l.attack) / l.decay;
    else
        level = l.sustain;
    // The release is counted back from the end of the layer and scales whatever level holds there,
    // even in mid-attack. A release longer than the layer is cut to its duration: with 0.1 s and a
    // release of 0.3 s, the fade starts at 0 and halves the level at 0.05 s.
    const float release_start = std::max(0.0f, l.duration - l.release);
    if (l.release > 0 && t > release_start)
        level *= std::max(0.0f, (l.duration - t) / (l.duration - release_start));
    return level;
}

void render_layer(const SoundLayer& l, uint32_t seed, std::vector<float>& out) {
    const float rate = static_cast<float>(AudioClip::k_sample_rate);
    const size_t first = static_cast<size_t>(std::lround(l.start * rate));
    // Rounding start and duration separately can pass the end of the buffer by a sample, so the
    // count is cut to the room left; a layer starting beyond the end renders nothing.
    const size_t count = std::min(static_cast<size_t>(std::lround(l.duration * rate)),
                                  out.size() > first ? out.size() - first : 0);
    const bool sweep = l.frequency_start != l.frequency_end;
    // A sweep by ratio needs both ends above zero; with a zero at either end it runs in a straight
    // line. Halfway, [150, 40] is at about 77 Hz and [100, 0] at 50 Hz.
    const bool exponential = sweep && l.frequency_start > 0 && l.frequency_end > 0;
    const float ratio = exponential ? l.frequency_end / l.frequency_start : 1;
    // An alpha of 1 means no filter, and the loop then skips that step; lower cut-offs give a
    // smaller alpha and a slower response.
    const float alpha = l.low_pass > 0 ? 1 - std::exp(-2 * k_pi * l.low_pass / rate) : 1;
    NoiseSource noise(seed);
    float held = noise.next(), target = noise.next();
    // Counted in cycles, from 0 up to 1. Adding f / rate per sample, rather than multiplying f by
    // t, keeps the wave continuous while the frequency sweeps, and double limits the rounding that
    // builds up.
    double phase = 0;
    float filtered = 0;
    for (size_t k = 0; k < count; ++k) {
        const float t = static_cast<float>(k) / rate;
        const float u = t / l.duration;
        float f = l.frequency_start;
        if (exponential)
            f = l.frequency_start * std::pow(ratio, u);
        else if (sweep)
            f = l.frequency_start + (l.frequency_end - l.frequency_start) * u;
        const float p = static_cast<float>(phase);
        float s = 0;
        switch (l.wave) {
            case Waveform::sine:
                s = std::sin(2 * k_pi * p);
                break;
            case Waveform::square:
                s = p < 0.5f ? 1.0f : -1.0f;
                break;
            case Waveform::saw:
                s = 2 * p - 1;
                break;
            case Waveform::noise:
                // Above 0 Hz the value eases from held to target over one cycle: at p = 0.25 it
                // has covered about 16% of the way. At 0 Hz the phase never moves, so a new value
                // is drawn for each sample.
                s = f > 0 ? held + (target - held) * (p * p * (3 - 2 * p)) : noise.next();
                break;
        }
        phase += f / rate;
        while (phase >= 1) {
            phase -= 1;
            // The old target becomes the next starting point, so successive noise cycles join
            // without a step.
            held = target;
            if (l.wave == Waveform::noise) target = noise.next();
        }
        if (alpha < 1) {
            filtered += alpha * (s - filtered);
            s = filtered;
        }
        // The envelope comes after the filter, so the filter's lag cannot carry sound past the
        // release. Adding, not assigning, lets layers overlap.
        out[first + k] += s * envelope(l, t) * l.volume;
    }
}

}  // namespace

AudioClip synthesise(const SoundRecipe& recipe, std::string name) {
    float length = recipe.length;
    if (length <= 0)
        for (const SoundLayer& l : recipe.layers)
            length = std::max(length, l.start + l.duration);
    AudioClip clip;
    clip.name = std::move(name);
    clip.loopable = recipe.loopable;
    // Rounded up so that a fraction of a sample at the end still has room; the buffer must start
    // silent because layers add to it.
    clip.samples.assign(static_cast<size_t>(std::ceil(length * AudioClip::k_sample_rate)), 0.0f);
    for (size_t i = 0; i < recipe.layers.size(); ++i)
        render_layer(recipe.layers[i], recipe.seed + static_cast<uint32_t>(i) * 7919u, clip.samples);
    float peak = 0;
    for (float& s : clip.samples) {
        s *= recipe.volume;
        peak = std::max(peak, std::fabs(s));
    }
    constexpr float k_ceiling = 0.98f;
    // Scaling the whole clip by one factor keeps the balance of the layers, where clipping would
    // distort: a peak of 1.96 halves every sample. Quieter clips are not raised.
    if (peak > k_ceiling)
        for (float& s : clip.samples)
            s *= k_ceiling / peak;
    return clip;
}

bool parse_sound_recipe(std::string_view text, std::string_view source, SoundRecipe& out,
                        std::string& error) {
    RecipeReader reader(source);
    Json j;
    if (!reader.parse(text, j)) {
        error = reader.error();
        return false;
    }
    // Filled on the side and moved out only on success, so a bad recipe leaves the caller's `out`
    // as it was.
    SoundRecipe recipe;
    if (!reader.recipe(j, recipe)) {
        error = reader.error();
        return false;
    }
    out = std::move(recipe);
    return true;
}

bool synthesise_file(const std::string& file, std::string name, AudioClip& out, std::string& error) {
    std::string text;
    if (!data::read_text_file(file, text)) {
        error = file + ": cannot be read (no such sound recipe?)";
        return false;
    }
    SoundRecipe recipe;
    if (!parse_sound_recipe(text, file, recipe, error)) return false;
    out = synthesise(recipe, std::move(name));
    return true;
}

}  // namespace engine
