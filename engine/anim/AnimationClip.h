// Keyframed animation clips: a length, a wrap mode and tracks that drive a child object's position, rotation
// or scale, or a float field of one of its components; and the reading of clip files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// What a clip does at its end: stop (once), start over (loop) or hold its last frame for ever (clamp).
enum class WrapMode { once, loop, clamp };
const char* wrap_mode_name(WrapMode mode);
bool parse_wrap_mode(std::string_view text, WrapMode& out);

enum class TrackProperty { position, rotation, scale, float_field };

template <class V>
struct Keyframe {
    float time = 0;
    V value{};
};

struct AnimationTrack {
    // The driven object, relative to the player's object: "" is the object itself, "Arm/Hand" a grandchild.
    std::string path;
    TrackProperty property = TrackProperty::position;
    // For float_field tracks: a registered component type on the target and one of its float fields,
    // e.g. "Light" / "intensity" or "Camera" / "field_of_view".
    std::string component_type;
    std::string field;
    // Keys sorted by time; only the list matching the property is used. Rotations are stored as
    // quaternions and blended along the shortest arc, so neighbouring keys must be under 180 degrees apart.
    std::vector<Keyframe<Vec3>> vec3_keys;
    std::vector<Keyframe<Quat>> rotation_keys;
    std::vector<Keyframe<float>> float_keys;

    static AnimationTrack position(std::string path, std::vector<Keyframe<Vec3>> keys);
    static AnimationTrack scale(std::string path, std::vector<Keyframe<Vec3>> keys);
    static AnimationTrack rotation(std::string path, const std::vector<Keyframe<Vec3>>& euler_degrees);
    static AnimationTrack float_field(std::string path, std::string component_type, std::string field,
                                      std::vector<Keyframe<float>> keys);

    // Linear between neighbouring keys (rotation: slerp); the first or last value outside the keys.
    Vec3 sample_vec3(float t) const;
    Quat sample_rotation(float t) const;
    float sample_float(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; a clip with no tracks still takes this long
    WrapMode wrap = WrapMode::once;
    std::vector<AnimationTrack> tracks;
};

// Reads a clip from JSON text:
//   {"length": 1.2, "wrap": "once|loop|clamp",
//    "tracks": [{"path": "Door", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, ...]},
//               {"property": "light_intensity", "keys": [{"time": 0, "value": 2.5}]},
//               {"property": "float", "component": "Light", "field": "range", "keys": [...]}]}
// Properties: position, rotation (Euler degrees), scale, light_intensity (Light.intensity), field_of_view
// (Camera.field_of_view) and float (any registered float field). On bad data returns false with `error`
// naming `source`, the JSON path and what is wrong.
bool parse_animation_clip(std::string_view text, std::string_view source, std::string name,
                          AnimationClip& out, std::string& error);
// The same for a file; `error` also covers a file that cannot be read.
bool load_animation_clip(const std::string& file, std::string name, AnimationClip& out, std::string& error);

}  // namespace engine
