// Clip files and track sampling: what a good file turns into, the message a bad one gives, and the values
// tracks produce between and beyond their keys.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

// Degrees between two rotations, computed from the imaginary part so that small angles stay exact.
float angle_between(Quat a, Quat b) {
    // The rotation that leads from a to b. For unit quaternions its imaginary part has length
    // sin(half the angle) and its w is cos(half the angle).
    const Quat d = a.conjugate() * b;
    // Taking |w| makes q and -q, which are the same rotation, give the same answer, between 0 and
    // 180. For 90 degrees both arguments are 0.7071, atan2 gives 45 and doubling gives 90. At 0.01
    // degrees the cosine differs from 1 by about 4e-9, less than a float can hold, while the sine
    // is still about 9e-5.
    return 2 * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w)) * k_rad_to_deg;
}

TEST(AnimationClipFile, ReadsLengthWrapAndEveryKindOfTrack) {
    const char* text = R"({
        "length": 2, "wrap": "clamp",
        "tracks": [
            {"path": "Arm/Hand", "property": "rotation", "keys": [{"time": 0, "value": [0, 90, 0]}]},
            {"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 2, "value": [2, 2, 2]}]},
            {"property": "light_intensity", "keys": [{"time": 0.5, "value": 3}]},
            {"property": "field_of_view", "keys": [{"time": 0, "value": 60}]},
            {"property": "float", "component": "Fog", "field": "density", "keys": [{"time": 1, "value": 0.2}]}
        ]})";
    AnimationClip clip;
    std::string error;
    ASSERT_TRUE(parse_animation_clip(text, "walk.json", "walk", clip, error)) << error;
    EXPECT_EQ(clip.name, "walk");
    EXPECT_FLOAT_EQ(clip.length, 2);
    EXPECT_EQ(clip.wrap, WrapMode::clamp);
    ASSERT_EQ(clip.tracks.size(), 5u);
    EXPECT_EQ(clip.tracks[0].path, "Arm/Hand");
    EXPECT_EQ(clip.tracks[0].property, TrackProperty::rotation);
    // The file gives Euler angles in degrees, but the key stores a quaternion, so the check
    // measures an angle instead of comparing components.
    EXPECT_LT(angle_between(clip.tracks[0].rotation_keys[0].value, Quat::euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(clip.tracks[1].property, TrackProperty::scale);
    EXPECT_EQ(clip.tracks[1].vec3_keys.size(), 2u);
    // "light_intensity" and "field_of_view" are shorthands: the parser turns both into ordinary
    // float-field tracks with the component and field filled in. Only "float" spells these out in
    // the file.
    const std::pair<const char*, const char*> fields[] = {
        {"Light", "intensity"}, {"Camera", "field_of_view"}, {"Fog", "density"}};
    for (int i = 0; i < 3; ++i) {
        // The first two tracks are the rotation and the scale, so the float tracks start at index
        // 2.
        const AnimationTrack& t = clip.tracks[static_cast<size_t>(i + 2)];
        EXPECT_EQ(t.property, TrackProperty::float_field);
        EXPECT_EQ(t.component_type, fields[i].first);
        EXPECT_EQ(t.field, fields[i].second);
        EXPECT_EQ(t.float_keys.size(), 1u);
    }
}

TEST(AnimationClipFile, TracksAreOptionalAndWrapDefaultsToOnce) {
    AnimationClip clip;
    std::string error;
    // Only the length is required. A clip without tracks is valid and simply lasts that long.
    ASSERT_TRUE(parse_animation_clip(R"({"length": 1.5})", "beat.json", "beat", clip, error)) << error;
    EXPECT_FLOAT_EQ(clip.length, 1.5f);
    EXPECT_EQ(clip.wrap, WrapMode::once);
    EXPECT_TRUE(clip.tracks.empty());
}

// One malformed clip text with the complaint it must cause. The label also becomes part of the
// test's name, so it must be unique and use only letters, digits and underscores.
struct BadClip {
    const char* label;
    const char* text;
    const char* message;  // the error must contain this
};
// GoogleTest finds this by argument type and uses it when it prints a parameter, giving the label
// instead of raw bytes.
void PrintTo(const BadClip& c, std::ostream* os) {
    *os << c.label;
}

class AnimationClipErrors : public ::testing::TestWithParam<BadClip> {};

// Runs once for each entry of k_bad_clips and checks both the message and that the output clip is
// left alone.
TEST_P(AnimationClipErrors, NameTheFileThePathAndTheProblem) {
    AnimationClip clip;
    // A marker: if parsing wrote to the output before finding the problem, this name could be
    // lost.
    clip.name = "untouched";
    std::string error;
    EXPECT_FALSE(parse_animation_clip(GetParam().text, "anim/x.json", "x", clip, error));
    // With a start position of 0, rfind can only match at the very beginning, so this tests for a
    // prefix. The file must be named first, before the path inside it.
    EXPECT_EQ(error.rfind("anim/x.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(clip.name, "untouched");
}

// Indexes in the messages count from 0, so tracks[0].keys[1] is the second key of the first track.
// Each text has a single problem, so an entry keeps testing its own rule whatever order the parser
// checks things in.
const BadClip k_bad_clips[] = {
    {"not_json", "{\"length\": ", "not valid JSON"},
    // Numbers no double holds are malformed JSON, at their place in the text; those no float holds are
    // out of range where they stand.
    {"overflow", "{\"length\":\n 1e999}", "length: number overflow parsing '1e999' (line 2, column 2)"},
    {"length_beyond_float", R"({"length": 1e300})", "length: expected a number a float holds"},
    {"key_beyond_float",
     R"({"length": 1, "tracks": [{"property": "position", "keys": [{"time": 0, "value": [0, 1e39, 0]}]}]})",
     "tracks[0].keys[0].value[1]: expected a number a float holds (within 3.4e38), got 1e+39"},
    {"not_object", "[1]", "expected an object"},
    {"no_length", "{}", "missing \"length\""},
    {"negative_length", R"({"length": -1})", "length: expected 0 or more seconds"},
    {"bad_wrap", R"({"length": 1, "wrap": "bounce"})",
     "wrap: expected \"once\", \"loop\" or \"clamp\", got \"bounce\""},
    {"typo_key", R"({"length": 1, "trakcs": []})", "unknown key \"trakcs\""},
    {"bad_property",
     R"({"length": 1, "tracks": [{"property": "colour", "keys": [{"time": 0, "value": 1}]}]})",
     "tracks[0].property: expected one of"},
    {"no_keys", R"({"length": 1, "tracks": [{"property": "position", "keys": []}]})",
     "tracks[0].keys: expected a non-empty"},
    {"short_vector",
     R"({"length": 1, "tracks": [{"property": "position", "keys": [{"time": 0, "value": [1, 2]}]}]})",
     "tracks[0].keys[0].value: expected an array of 3 numbers"},
    {"vector_for_float",
     R"({"length": 1, "tracks": [{"property": "light_intensity", "keys": [{"time": 0, "value": [1, 2, 3]}]}]})",
     "tracks[0].keys[0].value: expected a number"},
    {"key_past_end",
     R"({"length": 1, "tracks": [{"property": "scale", "keys": [{"time": 1.5, "value": [1, 1, 1]}]}]})",
     "tracks[0].keys[0].time: 1.5 is outside the clip (0 to 1 s)"},
    {"keys_out_of_order",
     R"({"length": 1, "tracks": [{"property": "field_of_view",
        "keys": [{"time": 0.5, "value": 1}, {"time": 0.2, "value": 2}]}]})",
     "tracks[0].keys[1].time: keys must be in time order"},
    {"float_without_field",
     R"({"length": 1, "tracks": [{"property": "float", "component": "Light", "keys": [{"time": 0, "value": 1}]}]})",
     "tracks[0].field: a \"float\" track needs a registered field name"},
    {"field_on_position",
     R"({"length": 1, "tracks": [{"property": "position", "field": "x", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
     "tracks[0].field: only a \"float\" track names a component and field"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnimationClipErrors, ::testing::ValuesIn(k_bad_clips),
                         [](const ::testing::TestParamInfo<BadClip>& p) {
                             // Makes names that end in the label, such as
                             // NameTheFileThePathAndTheProblem/typo_key, so one case can be picked
                             // with a filter.
                             return std::string(p.param.label);
                         });

