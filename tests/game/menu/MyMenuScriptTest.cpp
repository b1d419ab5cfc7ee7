// The main menu on the real menu scene, driven through its controls with the ads it asks for sat out as a
// player would: first start, the intro camera loop, buying, prices and arrows, selecting, new game / resume
// / start over behind the loading bar, the press look, the rewarded-ad button, the banners kept off the
// controls; and what it does with a store or a scene it cannot trust.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/render/DepthOfField.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/menu/MenuTestWorld.h"

namespace {

using engine::SceneObject;

// What a player does about the interstitial the items and loading screens ask for: sits out the loading
// overlay, then taps the ad's close control as soon as it is there.
constexpr const char* k_close_interstitial =
    "wait 2.1\n"
    "expect active \"Ad Screen\"\n"
    "wait 3.1\n"
    "tap \"Ad Close Button\"\n";

class Menu : public game_test::MenuTestWorld {
  protected:
    using MenuTestWorld::MenuTestWorld;
    void open_menu() { play("scene \"Menu\"\n"); }
    void open_items() { play(std::string("tap \"Items Button\"\n") + k_close_interstitial); }
    MyMenuScript* menu() const { return engine.find_object_of_type<MyMenuScript>(); }
    int clicks() const { return named("Menu")->get_component<engine::SoundSource>()->one_shots_started(); }
    engine::DepthOfField* lens() const {
        return named("Intro Camera")->get_component<engine::DepthOfField>();
    }
    std::string text(const char* name) const { return named(name)->get_component<engine::Text>()->text; }
};

TEST_F(Menu, FirstStartSetsUpTheStoreAndOpensOnTheTitle) {
    open_menu();
    EXPECT_EQ(store.all(),
              (std::map<std::string, int32_t>{{"Initialization", 11}, {"Torches", 4}, {"UnlockBtns0", 1}}));
    EXPECT_EQ(MyMenuScript::charCoinContr, 1);
    EXPECT_EQ(MyMenuScript::passPressed, -1);
    EXPECT_TRUE(MyMenuScript::watchVidBool);
    EXPECT_EQ(engine::platform::screen_sleep(), engine::platform::ScreenSleep::never);
    EXPECT_TRUE(active("Title Screen"));
    for (const char* screen : {"Free Coins Screen", "Items Screen", "New Game Screen", "Loading Screen"})
        EXPECT_FALSE(active(screen)) << screen;
    EXPECT_EQ(text("Coins Text"), "0");

    // A later start finds the marker and leaves the player's choices alone.
    store.write_all({{"UnlockBtns6", 1}, {"Torches", 6}, {"Coins", 30}});
    open_menu();
    EXPECT_EQ(key("Torches"), 6);
    EXPECT_EQ(key("Initialization"), 11);
    EXPECT_EQ(text("Coins Text"), "30");
}

// The intro camera: each clip for its own length, then three seconds at a new focus, round and round.
TEST_F(Menu, IntroCameraLoopsThroughItsClipsWithTheirFocusDistances) {
    open_menu();
    engine::AnimationPlayer* cam = named("Intro Camera")->get_component<engine::AnimationPlayer>();
    const float first = cam->clip_length("Cam1Anim"), second = cam->clip_length("Cam1Anim2");
    ASSERT_GT(first, 3.0f);
    ASSERT_GT(second, 3.0f);
    EXPECT_TRUE(lens()->enabled());
    EXPECT_FLOAT_EQ(named("Intro Camera Light")->get_component<engine::Light>()->intensity, 3);

    struct Stop {
        float at;  // seconds after the menu started
        const char* clip;
        float focus;
    };
    const Stop stops[] = {
        {first - 0.5f, "Cam1Anim", 1},
        {first + 1.5f, nullptr, 2.5f},
        {first + 3.5f, "Cam1Anim2", 0.45f},
        {first + 3 + second + 1.5f, nullptr, 12},
        {first + 6 + second + 0.5f, "Cam1Anim", 1},
    };
    const double start = engine.time().time();
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.at);
        while (engine.time().time() - start < s.at)
            frames(1);
        EXPECT_FLOAT_EQ(lens()->focus_distance, s.focus);
        if (s.clip)
            EXPECT_TRUE(cam->is_playing(s.clip));
        else
            EXPECT_FALSE(cam->is_playing());
    }
}

