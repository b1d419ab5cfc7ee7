// The scene check follows every clip an animation player holds to the objects its tracks animate: a duel
// whose knife clip reaches for a knife kept one level down, a lamp whose flicker dims a bulb with no light,
// and a clip with no file are named by file, JSON path, clip and track; the same template used twice is
// named once, at the template, and a use that gives the player a clip that fits is not named at all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/CommandLine.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/HeadlessGame.h"

namespace engine::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(ClipTrackCheck, NamesEveryTrackThatAnimatesNothing) {
    register_engine_types();
    runtime::Options options;
    options.check_scenes = true;
    options.data_dir = std::string(MORVANE_TEST_DIR) + "/engine/runtime/clip_tracks";
    std::ostringstream out, err;
    EXPECT_EQ(runtime::check_scenes(options, out, err), 1);
    const std::vector<std::string> expected = {
        "scenes/templates/KnifeDuel.json: components[0] (AnimationPlayer): clip \"duel/Knife Swing\" track "
        "1: "
        "animates \"Knife\", but \"Knife Duel\" has no child there",
        "scenes/duel.json: objects[3].components[0] (AnimationPlayer): clip \"lamp/Flicker\" track 1: "
        "animates Light.intensity of \"Bulb\", which has no Light component",
        "scenes/duel.json: objects[3].components[0] (AnimationPlayer): clip \"lamp/Fade\": no readable "
        "assets/anim/lamp/Fade.json",
        "3 errors in the scene data of --data \"" + options.data_dir + "\"",
    };
    EXPECT_EQ(lines(err.str()), expected);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace engine::test