// Covers sampling before the first key, between two keys and after the last one, and a step made
// from two keys at one time.
TEST(AnimationTrackSampling, InterpolatesBetweenKeysAndHoldsBeyondThem) {
    AnimationTrack pos = AnimationTrack::position("", {{1, {0, 0, 0}}, {3, {4, 0, -2}}});
    // The first key is at 1 s; before it the track holds that key's value and does not extrapolate
    // backwards.
    EXPECT_EQ(pos.sample_vec3(0), Vec3(0, 0, 0));
    EXPECT_EQ(pos.sample_vec3(2), Vec3(2, 0, -1));
    // 2.5 lies three quarters of the way from 1 to 3, so x is 0.75 * 4 = 3 and z is 0.75 * -2 =
    // -1.5.
    EXPECT_EQ(pos.sample_vec3(2.5f), Vec3(3, 0, -1.5f));
    EXPECT_EQ(pos.sample_vec3(9), Vec3(4, 0, -2));

    AnimationTrack rot = AnimationTrack::rotation("", {{0, {0, 0, 0}}, {1, {0, 90, 0}}});
    // Turning at an even rate gives 45 degrees at half time and 22.5 at a quarter. The 0.01 degree
    // tolerance allows for float rounding only.
    EXPECT_LT(angle_between(rot.sample_rotation(0.5f), Quat::euler(0, 45, 0)), 0.01f);
    EXPECT_LT(angle_between(rot.sample_rotation(0.25f), Quat::euler(0, 22.5f, 0)), 0.01f);
    EXPECT_LT(angle_between(rot.sample_rotation(2), Quat::euler(0, 90, 0)), 0.01f);

    // Two keys at one time make a step.
    AnimationTrack step =
        AnimationTrack::float_field("", "Light", "intensity", {{0, 1}, {0.5f, 1}, {0.5f, 5}, {1, 5}});
    // Sampled just before and just after 0.5 s, where the value jumps from 1 to 5. The result at
    // exactly 0.5 is not pinned down here.
    EXPECT_FLOAT_EQ(step.sample_float(0.49f), 1);
    EXPECT_FLOAT_EQ(step.sample_float(0.51f), 5);
    EXPECT_FLOAT_EQ(step.sample_float(0.75f), 5);
}