// Prices run 1, 51, 101, 151 from a carousel opened at start, and carry on into the other carousel; the
// arrows are hidden at the bounds, but stepping past them by hand is not stopped.
TEST_F(Menu, PricesFollowTheArrowsAndTheArrowsHideAtTheBounds) {
    open_menu();
    open_items();
    EXPECT_TRUE(active("Items Screen"));
    EXPECT_FALSE(active("Previous Button"));
    EXPECT_TRUE(active("Next Button"));
    for (int item = 1; item <= 3; ++item) {
        play("tap \"Next Button\"\nframes 1\n");
        EXPECT_EQ(MyMenuScript::charContr, item);
        EXPECT_EQ(text("Price Text"), std::to_string(1 + 50 * item));
        EXPECT_TRUE(active(("Description " + std::to_string(item)).c_str()));
        EXPECT_FALSE(active(("Description " + std::to_string(item - 1)).c_str()));
    }
    EXPECT_FALSE(active("Next Button"));
    EXPECT_TRUE(active("Previous Button"));

    play("tap \"Torches Tab\"\nframes 1\n");
    EXPECT_EQ(MyMenuScript::charContr, 4);
    EXPECT_EQ(text("Price Text"), "151");
    EXPECT_FALSE(active("Previous Button"));

    // Opening a carousel by itself leaves the descriptions as they were (the tabs refresh them too).
    menu()->Minimum_Index(0);
    frames(1);
    EXPECT_TRUE(active("Description 4"));
    menu()->Maximum_Index(7);
    menu()->Minimum_Index(7);
    menu()->RIGHT_Char();
    EXPECT_EQ(MyMenuScript::charContr, 8);
    EXPECT_EQ(MyMenuScript::charCoinContr, 201);
}

// The menu with its ad controller left out, for the menu's own rules that run the clock where the
// controller's waits never end (a time scale of 0) or would put an ad between one case and the next.
class MenuWithoutAds : public Menu {
  protected:
    MenuWithoutAds() : Menu(std::string(MORVANE_TEST_DIR) + "/game/menu/no_ads") {}
};

struct BuyCase {
    const char* name;
    const char* taps;  // from the title screen to the item in view
    int coins;
    int item;
    int price;
    bool premium;  // sets "isAnyWeaponPurchased?"
};

TEST_F(Menu, BuyingTakesThePriceAndUnlocksTheItemTogether) {
    const BuyCase cases[] = {
        {"the first torch for exactly its price", "tap \"Torches Tab\"\n", 1, 4, 1, false},
        {"torch 5", "tap \"Torches Tab\"\ntap \"Next Button\"\n", 100, 5, 51, false},
        {"torch 6", "tap \"Torches Tab\"\ntap \"Next Button\"\ntap \"Next Button\"\n", 120, 6, 101, true},
        {"weapon 2", "tap \"Next Button\"\ntap \"Next Button\"\n", 101, 2, 101, true},
        {"weapon 1", "tap \"Next Button\"\n", 52, 1, 51, false},
    };
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(c.name);
        store.write("Coins", c.coins);
        open_menu();
        open_items();
        play(std::string(c.taps) + "frames 1\n");
        ASSERT_EQ(MyMenuScript::charContr, c.item);
        EXPECT_TRUE(active("Lock"));
        EXPECT_TRUE(active("Buy Button"));
        EXPECT_TRUE(active("Get Coins Button"));
        EXPECT_FALSE(active("Select Button"));
        play("tap \"Buy Button\"\nframes 1\n");
        EXPECT_EQ(key("Coins"), c.coins - c.price);
        EXPECT_EQ(key(keys::UnlockBtns(c.item)), 1);
        EXPECT_EQ(key("isAnyWeaponPurchased?"), c.premium ? 1 : 0);
        EXPECT_FALSE(active("Lock"));
        EXPECT_FALSE(active("Buy Button"));
        EXPECT_FALSE(active("Get Coins Button"));
        EXPECT_TRUE(active("Select Button"));
        EXPECT_EQ(text("Coins Text"), std::to_string(c.coins - c.price));
        store = engine::MemoryStore();
    }
}

