// The real level 5 and its helicopter opening: the gameplay camera and its ears stay off while the
// cutscene's cameras show, one listener hears the cutscene, and the hand-over puts them back on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"
#include "tests/game/menu/MenuTestWorld.h"

namespace {

class Level05Opening : public game_test::MenuTestWorld {
  protected:
    engine::Camera* main_camera() const {
        engine::SceneObject* cam = named("Main Camera");
        return cam ? cam->get_component<engine::Camera>() : nullptr;
    }
    engine::AudioListener* main_ears() const {
        engine::SceneObject* cam = named("Main Camera");
        return cam ? cam->get_component<engine::AudioListener>() : nullptr;
    }
    // The listeners that hear the scene now: on an active object and enabled.
    std::vector<std::string> live_listeners() const {
        std::vector<engine::AudioListener*> all;
        engine.find_objects_of_type(all);
        std::vector<std::string> names;
        for (engine::AudioListener* l : all)
            if (l->is_active_and_enabled()) names.push_back(l->object().name());
        return names;
    }
};

TEST_F(Level05Opening, TheGameplayCameraComesOnAtTheHandOverAndOneListenerHearsEachShot) {
    play("store MyLevel 5\nscene \"Level 5\"\nframes 1\n");
    ASSERT_NE(main_camera(), nullptr);
    ASSERT_NE(main_ears(), nullptr);
    // One shot of each camera: the ground camera, the cabin, the sky over the wreck, the dead coming.
    for (const auto& [wait, shot] : std::vector<std::pair<double, std::string>>{
             {5, "Heli Cam 1"}, {30, "Heli Cam 2"}, {40, "Sky Cam"}, {16, "Zombies Cam"}}) {
        play("wait " + std::to_string(wait) + "\n");
        SCOPED_TRACE(shot);
        EXPECT_FALSE(main_camera()->enabled());
        EXPECT_FALSE(main_ears()->enabled());
        EXPECT_EQ(live_listeners(), std::vector<std::string>{shot});
    }
    play("wait 9.5\nexpect MyGamePlay.screenConter == 1\n");
    EXPECT_TRUE(main_camera()->enabled());
    EXPECT_EQ(live_listeners(), std::vector<std::string>{"Main Camera"});
}

}  // namespace