TEST(ClipLibrary, LoadsByNameOnceAndReportsBadFilesOnce) {
    const bool was_quiet = log::set_quiet(true);
    // The checks below search the log history, so lines from earlier tests have to go first.
    log::clear_history();
    ClipLibrary lib(std::string(MORVANE_TEST_DIR) + "/engine/anim/clips");
    auto door = lib.find("door");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->name, "door");
    EXPECT_EQ(door->tracks.size(), 2u);
    EXPECT_EQ(lib.find("door"), door);  // cached, not read again

    EXPECT_FALSE(lib.find("broken"));
    EXPECT_TRUE(log::contains("broken.json: wrap: expected"));
    EXPECT_FALSE(lib.find("missing"));
    EXPECT_TRUE(log::contains("missing.json: cannot be read"));
    // This path leads back to a file that exists, so the refusal comes from the name itself and
    // not from a missing file.
    EXPECT_FALSE(lib.find("../clips/door"));
    // Taken after each failure has been logged once. The repeated lookups below must still fail
    // but add no lines, so the library has to remember failed names too.
    const size_t lines = log::recent().size();
    EXPECT_FALSE(lib.find("broken"));
    EXPECT_FALSE(lib.find("missing"));
    EXPECT_EQ(log::recent().size(), lines);

    // A clip added from code is found by name like one from a file, though no such file was ever
    // read.
    lib.add(AnimationClip{"made_in_code", 3, WrapMode::loop, {}});
    ASSERT_TRUE(lib.find("made_in_code"));
    EXPECT_FLOAT_EQ(lib.find("made_in_code")->length, 3);
    // The quiet setting is shared by the whole process, so it is put back for the tests that
    // follow.
    log::set_quiet(was_quiet);
}

}  // namespace
}  // namespace engine::test
