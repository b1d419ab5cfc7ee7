// Sampling of keyframed tracks and the clip file reader with its error messages.
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/data/JsonReader.h"

namespace engine {

// These names double as the spelling used in clip files, because parse_wrap_mode compares against
// them. A new mode needs a case here and an entry in that function's list, or files cannot select
// it. The "?" is for a value outside the enum.
const char* wrap_mode_name(WrapMode mode) {
    switch (mode) {
        case WrapMode::once:
            return "once";
        case WrapMode::loop:
            return "loop";
        case WrapMode::clamp:
            return "clamp";
    }
    return "?";
}

// The match is exact and case-sensitive: "loop" is accepted, "Loop" is not. When nothing matches,
// `out` keeps its old value.
bool parse_wrap_mode(std::string_view text, WrapMode& out) {
    for (WrapMode m : {WrapMode::once, WrapMode::loop, WrapMode::clamp})
        if (text == wrap_mode_name(m)) {
            out = m;
            return true;
        }
    return false;
}

namespace {

// The index of the first key after `t` (keys sorted by time), and the blend towards it from the one before.
template <class V>
bool bracket(const std::vector<Keyframe<V>>& keys, float t, size_t& next, float& blend) {
    if (keys.empty()) return false;
    // upper_bound finds the first key strictly later than `t`, so a time exactly on a key starts
    // the blend at that key. Keys at 0, 1 and 3 with t = 1.5 give next = 2 and blend = 0.5 / 2 =
    // 0.25. When two keys share a time, the later one in the list holds from that moment on, which
    // makes a jump.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float value, const Keyframe<V>& k) { return value < k.time; });
    next = static_cast<size_t>(it - keys.begin());
    // Before the first key, or from the last key onwards, there is no pair to blend. Callers must
    // test for both cases before indexing: keys[next - 1] is out of range in the first and
    // keys[next] in the second.
    if (next == 0 || next == keys.size()) {
        blend = 0;
        return true;
    }
    const float span = keys[next].time - keys[next - 1].time;
    // With sorted keys the span is above zero, since the earlier key is at or before `t` and the
    // later one after it. The guard keeps a zero span from dividing.
    blend = span > 0 ? (t - keys[next - 1].time) / span : 1.0f;
    return true;
}

}  // namespace

// A track without vec3 keys gives a default Vec3, which is also what a rotation or float track
// built by the functions below returns here.
Vec3 AnimationTrack::sample_vec3(float t) const {
    size_t next;
    float blend;
    if (!bracket(vec3_keys, t, next, blend)) return {};
    if (next == 0) return vec3_keys.front().value;
    if (next == vec3_keys.size()) return vec3_keys.back().value;
    return lerp(vec3_keys[next - 1].value, vec3_keys[next].value, blend);
}

Quat AnimationTrack::sample_rotation(float t) const {
    size_t next;
    float blend;
    if (!bracket(rotation_keys, t, next, blend)) return {};
    if (next == 0) return rotation_keys.front().value;
    if (next == rotation_keys.size()) return rotation_keys.back().value;
    return slerp(rotation_keys[next - 1].value, rotation_keys[next].value, blend);
}

float AnimationTrack::sample_float(float t) const {
    size_t next;
    float blend;
    if (!bracket(float_keys, t, next, blend)) return 0;
    if (next == 0) return float_keys.front().value;
    if (next == float_keys.size()) return float_keys.back().value;
    const float a = float_keys[next - 1].value;
    return a + (float_keys[next].value - a) * blend;
}

// Keys are taken as given, neither sorted nor checked, so the caller must pass them in time order
// for the binary search in bracket to work.
AnimationTrack AnimationTrack::position(std::string path, std::vector<Keyframe<Vec3>> keys) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = TrackProperty::position;
    t.vec3_keys = std::move(keys);
    return t;
}

// Scale and position share vec3_keys, so the track is built as a position and then relabelled.
AnimationTrack AnimationTrack::scale(std::string path, std::vector<Keyframe<Vec3>> keys) {
    AnimationTrack t = position(std::move(path), std::move(keys));
    t.property = TrackProperty::scale;
    return t;
}