TEST_F(Menu, TooFewCoinsBuysNothingAndSaysSo) {
    store.write("Coins", 150);
    open_menu();
    open_items();
    play("tap \"Torches Tab\"\ntap \"Next Button\"\ntap \"Next Button\"\ntap \"Next Button\"\nframes 1\n");
    ASSERT_EQ(MyMenuScript::charCoinContr, 151);
    const auto before = store.all();
    play("tap \"Buy Button\"\nframes 1\n");
    EXPECT_TRUE(engine::log::contains("Not Enough Coins"));
    EXPECT_EQ(store.all(), before);
    EXPECT_TRUE(active("Lock"));
}

// Selecting writes the weapon (and its strength against zombies) or the torch, and the demo mode.
TEST_F(Menu, SelectingStoresTheItemInView) {
    store.write_all({{"UnlockBtns3", 1}, {"UnlockBtns7", 1}});
    open_menu();
    open_items();
    play("tap \"Next Button\"\ntap \"Next Button\"\ntap \"Next Button\"\nframes 1\ntap \"Select Button\"\n");
    EXPECT_EQ(key("Weapons"), 3);
    EXPECT_EQ(AnimalsTurn::damageRounds, 3);
    EXPECT_EQ(SelectionDemoScript::isWeaponDemo, 1);
    play(
        "tap \"Torches Tab\"\ntap \"Next Button\"\ntap \"Next Button\"\ntap \"Next Button\"\nframes 1\n"
        "tap \"Select Button\"\n");
    EXPECT_EQ(key("Torches"), 7);
    EXPECT_EQ(key("Weapons"), 3);
    EXPECT_EQ(SelectionDemoScript::isWeaponDemo, 2);
}

// 200 frames of 0.005 whatever the frame time or time scale, then the scene asked for.
TEST_F(MenuWithoutAds, TheLoadingBarTakesTwoHundredFramesWhateverTheClock) {
    struct Clock {
        float frame_seconds;
        float time_scale;
    };
    for (const Clock c :
         {Clock{1.0f / 60, 1}, Clock{1.0f / 20, 1}, Clock{1.0f / 144, 0.15f}, Clock{0.1f, 0}}) {
        SCOPED_TRACE(c.frame_seconds);
        store.write_all({{"Reset", 1}, {"MyLevel", 3}});
        open_menu();
        ASSERT_EQ(GoogleAdMobControllerUpdate::Instance(), nullptr) << "the stand-in holds no controller";
        engine::set_time_scale(c.time_scale);
        play("tap \"Resume Button\"\n");
        const engine::Image* bar = named("Loading Bar")->get_component<engine::Image>();
        EXPECT_TRUE(active("Loading Screen"));
        GameTestWorld::frames(198, c.frame_seconds);
        EXPECT_EQ(engine.scenes().active_build_index(), 0);
        EXPECT_NEAR(bar->fill_amount(), 0.995f, 1e-4f) << "the tap's frame filled the first step";
        GameTestWorld::frames(1, c.frame_seconds);
        EXPECT_EQ(engine.scenes().active_build_index(), 3);
        engine::set_time_scale(1);
    }
}

TEST_F(Menu, NewGameStoresTheFirstLevelAndPlaysTheIntroFirst) {
    open_menu();
    play(
        "tap \"Play Button\"\n"
        "expect store Reset == 1\n"
        "expect store Loading == 1\n"
        "expect MyMenuScript.scrnContr == 4\n"
        "frames 198\n"
        "expect scene \"Menu\"\n"
        "expect store MyLevel == 0\n"
        "frames 1\n"
        "expect scene \"Initial Play Scene\"\n"
        "expect store MyLevel == 2\n"
        "wait 2.6\n"
        "expect scene 2\n");
}

// A game was started: PLAY asks first, and starting over goes the same way as a first new game.
TEST_F(Menu, NewGameAfterAGameWasStartedAsksThenStartsOver) {
    store.write_all({{"Reset", 1}, {"MyLevel", 6}});
    open_menu();
    play(
        "tap \"Play Button\"\nframes 1\n"
        "expect active \"New Game Screen\"\n"
        "expect MyMenuScript.loadingContrler == 0\n"
        "tap \"Cancel Button\"\nframes 1\n"
        "expect active \"Title Screen\"\n"
        "tap \"Play Button\"\n"
        "tap \"Start Over Button\"\n"
        "expect MyMenuScript.wichLvl == 2\n"
        "expect active \"Loading Screen\"\n"
        "frames 200\n"
        "expect scene \"Initial Play Scene\"\n"
        "expect store MyLevel == 2\n");
}

