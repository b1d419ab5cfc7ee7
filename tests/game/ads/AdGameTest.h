// What the ad controller's tests share: the game's world with the simulated networks, the real ad templates
// (controller, overlays), three fixture scenes (a level at build index 2, the menu at 0, and a scene that is
// neither), and ways to watch what the player would see.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdSimulation.h"
#include "engine/ads/SimulatedConsent.h"
#include "engine/ads/SimulatedPrimaryAds.h"
#include "engine/ads/SimulatedSecondaryAds.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/ads/VexaRewarded.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace ad_test {

inline const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/ads";
constexpr float k_frame = 1.0f / 60;

class AdGameTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    AdGameTest() {
        engine::log::set_quiet(true);
        engine::log::clear_history();
        engine::platform::reset_settings();
        reset_statics();
        EXPECT_TRUE(library.load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates").empty());
        store.write(keys::Torches, 4);
    }
    ~AdGameTest() override {
        engine.destroy_all_objects();
        if (own_sim_) engine.remove_service(own_sim_.get());
        reset_statics();
        engine::platform::reset_settings();
        engine::log::set_quiet(false);
    }
    static void reset_statics() {
        GoogleAdMobControllerUpdate::_instance = {};
        SelectionDemoScript::isWeaponDemo = 0;
        MyGamePlay::counDownCntroler = 0;
        MyGamePlay::countDown = 9;
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        LevelScript::objContr = 1;
    }

    // The simulated networks' settings, before or during a run.
    void set(const std::vector<const char*>& settings) {
        for (const char* s : settings) {
            std::string error;
            ASSERT_TRUE(sim().apply_setting(s, error)) << s << ": " << error;
        }
    }
    void go_offline() {
        engine::platform::set_internet_reachable(false);
        sim().settings().online = false;
    }
    // A new run in the same world: no objects, no controller, and networks that know nothing yet (the
    // secondary network is initialised once per run).
    void fresh_run() {
        engine.destroy_all_objects();
        reset_statics();
        engine::platform::set_internet_reachable(true);
        engine.remove_service(sim_);
        own_sim_ = std::make_unique<engine::ads::AdSimulation>(engine);
        sim_ = own_sim_.get();
        engine.add_service(sim_);
        engine::log::clear_history();
    }

    engine::SceneEntry level_entry() const { return {2, "Ad Level", k_dir + "/ads_level_fixture.json"}; }
    engine::SceneEntry menu_entry() const { return {0, "Ad Menu", k_dir + "/ads_menu_fixture.json"}; }
    engine::SceneEntry other_entry() const { return {12, "Ad Other", k_dir + "/ads_other_fixture.json"}; }

    // Loads a fixture now, then runs its first frame (every start()) and past the networks' answers to the
    // start-up requests, so both networks hold their ads.
    void open(const engine::SceneEntry& entry, float settle = 1.5f) {
        ASSERT_TRUE(engine.load_scene_now(entry)) << entry.file;
        seconds(settle);
    }
    // A scene change as the game makes one: requested, carried out at the end of the frame.
    void change_to(const engine::SceneEntry& entry) {
        engine.scenes().load_entry(entry);
        frames(2);
    }

    void frames(int n) { GameTestWorld::frames(n, k_frame); }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / k_frame))); }
    template <class F>
    bool run_until(F&& done, float limit = 20) {
        for (float t = 0; t < limit; t += k_frame) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }

    engine::ads::AdSimulation& sim() { return *sim_; }
    GoogleAdMobControllerUpdate* ads() const { return GoogleAdMobControllerUpdate::Instance(); }
    LevelScript* level() const { return engine.find_object_of_type<LevelScript>(); }

    // Objects by name as the player sees them: on the screen means active in the hierarchy.
    bool shown(const char* name) const { return engine.find_by_name(name) != nullptr; }
    int count_named(const char* name) const {
        int n = 0;
        for (const engine::SceneObject* o : engine.objects())
            n += !o->destroyed() && o->name() == name ? 1 : 0;
        return n;
    }
    // The title of the full-screen test ad on the screen, or "" when there is none.
    std::string ad_on_screen() const {
        const engine::SceneObject* screen = engine.find_by_name("Ad Screen");
        const engine::SceneObject* title = engine.find_by_name("Ad Title");
        if (!screen || !title) return {};
        return title->get_component<engine::Text>()->text;
    }
    bool tap(const char* name) {
        engine::SceneObject* o = engine.find_by_name_any(name);
        std::string why;
        if (!o || !services.input().tap(*o, why)) {
            ADD_FAILURE() << "tap \"" << name << "\": " << (o ? why : "no such object");
            return false;
        }
        frames(1);
        return true;
    }
    static int log_count(const std::string& text) {
        int n = 0;
        for (const std::string& line : engine::log::recent())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

  private:
    engine::ads::AdSimulation* sim_ = &services.ads();
    std::unique_ptr<engine::ads::AdSimulation> own_sim_;
};

}  // namespace ad_test
