// The figures, pickups and their clips as the game ships them: every track of every clip a figure holds
// finds the part it moves, loops come round to where they began, the duel keeps the lengths its timings
// wait on, pickups stay what the look ray takes, and the player's body shows only when the camera pulls back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Transform;

const std::string k_data = MORVANE_DATA_DIR;

void collect(const Transform& t, std::vector<SceneObject*>& out) {
    out.push_back(&t.object());
    for (const Transform* c : t.children())
        collect(*c, out);
}

// "owner: clip: path" for each track, of each clip held by a player under `root`, that moves nothing.
void unreachable_tracks(SceneObject& root, std::vector<std::string>& out) {
    std::vector<SceneObject*> all;
    collect(root.transform(), all);
    for (SceneObject* o : all) {
        const auto* player = o->get_component<engine::AnimationPlayer>();
        if (!player) continue;
        for (const std::string& name : player->clip_names) {
            auto clip = engine::ClipLibrary::shared().find(name);
            if (!clip) {
                out.push_back(o->name() + ": " + name + ": no such clip");
                continue;
            }
            for (const engine::AnimationTrack& track : clip->tracks)
                if (!track.path.empty() && !o->transform().find(track.path))
                    out.push_back(o->name() + ": " + name + ": " + track.path);
        }
    }
}

class Figures : public game_test::GameTestWorld, public ::testing::Test {
  protected:
    Figures() { templates_ok_ = library.load_templates(k_data + "/scenes/templates").empty(); }
    ~Figures() override { engine::log::set_quiet(was_quiet_); }
    // Chasers and duel copies made outside a level log what they miss; that is not what these look at.
    bool was_quiet_ = engine::log::set_quiet(true);
    bool templates_ok_ = false;
};

TEST_F(Figures, EveryTrackMovesAPartOfItsFigure) {
    ASSERT_TRUE(templates_ok_);
    std::vector<std::string> missing;
    for (const std::string& name : library.template_names()) {
        SceneObject* copy = engine.instantiate(library.find_template(name), {});
        ASSERT_NE(copy, nullptr) << name;
        std::vector<std::string> here;
        unreachable_tracks(*copy, here);
        for (const std::string& m : here)
            missing.push_back(name + " / " + m);
    }
    ASSERT_TRUE(engine.load_scene_now({2, "Level 2", k_data + "/scenes/level02.json"}));
    for (SceneObject* o : engine.objects())
        if (!o->transform().parent()) unreachable_tracks(*o, missing);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(Figures, PickupsAreTakenByTheirRoot) {
    ASSERT_TRUE(templates_ok_);
    int pickups = 0;
    for (const std::string& name : library.template_names()) {
        SceneObject* copy = engine.instantiate(library.find_template(name), {});
        ASSERT_NE(copy, nullptr) << name;
        if (copy->tag() != "PickUps") continue;
        ++pickups;
        // The look ray reports the object whose collider it hit, and that object is what taking hides.
        EXPECT_NE(copy->get_component<engine::Collider>(), nullptr) << name;
        std::vector<SceneObject*> parts;
        collect(copy->transform(), parts);
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_EQ(parts[i]->get_component<engine::Collider>(), nullptr)
                << name << ": " << parts[i]->name();
    }
    EXPECT_GE(pickups, 6);
}

TEST(FigureClips, LoopsEndWhereTheyBegin) {
    int loops = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(k_data + "/assets/anim")) {
        if (entry.path().extension() != ".json") continue;
        engine::AnimationClip clip;
        std::string error;
        ASSERT_TRUE(engine::load_animation_clip(entry.path().string(), "clip", clip, error)) << error;
        if (clip.wrap != engine::WrapMode::loop) continue;
        ++loops;
        for (const engine::AnimationTrack& t : clip.tracks) {
            SCOPED_TRACE(entry.path().string() + " " + t.path);
            if (t.property == engine::TrackProperty::rotation) {
                const engine::Quat a = t.sample_rotation(0), b = t.sample_rotation(clip.length);
                EXPECT_GT(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 0.9999f);
            } else if (t.property == engine::TrackProperty::float_field) {
                EXPECT_FLOAT_EQ(t.sample_float(0), t.sample_float(clip.length));
            } else {
                EXPECT_LT((t.sample_vec3(0) - t.sample_vec3(clip.length)).length(), 1e-5f);
            }
        }
    }
    EXPECT_GE(loops, 10);
}

// The duel waits on its clips: four seconds of tapping while the bite plays, and the knife attack's
// length before play resumes; the chasers' gait lengths and the companion's firing cadence are kept as they
// were tuned.
TEST(FigureClips, LengthsTheGameTimesBy) {
    const struct {
        const char* clip;
        float length;
    } cases[] = {
        {"duel/Zombie Bite Start", 1},
        {"duel/Zombie Bite Attack", 4},
        {"duel/Player Knife Attack", 2.75f},
        {"duel/Zombie Got Knife Attack", 2},
        {"zombie/Run", 0.6f},
        {"zombie/Walk", 1.4f},
        {"zombie/Idle", 3},
        {"zombie/Attack", 0.8f},
        {"soldier/Firing Rifle", 0.6f},  // the companion shoots once a cycle
    };
    for (const auto& c : cases) {
        auto clip = engine::ClipLibrary::shared().find(c.clip);
        ASSERT_NE(clip, nullptr) << c.clip;
        EXPECT_FLOAT_EQ(clip->length, c.length) << c.clip;
    }
    // The monster's defeat figure plays its hit for at least the 1.5 s after which normal play returns.
    auto hit = engine::ClipLibrary::shared().find("morvane/Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_GE(hit->length, 1.5f);
}

TEST_F(Figures, ThePlayersBodyShowsOnlyWhenTheCameraPullsBack) {
    ASSERT_TRUE(templates_ok_);
    ASSERT_TRUE(engine.load_scene_now({2, "Level 2", k_data + "/scenes/level02.json"}));
    SceneObject* player = engine.find_by_name("Player");
    ASSERT_NE(player, nullptr);
    Transform* head = player->transform().find("Body/Figure/Hips/Torso/Head");
    ASSERT_NE(head, nullptr);
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    frames(2);
    EXPECT_FALSE(camera->draws_layer(head->object().layer())) << "the level starts at eye level";
    // The view controls are on the play screen, which the objective screen's play control opens.
    SceneObject* play = engine.find_by_name_any("Play Button");
    ASSERT_NE(play, nullptr);
    play->get_component<engine::Button>()->click();
    frames(2);
    const struct {
        const char* button;
        bool drawn;
    } steps[] = {
        {"View 3 Button", true}, {"View 1 Button", false}, {"View 2 Button", true}, {"View 1 Button", false}};
    for (const auto& s : steps) {
        SceneObject* o = engine.find_by_name_any(s.button);
        ASSERT_NE(o, nullptr) << s.button;
        o->get_component<engine::Button>()->click();
        frames(2);
        EXPECT_EQ(camera->draws_layer(head->object().layer()), s.drawn) << s.button;
        EXPECT_TRUE(camera->draws_layer(engine::layers::k_default)) << "the rest of the world stays";
        EXPECT_FLOAT_EQ(head->lossy_scale().y, 1) << "the figure keeps its size";
    }
}

}  // namespace
