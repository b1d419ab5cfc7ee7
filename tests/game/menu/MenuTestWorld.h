// The world the menu and selection demo tests play in: the game's real build list and templates over an
// in-memory store, scenarios played in-process, and the class-wide fields these scenes share put back to
// where a fresh process has them (and restored afterwards, for the tests that follow). A folder of stand-in
// templates can take the place of the game's own of the same names (a scene without its ad controller).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/BuildList.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/platform/PlatformSettings.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "tests/game/GameTestWorld.h"

namespace game_test {

class MenuTestWorld : public ::testing::Test, protected GameTestWorld {
  protected:
    explicit MenuTestWorld(const std::string& stand_in_templates = {}) {
        GoogleAdMobControllerUpdate::_instance = {};
        for (const engine::StaticFieldInfo& s : engine::registry().statics())
            saved_.push_back(s.get());
        // Zero, as at process start: what the menu and the demo scenes read from one another.
        for (const char* name :
             {"MyMenuScript.scrnContr", "MyMenuScript.charContr", "MyMenuScript.charCoinContr",
              "MyMenuScript.isPressed", "MyMenuScript.passPressed", "MyMenuScript.min_Index",
              "MyMenuScript.max_Index", "MyMenuScript.loadingContrler", "MyMenuScript.wichLvl",
              "SelectionDemoScript.isWeaponDemo", "SelectionDemoScript.posCounter",
              "SelectionDemoScript.waitForASecond", "SelectionDemoScript.resetItemFromDemoScene",
              "LevelScript.isAnyTorchEnabled", "AnimalsTurn.damageRounds", "FadeManager.fadeIn",
              "FadeManager.fadeOut"})
            if (const engine::StaticFieldInfo* s = engine::registry().find_static(name))
                s->set(s->kind == engine::FieldKind::Int ? engine::FieldValue(0) : engine::FieldValue(false));
        was_quiet_ = engine::log::set_quiet(true);
        engine::log::clear_history();
        engine::platform::reset_settings();
        const std::string data = MORVANE_DATA_DIR;
        // The first template loaded under a name is the one kept.
        if (!stand_in_templates.empty()) {
            EXPECT_EQ(library.load_templates(stand_in_templates), std::vector<std::string>{});
        }
        EXPECT_EQ(library.load_templates(data + "/scenes/templates"), std::vector<std::string>{});
        EXPECT_EQ(engine::data::load_build_list(engine.scenes(), data + "/scenes/build.json", data),
                  std::vector<std::string>{});
    }
    ~MenuTestWorld() override {
        const auto& statics = engine::registry().statics();
        for (size_t i = 0; i < saved_.size() && i < statics.size(); ++i)
            statics[i].set(saved_[i]);
        engine::platform::reset_settings();
        GoogleAdMobControllerUpdate::_instance = {};
        engine::log::set_quiet(was_quiet_);
    }

    // Plays scenario text; a failed line fails the test with the runner's message.
    void play(const std::string& text) {
        std::ostringstream out, err;
        engine::headless::ScenarioRunner runner(engine, {1.0f / 60.0f, &out, &err, nullptr});
        EXPECT_EQ(runner.run_text(text, "test.scn"), engine::headless::Outcome::passed) << err.str();
    }

    engine::SceneObject* named(const char* name) const { return engine.find_by_name_any(name); }
    bool active(const char* name) const {
        const engine::SceneObject* o = named(name);
        EXPECT_NE(o, nullptr) << name;
        return o && o->active_in_hierarchy();
    }
    int key(const std::string& k) { return store.read(k); }

  private:
    std::vector<engine::FieldValue> saved_;
    bool was_quiet_ = false;
};

}  // namespace game_test
