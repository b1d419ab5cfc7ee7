// Sampling of keyframed tracks and the clip file reader with its error messages.
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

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
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float value, const Keyframe<V>& k) { return value < k.time; });
    next = static_cast<size_t>(it - keys.begin());
    if (next == 0 || next == keys.size()) {
        blend = 0;
        return true;
    }
    const float span = keys[next].time - keys[next - 1].time;
    blend = span > 0 ? (t - keys[next - 1].time) / span : 1.0f;
    return true;
}

}  // namespace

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

AnimationTrack AnimationTrack::position(std::string path, std::vector<Keyframe<Vec3>> keys) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = TrackProperty::position;
    t.vec3_keys = std::move(keys);
    return t;
}

AnimationTrack AnimationTrack::scale(std::string path, std::vector<Keyframe<Vec3>> keys) {
    AnimationTrack t = position(std::move(path), std::move(keys));
    t.property = TrackProperty::scale;
    return t;
}

AnimationTrack AnimationTrack::rotation(std::string path, const std::vector<Keyframe<Vec3>>& euler_degrees) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = TrackProperty::rotation;
    t.rotation_keys.reserve(euler_degrees.size());
    for (const auto& k : euler_degrees)
        t.rotation_keys.push_back({k.time, Quat::euler(k.value)});
    return t;
}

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

std::string describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return "\"" + j.get<std::string>() + "\"";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return j.dump();
        case Json::value_t::array:
            return "an array of " + std::to_string(j.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Stops at the first problem: a clip file is small and one clear line is what its author needs.
class ClipReader {
  public:
    explicit ClipReader(std::string_view source) : source_(source) {}
    const std::string& error() const { return error_; }

    bool fail(const std::string& path, const std::string& what) {
        if (error_.empty()) error_ = std::string(source_) + ": " + (path.empty() ? "" : path + ": ") + what;
        return false;
    }

    bool known_keys(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : keys)
                ok = ok || it.key() == k;
            if (!ok) {
                std::string list;
                for (const char* k : keys)
                    list += (list.empty() ? "" : ", ") + std::string(k);
                return fail(path, "unknown key \"" + it.key() + "\" (expected " + list + ")");
            }
        }
        return true;
    }

    bool number(const Json& j, const std::string& path, float& out) {
        if (!j.is_number()) return fail(path, "expected a number, got " + describe(j));
        out = j.get<float>();
        return true;
    }

    bool vec3(const Json& j, const std::string& path, Vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            return fail(path, "expected an array of 3 numbers, got " + describe(j));
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    bool clip(const Json& j, AnimationClip& out) {
        if (!j.is_object()) return fail("", "expected an object, got " + describe(j));
        if (!known_keys(j, "", {"length", "wrap", "tracks"})) return false;
        auto len = j.find("length");
        if (len == j.end()) return fail("", "missing \"length\" (seconds)");
        if (!number(*len, "length", out.length)) return false;
        if (!(out.length >= 0)) return fail("length", "expected 0 or more seconds, got " + describe(*len));
        if (auto w = j.find("wrap"); w != j.end()) {
            if (!w->is_string() || !parse_wrap_mode(w->get<std::string>(), out.wrap))
                return fail("wrap", "expected \"once\", \"loop\" or \"clamp\", got " + describe(*w));
        }
        auto tracks = j.find("tracks");
        if (tracks == j.end()) return true;
        if (!tracks->is_array()) return fail("tracks", "expected an array, got " + describe(*tracks));
        out.tracks.resize(tracks->size());
        for (size_t i = 0; i < tracks->size(); ++i)
            if (!track((*tracks)[i], "tracks[" + std::to_string(i) + "]", out.length, out.tracks[i]))
                return false;
        return true;
    }

    bool track(const Json& j, const std::string& path, float length, AnimationTrack& out) {
        if (!j.is_object()) return fail(path, "expected a track object, got " + describe(j));
        if (!known_keys(j, path, {"path", "property", "component", "field", "keys"})) return false;
        if (auto p = j.find("path"); p != j.end()) {
            if (!p->is_string()) return fail(path + ".path", "expected a string, got " + describe(*p));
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
            out.property = TrackProperty::float_field;
            custom = p == "float";
            out.component_type = p == "light_intensity" ? "Light" : p == "field_of_view" ? "Camera" : "";
            out.field = p == "light_intensity" ? "intensity" : p == "field_of_view" ? "field_of_view" : "";
        } else {
            return fail(path + ".property",
                        "expected one of position, rotation, scale, light_intensity, "
                        "field_of_view, float, got " +
                            describe(*prop));
        }
        for (const char* key : {"component", "field"}) {
            auto f = j.find(key);
            if (!custom && f != j.end())
                return fail(path + "." + key, "only a \"float\" track names a component and field");
            if (custom && (f == j.end() || !f->is_string() || f->get<std::string>().empty()))
                return fail(path + "." + key,
                            "a \"float\" track needs a registered " + std::string(key) + " name");
        }
        if (custom) {
            out.component_type = j["component"].get<std::string>();
            out.field = j["field"].get<std::string>();
        }
        auto keys = j.find("keys");
        if (keys == j.end() || !keys->is_array() || keys->empty())
            return fail(path + ".keys", "expected a non-empty array of {\"time\", \"value\"} keys");
        float previous = 0;
        for (size_t i = 0; i < keys->size(); ++i) {
            const std::string kp = path + ".keys[" + std::to_string(i) + "]";
            const Json& k = (*keys)[i];
            if (!k.is_object() || !k.contains("time") || !k.contains("value"))
                return fail(kp, "expected {\"time\": seconds, \"value\": ...}, got " + describe(k));
            if (!known_keys(k, kp, {"time", "value"})) return false;
            float t;
            if (!number(k["time"], kp + ".time", t)) return false;
            if (t < 0 || t > length)
                return fail(kp + ".time", describe(k["time"]) + " is outside the clip (0 to " +
                                              number_text(length) + " s)");
            if (i > 0 && t < previous)
                return fail(kp + ".time", "keys must be in time order (" + describe(k["time"]) +
                                              " comes after " + number_text(previous) + ")");
            previous = t;
            const std::string vp = kp + ".value";
            if (out.property == TrackProperty::float_field) {
                float v;
                if (!number(k["value"], vp, v)) return false;
                out.float_keys.push_back({t, v});
            } else {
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

  private:
    std::string_view source_;
    std::string error_;
};

}  // namespace

bool parse_animation_clip(std::string_view text, std::string_view source, std::string name,
                          AnimationClip& out, std::string& error) {
    ClipReader reader(source);
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        reader.fail("", std::string("not valid JSON: ") + e.what());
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

bool load_animation_clip(const std::string& file, std::string name, AnimationClip& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read (no such clip file?)";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse_animation_clip(text.str(), file, std::move(name), out, error);
}

}  // namespace engine