TEST_F(Menu, ResumeWithNothingSavedShowsTheMessageForThreeSeconds) {
    open_menu();
    const int before = clicks();
    play("tap \"Resume Button\"\nframes 1\n");
    EXPECT_TRUE(active("No Saved Game Message"));
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(MyMenuScript::loadingContrler, 0);
    play("wait 2.9\nexpect active \"No Saved Game Message\"\nwait 0.2\nexpect scene \"Menu\"\n");
    EXPECT_FALSE(active("No Saved Game Message"));
    EXPECT_EQ(clicks(), before + 2) << "hiding the message clicks";
}

// A new game cut short by a kill during its loading bar left "Reset" but no level: resuming starts the
// first level rather than reloading the menu.
TEST_F(Menu, ResumeOfAGameCutShortBeforeItsLevelWasStoredPlaysTheFirstLevel) {
    store.write("Reset", 1);
    open_menu();
    play("tap \"Resume Button\"\nframes 200\nexpect scene 2\n");
    EXPECT_TRUE(engine::log::contains("\"MyLevel\" holds 0, which is no story level"));
}

// Back from a try-out the starting items are stored again, whatever was tried; a start with no try-out
// leaves the stored choice alone.
TEST_F(Menu, ReturnFromTheDemoRestoresTheStartingItems) {
    store.write_all({{"UnlockBtns5", 1}, {"UnlockBtns2", 1}, {"Weapons", 2}});
    open_menu();
    open_items();
    play(
        "tap \"Torches Tab\"\ntap \"Next Button\"\ntap \"Try Button\"\n"
        "expect scene 11\n"
        "expect store Torches == 5\n"
        "expect SelectionDemoScript.isWeaponDemo == 2\n"
        "# the demo's first frame puts away the rectangle banner the items screen brought up\n"
        "frames 1\n"
        "tap \"Menu Button\"\n"
        "frames 1\n"
        "expect scene \"Menu\"\n");
    EXPECT_EQ(key("Weapons"), 0);
    EXPECT_EQ(key("Torches"), 4);
    EXPECT_EQ(SelectionDemoScript::resetItemFromDemoScene, 0);
    EXPECT_EQ(SelectionDemoScript::isWeaponDemo, 2);
    EXPECT_EQ(AnimalsTurn::damageRounds, 0);

    store.write("Weapons", 2);
    open_menu();
    EXPECT_EQ(key("Weapons"), 2);
    EXPECT_EQ(AnimalsTurn::damageRounds, 2) << "a stronger weapon kept needs fewer hits";
}

// A try-out of a locked item cut short by a kill leaves it stored with no menu start to undo it: the next
// start takes it back.
TEST_F(Menu, AStoredItemThePlayerDoesNotOwnIsTakenBackAtStart) {
    store.write_all({{"Initialization", 11}, {"Weapons", 3}, {"Torches", 6}});
    open_menu();
    EXPECT_EQ(key("Weapons"), 0);
    EXPECT_EQ(key("Torches"), 4);
    EXPECT_EQ(AnimalsTurn::damageRounds, 0);
    EXPECT_TRUE(engine::log::contains("is not owned"));
}

// Index 0 doubles as the released value, so the first button keeps its pressed look after release until
// another press has been released.
TEST_F(Menu, ThePressLookFollowsPressAndRelease) {
    open_menu();
    auto look = [&](const char* button) {
        const bool sprite = named((std::string(button) + " Pressed").c_str())->active_self();
        const float alpha = named(button)->get_component<engine::Image>()->color().a;
        EXPECT_EQ(alpha, sprite ? 0.0f : 1.0f) << button;
        return sprite;
    };
    play("down \"Items Button\"\nframes 1\n");
    EXPECT_EQ(MyMenuScript::isPressed, 2);
    EXPECT_TRUE(look("Items Button"));
    EXPECT_FALSE(look("Play Button"));

    menu()->OnPointer_Up();
    frames(1);
    EXPECT_FALSE(look("Items Button"));

    menu()->OnPointer_Down(0);
    frames(1);
    EXPECT_TRUE(look("Play Button"));
    menu()->OnPointer_Up();
    frames(1);
    EXPECT_TRUE(look("Play Button")) << "still pressed after its release";
    menu()->OnPointer_Down(3);
    frames(1);
    EXPECT_TRUE(look("Quit Button"));
    EXPECT_TRUE(look("Play Button"));
    menu()->OnPointer_Up();
    frames(1);
    EXPECT_FALSE(look("Play Button"));
    EXPECT_FALSE(look("Quit Button"));
}