// Angles are converted key by key, which loses the direction and number of turns. Keys at 0 and
// 270 degrees about one axis blend 90 degrees backwards; a key at 135 between them keeps the turn
// going forwards.
AnimationTrack AnimationTrack::rotation(std::string path, const std::vector<Keyframe<Vec3>>& euler_degrees) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = TrackProperty::rotation;
    t.rotation_keys.reserve(euler_degrees.size());
    for (const auto& k : euler_degrees)
        t.rotation_keys.push_back({k.time, Quat::euler(k.value)});
    return t;
}

// The component and field names are not looked up here. AnimationPlayer::bind checks them against
// the target when the clip starts, and warns there if they do not fit.
AnimationTrack AnimationTrack::float_field(std::string path, std::string component_type, std::string field,
                                           std::vector<Keyframe<float>> keys) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = TrackProperty::float_field;
    t.component_type = std::move(component_type);
    t.field = std::move(field);
    t.float_keys = std::move(keys);
    return t;
}

// ---- clip files ------------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;
using data::describe_json;
using data::number_text;

// Reads one clip file; the first problem is kept as the error.
class ClipReader : public data::JsonReader {
  public:
    using JsonReader::JsonReader;

    // The length is read before the tracks because track() checks key times against it. A missing
    // "wrap" leaves the clip's default, which is once.
    bool clip(const Json& j, AnimationClip& out) {
        if (!j.is_object()) return fail("", "expected an object, got " + describe_json(j));
        if (!known_keys(j, "", {"length", "wrap", "tracks"})) return false;
        auto len = j.find("length");
        if (len == j.end()) return fail("", "missing \"length\" (seconds)");
        if (!number(*len, "length", out.length)) return false;
        // Written as a negated comparison so that NaN is refused along with negative lengths.
        if (!(out.length >= 0))
            return fail("length", "expected 0 or more seconds, got " + describe_json(*len));
        if (auto w = j.find("wrap"); w != j.end()) {
            // The type test must come first, because get<std::string>() throws on a value that is
            // not a string.
            if (!w->is_string() || !parse_wrap_mode(w->get<std::string>(), out.wrap))
                return fail("wrap", "expected \"once\", \"loop\" or \"clamp\", got " + describe_json(*w));
        }
        auto tracks = j.find("tracks");
        if (tracks == j.end()) return true;
        if (!tracks->is_array()) return fail("tracks", "expected an array, got " + describe_json(*tracks));
        out.tracks.resize(tracks->size());
        for (size_t i = 0; i < tracks->size(); ++i)
            if (!track((*tracks)[i], "tracks[" + std::to_string(i) + "]", out.length, out.tracks[i]))
                return false;
        return true;
    }

