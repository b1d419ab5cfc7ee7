// The selection demo on the real demo scene: its start (play screen, 200 bullets after the level's 12), the
// weapon and torch try-outs as the level components play them, the change of stand behind a fade, and the
// way back to the menu.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "tests/game/menu/MenuTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

class Demo : public game_test::MenuTestWorld {
  protected:
    // The demo as the menu's TRY button opens it, with `item` stored as the tried weapon or torch.
    void open_demo(int demo_mode, int item) {
        store.write_all({{"Initialization", 11},
                         {"Torches", demo_mode == 2 ? item : 4},
                         {"Weapons", demo_mode == 1 ? item : 0}});
        SelectionDemoScript::isWeaponDemo = demo_mode;
        LevelScript::isAnyTorchEnabled = 1;
        play("scene 11\n");
    }
    SceneObject& player() const { return *named("Player"); }
    bool interactable(const char* name) const {
        return named(name)->get_component<engine::Button>()->interactable();
    }
};

TEST_F(Demo, StartsOnThePlayScreenAndGivesTwoHundredBulletsASecondIn) {
    open_demo(1, 0);
    EXPECT_EQ(SelectionDemoScript::resetItemFromDemoScene, 1);
    EXPECT_EQ(SelectionDemoScript::waitForASecond, 1);
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    play(
        "frames 1\nexpect active \"Play Screen\"\n"
        "wait 0.9\nexpect CommonScript.bullCounter == 12\n"
        "wait 0.15\nexpect CommonScript.bullCounter == 200\n");
}

// The try-out as the level components play it: the tried item in hand (the fire button with a weapon),
// the body turning with the view but not walking, however the stick is held.
TEST_F(Demo, WeaponAndTorchTryOutsPutTheItemInHandAndKeepThePlayerOnTheStand) {
    struct Case {
        int mode, item;
        const char* model;
        bool fire_button;
    };
    for (const Case& c : {Case{1, 2, "Shotgun", true}, Case{2, 6, "Fire Torch", false}}) {
        SCOPED_TRACE(c.model);
        open_demo(c.mode, c.item);
        play("wait 2\n");
        EXPECT_TRUE(active(c.model));
        EXPECT_EQ(MyGamePlay::WEAPONoRtORCH, c.mode == 1 ? 0 : 1);
        EXPECT_EQ(active("Fire Button"), c.fire_button);
        EXPECT_EQ(LevelScript::isAnyTorchEnabled, c.mode == 2 ? 1 : 0);
        EXPECT_EQ(MyGamePlay::screenConter, 1) << "not the objective screen of a level";

        const Vec3 stand = player().transform().position();
        const engine::Quat facing = player().transform().rotation();
        play("stick 0 1\naxis \"Vertical\" 1\ndrag 200 0\nwait 1\nstick 0 0\naxis \"Vertical\" 0\n");
        const Vec3 now = player().transform().position();
        EXPECT_NEAR(now.x, stand.x, 0.01f);
        EXPECT_NEAR(now.z, stand.z, 0.01f);
        EXPECT_NE(player().transform().rotation(), facing) << "the body turns with the view";
    }
}

TEST_F(Demo, StandsChangeOneAtATimeBehindAFade) {
    open_demo(1, 0);
    const Vec3 second = named("Close Range Stand")->transform().position();
    const engine::Quat facing = player().transform().rotation();
    EXPECT_FALSE(interactable("Stand 1 Button"));
    play(
        "tap \"Stand 2 Button\"\n"
        "expect SelectionDemoScript.waitForASecond == 0\n"
        "expect SelectionDemoScript.posCounter == 1\n"
        "expect active \"Fade Overlay\"\n"
        "frames 1\nexpect FadeManager.fadeIn == 0\n"
        "wait 0.5\n"
        "call SelectionDemoScript.SwitchDemoPlayerPosition 0\n"
        "expect SelectionDemoScript.posCounter == 1\n"
        "wait 0.55\n"
        "expect SelectionDemoScript.waitForASecond == 1\n");
    const Vec3 at = player().transform().position();
    EXPECT_NEAR(at.x, second.x, 0.05f);
    EXPECT_NEAR(at.z, second.z, 0.05f);
    EXPECT_EQ(player().transform().rotation(), facing);
    EXPECT_TRUE(interactable("Stand 1 Button"));
    EXPECT_FALSE(interactable("Stand 2 Button"));
    EXPECT_FALSE(active("Range Lamp"));
    EXPECT_TRUE(active("Close Range Lamp"));

    // Without the optional markers the stands still change.
    named("Player")->get_component<SelectionDemoScript>()->setPlayerPos.resize(4);
    play("tap \"Stand 1 Button\"\nwait 1.1\n");
    EXPECT_NEAR(player().transform().position().x, named("Range Stand")->transform().position().x, 0.05f);
    EXPECT_FALSE(interactable("Stand 1 Button"));
    EXPECT_TRUE(interactable("Stand 2 Button"));
}

// A finger on the stand's button as the demo comes in (the flag is left at 1 by a demo played before): the
// press is handled before the demo's start() and still fades.
TEST_F(Demo, AStandChangedInTheDemosFirstFrameFades) {
    SelectionDemoScript::waitForASecond = 1;
    engine.scenes().load(11);
    play("frames 1\ntap \"Stand 2 Button\"\nexpect active \"Fade Overlay\"\nwait 1.1\n");
    EXPECT_EQ(SelectionDemoScript::posCounter, 1);
    EXPECT_FALSE(engine::log::contains("SelectionDemoScript")) << engine::log::recent().back();
}

TEST_F(Demo, BackToTheMenuUndoesTheTryOutEvenOfAnOwnedItem) {
    store.write("UnlockBtns3", 1);
    open_demo(1, 3);
    play("frames 2\ntap \"Menu Button\"\nframes 1\nexpect scene \"Menu\"\n");
    EXPECT_EQ(LevelScript::isAnyTorchEnabled, 0);
    EXPECT_EQ(key("Weapons"), 0);
    EXPECT_EQ(key("Torches"), 4);
}

}  // namespace