// The "+50" counts the ask and rests the free-coins screen's button until the menu starts again; the
// controller pays the reward to the store, and the coin text shows it without the menu being told.
TEST_F(Menu, TheCoinsVideoButtonCountsAndItsRewardShowsInTheCoinText) {
    open_menu();
    play(
        "tap \"Coins Video Button\"\nwait 2.1\nexpect active \"Ad Screen\"\nwait 6.2\n"
        "expect inactive \"Ad Screen\"\nframes 1\n");
    EXPECT_EQ(key("rewadedScore"), 1);
    EXPECT_FALSE(MyMenuScript::watchVidBool);
    EXPECT_EQ(key("Coins"), 50);
    EXPECT_EQ(text("Coins Text"), "50");
    open_menu();
    EXPECT_TRUE(MyMenuScript::watchVidBool);
}

// The banners are controls of their own (a tap on one opens the advertiser's page), so none may lie over a
// control of the menu's: the normal banner from the start, the rectangle one from the items screen on. Both
// scale with the window's height, as the menu does; a 16:9 and a 20:9 window.
TEST_F(Menu, NoBannerLiesOverAControlOfTheScreenItShowsWith) {
    using engine::UiLayout;
    auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    auto check = [&](const char* screen, std::vector<const char*> banners) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(active(screen));
        for (const char* banner : banners)
            ASSERT_TRUE(active(banner)) << banner;
        for (const engine::Vec2 size : {engine::Vec2{1280, 720}, engine::Vec2{2400, 1080}}) {
            int controls = 0;
            for (const SceneObject* o : engine.objects()) {
                const engine::Canvas* canvas = o->active_in_hierarchy() && o->get_component<engine::Button>()
                                                   ? UiLayout::canvas_of(*o)
                                                   : nullptr;
                if (!canvas || canvas->object().name() != "Menu Canvas") continue;
                ++controls;
                for (const char* banner : banners)
                    EXPECT_FALSE(
                        overlap(UiLayout::screen_rect(*o, size), UiLayout::screen_rect(*named(banner), size)))
                        << banner << " over " << o->name() << " at " << size.x << "x" << size.y;
            }
            EXPECT_GE(controls, 3) << "the screen's controls were found";
        }
    };
    open_menu();
    play("wait 1\n");
    check("Title Screen", {"Ad Banner"});
    open_items();
    play("tap \"Next Button\"\nframes 1\n");  // both arrows, and the buttons of a locked item
    check("Items Screen", {"Ad Banner", "Ad Rectangle Banner"});
    play("tap \"Get Coins Button\"\nframes 1\n");
    check("Free Coins Screen", {"Ad Banner", "Ad Rectangle Banner"});
}

TEST_F(Menu, QuitAsksThePlatformToEnd) {
    open_menu();
    play("tap \"Quit Button\"\n");
    EXPECT_TRUE(engine::platform::quit_requested());
}

// A menu with none of its references set still starts, runs and answers every control, logging each
// missing piece once.
TEST_F(Menu, AnEmptySetUpIsSkippedWithALogLineNotACrash) {
    SceneObject* o = engine.create_object("Bare Menu");
    MyMenuScript* bare = o->add_component<MyMenuScript>();
    frames(2);
    for (int i = -1; i <= 9; ++i) {
        bare->All_Screen(i);
        bare->OnPointer_Down(i);
        bare->Minimum_Index(i);
        bare->RIGHT_Char();
        bare->UnclockCharacter();
        bare->ItemSelected();
        frames(1);
    }
    bare->LoadAnyLevel(1);
    bare->HideMsg();
    frames(60 * 40);
    EXPECT_TRUE(engine::log::contains("movingCam is not set"));
    EXPECT_TRUE(engine::log::contains("selectionCam is not set"));
    EXPECT_TRUE(engine::log::contains("there is no item 10 to buy"));
    size_t camera_lines = 0;
    for (const std::string& line : engine::log::recent())
        camera_lines += line.find("movingCam is not set") != std::string::npos;
    EXPECT_EQ(camera_lines, 1u);
}

}  // namespace