    // Fills `out` by appending keys, so it must start as an empty track. `path` is the JSON
    // position used in errors and grows on the way down, for example to "tracks[2].keys[0].time".
    bool track(const Json& j, const std::string& path, float length, AnimationTrack& out) {
        if (!j.is_object()) return fail(path, "expected a track object, got " + describe_json(j));
        if (!known_keys(j, path, {"path", "property", "component", "field", "keys"})) return false;
        // Without a "path" the string stays empty, which makes the track drive the player's own
        // object.
        if (auto p = j.find("path"); p != j.end()) {
            if (!p->is_string()) return fail(path + ".path", "expected a string, got " + describe_json(*p));
            out.path = p->get<std::string>();
        }
        auto prop = j.find("property");
        if (prop == j.end() || !prop->is_string())
            return fail(path + ".property",
                        "expected one of position, rotation, scale, light_intensity, "
                        "field_of_view, float");
        const std::string p = prop->get<std::string>();
        bool custom = false;
        if (p == "position")
            out.property = TrackProperty::position;
        else if (p == "rotation")
            out.property = TrackProperty::rotation;
        else if (p == "scale")
            out.property = TrackProperty::scale;
        else if (p == "light_intensity" || p == "field_of_view" || p == "float") {
            // "light_intensity" and "field_of_view" are shorthands for float tracks with a fixed
            // component and field. For "float" both names stay empty here and are filled in from
            // the file below.
            out.property = TrackProperty::float_field;
            custom = p == "float";
            out.component_type = p == "light_intensity" ? "Light" : p == "field_of_view" ? "Camera" : "";
            out.field = p == "light_intensity" ? "intensity" : p == "field_of_view" ? "field_of_view" : "";
        } else {
            return fail(path + ".property",
                        "expected one of position, rotation, scale, light_intensity, "
                        "field_of_view, float, got " +
                            describe_json(*prop));
        }
        // Both keys are required for "float" and refused for other properties, so a stray name is
        // reported instead of being silently ignored.
        for (const char* key : {"component", "field"}) {
            auto f = j.find(key);
            if (!custom && f != j.end())
                return fail(path + "." + key, "only a \"float\" track names a component and field");
            if (custom && (f == j.end() || !f->is_string() || f->get<std::string>().empty()))
                return fail(path + "." + key,
                            "a \"float\" track needs a registered " + std::string(key) + " name");
        }
        // `j` is const, and operator[] on a const object must not be given a missing key. The loop
        // above has already made sure that both are present and are non-empty strings.
        if (custom) {
            out.component_type = j["component"].get<std::string>();
            out.field = j["field"].get<std::string>();
        }
        auto keys = j.find("keys");
        // An empty list is refused, so a track read from a file has at least one key and sampling
        // does not fall back to a default value.
        if (keys == j.end() || !keys->is_array() || keys->empty())
            return fail(path + ".keys", "expected a non-empty array of {\"time\", \"value\"} keys");
        float previous = 0;
        for (size_t i = 0; i < keys->size(); ++i) {
            const std::string kp = path + ".keys[" + std::to_string(i) + "]";
            const Json& k = (*keys)[i];
            if (!k.is_object() || !k.contains("time") || !k.contains("value"))
                return fail(kp, "expected {\"time\": seconds, \"value\": ...}, got " + describe_json(k));
            if (!known_keys(k, kp, {"time", "value"})) return false;
            float t;
            if (!number(k["time"], kp + ".time", t)) return false;
            // Both ends are allowed: in a clip of length 1.2 a key may sit at 1.2. A clip of
            // length 0 accepts keys at time 0 alone.
            if (t < 0 || t > length)
                return fail(kp + ".time", describe_json(k["time"]) + " is outside the clip (0 to " +
                                              number_text(length) + " s)");
            // Sampling relies on this order. Equal times pass, so two keys at 0.5 with different
            // values make a sudden change there.
            if (i > 0 && t < previous)
                return fail(kp + ".time", "keys must be in time order (" + describe_json(k["time"]) +
                                              " comes after " + number_text(previous) + ")");
            previous = t;
            const std::string vp = kp + ".value";
            if (out.property == TrackProperty::float_field) {
                float v;
                if (!number(k["value"], vp, v)) return false;
                out.float_keys.push_back({t, v});
            } else {
                // Rotations are written as three Euler angles, so they are read like the other
                // vectors and converted before being stored.
                Vec3 v;
                if (!vec3(k["value"], vp, v)) return false;
                if (out.property == TrackProperty::rotation)
                    out.rotation_keys.push_back({t, Quat::euler(v)});
                else
                    out.vec3_keys.push_back({t, v});
            }
        }
        return true;
    }
};

}  // namespace

// The clip is built in a local and moved to `out` after the whole text has been accepted, so a
// failure leaves `out` as it was. The name comes from the caller, as the file format has no key
// for it.
bool parse_animation_clip(std::string_view text, std::string_view source, std::string name,
                          AnimationClip& out, std::string& error) {
    ClipReader reader(source);
    Json j;
    if (!reader.parse(text, j)) {
        error = reader.error();
        return false;
    }
    AnimationClip clip;
    clip.name = std::move(name);
    if (!reader.clip(j, clip)) {
        error = reader.error();
        return false;
    }
    out = std::move(clip);
    return true;
}

// The file path is also passed as the source, so parse errors name the file.
bool load_animation_clip(const std::string& file, std::string name, AnimationClip& out, std::string& error) {
    std::string text;
    if (!data::read_text_file(file, text)) {
        error = file + ": cannot be read (no such clip file?)";
        return false;
    }
    return parse_animation_clip(text, file, std::move(name), out, error);
}

}  // namespace engine
