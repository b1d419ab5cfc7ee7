// Scene loads asked for during a frame, what survives them, finds, timed destroys and parented transforms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Reads the log without emptying it, so the count covers everything since the last take_events.
// The match is on the whole "object:callback" text.
long count_events(const std::string& event) {
    return std::count(g_events.begin(), g_events.end(), event);
}

// A build list of three scenes: "Menu" (a root with a child), "Level" (three roots, enough to take every
// slot the menu frees) and "Broken", listed but failing to build.
class SceneLoad : public CoreTest {
  protected:
    void SetUp() override {
        // Each entry is build index, name and file. The builder below is keyed by the names;
        // "Broken" gets no function there, which is what makes its build fail.
        engine.scenes().set_build_list(
            {{0, "Menu", "menu.json"}, {1, "Level", "level.json"}, {2, "Broken", "broken.json"}});
        builder.scenes["Menu"] = [](Engine& e) {
            SceneObject* root = e.create_object("menu_root");
            root->add_component<Probe>();
            e.create_object("menu_child", root)->add_component<Probe>();
        };
        // The objects get no parent, so they are three roots, one more than the menu's two
        // objects.
        builder.scenes["Level"] = [](Engine& e) {
            for (const char* name : {"level_root", "level_a", "level_b"})
                e.create_object(name)->add_component<Probe>();
        };
        engine.set_scene_builder(&builder);
        // Loads at once, without a frame. The menu is therefore awake and enabled but not started
        // when a test begins, and its events are dropped so that they do not show up in the test's
        // lists.
        ASSERT_TRUE(engine.load_scene_now(*engine.scenes().entry("Menu")));
        take_events();
    }
    // Looks up by name whether or not the object is active. Gives null when there is no such
    // object, so tests can use it to check for absence.
    Probe* probe(const char* name) const {
        SceneObject* o = engine.find_by_name_any(name);
        return o ? o->get_component<Probe>() : nullptr;
    }

    // A member rather than a local of SetUp, because the engine is given its address and builds
    // from it later in the test.
    FunctionScenes builder;
};

// ---- requests during a frame ---------------------------------------------------------------------------

struct RequestCase {
    const char* name;
    // Takes the manager as a parameter because a captureless lambda is needed to fill a plain
    // function pointer.
    void (*request)(SceneManager&);
};

class LoadRequest : public SceneLoad, public ::testing::WithParamInterface<RequestCase> {};

// The requester asks for the new scene in its update, and the witness, updating after it, notes
// what the world looks like with the request pending. The old scene must stay whole until the end
// of the frame.
TEST_P(LoadRequest, IsCarriedOutAtTheEndOfTheFrameItWasMadeIn) {
    Probe* requester = probe("menu_root");
    Probe* witness = probe("menu_child");  // updates after the requester
    const ObjectRef root_ref(&requester->object());
    const ObjectRef child_ref(&witness->object());
    const Ref<Probe> probe_ref(requester);
    // Gets the starts out of the way, so the requesting frame logs updates only before the switch.
    engine.step_frame(0.1f);
    take_events();

    const auto request = GetParam().request;
    requester->on_update_do = [request](Probe&) { request(scenes()); };
    std::string name_seen;
    // Each flag starts at the value that fails its check, so the test also fails if the witness
    // hook does not run.
    bool pending_seen = false, requester_seen = false, level_seen = true;
    witness->on_update_do = [&](Probe&) {
        name_seen = scenes().active_name();
        pending_seen = scenes().has_pending();
        requester_seen = static_cast<bool>(root_ref);
        level_seen = engine.find_by_name_any("level_root") != nullptr;
    };
    // A baseline, since loading the menu in SetUp already counted as a build.
    const int builds = builder.builds;
    engine.step_frame(0.1f);

    EXPECT_EQ(name_seen, "Menu") << "the rest of the frame still runs in the old scene";
    EXPECT_TRUE(pending_seen);
    EXPECT_TRUE(requester_seen);
    EXPECT_FALSE(level_seen);
    // The switch comes after both updates: the old objects are disabled, then destroyed, and only
    // then is the new scene woken and enabled. The new objects are not started in this frame.
    EXPECT_EQ(take_events(), (Events{"menu_root:update", "menu_child:update", "menu_root:on_disable",
                                     "menu_child:on_disable", "menu_root:on_destroy", "menu_child:on_destroy",
                                     "level_root:awake", "level_a:awake", "level_b:awake",
                                     "level_root:on_enable", "level_a:on_enable", "level_b:on_enable"}));
    EXPECT_EQ(builder.builds, builds + 1);
    EXPECT_EQ(engine.scenes().active_build_index(), 1);
    EXPECT_EQ(engine.scenes().active_name(), "Level");
    EXPECT_FALSE(engine.scenes().has_pending());
    EXPECT_FALSE(root_ref);
    EXPECT_FALSE(child_ref);
    EXPECT_FALSE(probe_ref);

    engine.step_frame(0.1f);
    // The new scene's first real frame has starts and then updates. The build count below also
    // shows that the request was used up and not repeated.
    EXPECT_EQ(take_events(), (Events{"level_root:start", "level_a:start", "level_b:start",
                                     "level_root:update", "level_a:update", "level_b:update"}));
    EXPECT_EQ(builder.builds, builds + 1) << "one request, one load";
}

INSTANTIATE_TEST_SUITE_P(Ways, LoadRequest,
                         ::testing::Values(RequestCase{"ByBuildIndex", [](SceneManager& s) { s.load(1); }},
                                           RequestCase{"ByName", [](SceneManager& s) { s.load("Level"); }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SceneLoad, TheActiveSceneIsTheLastOneLoaded) {
    EXPECT_EQ(engine.scenes().active_build_index(), 0);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
    // Made outside any frame, so the request waits for the end of the next step_frame. The second
    // half goes back by index, showing that name and index lead to the same list.
    engine.scenes().load("Level");
    EXPECT_EQ(engine.scenes().active_name(), "Menu") << "a request alone changes nothing";
    engine.step_frame(0.1f);
    EXPECT_EQ(engine.scenes().active_build_index(), 1);
    EXPECT_EQ(engine.scenes().active().file, "level.json");
    engine.scenes().load(0);
    engine.step_frame(0.1f);
    EXPECT_EQ(engine.scenes().active_build_index(), 0);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
}

TEST_F(SceneLoad, TheLastRequestOfAFrameWinsAndReloadingASceneMakesItAfresh) {
    const ObjectRef old_root(engine.find_by_name("menu_root"));
    engine.scenes().load("Level");
    engine.scenes().load(0);
    // Taken after both requests and before the frame, so the one extra build is the menu's:
    // "Level" was replaced while still pending and is not built at all.
    const int builds = builder.builds;
    engine.step_frame(0.1f);
    EXPECT_EQ(builder.builds, builds + 1);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
    EXPECT_EQ(engine.find_by_name_any("level_root"), nullptr);
    EXPECT_FALSE(old_root) << "the menu's objects were replaced, not kept";
    ASSERT_NE(probe("menu_root"), nullptr);
    // Every probe of the menu scene is new, since old_root is empty; the count of one shows it was
    // woken with the reload and not twice.
    EXPECT_EQ(probe("menu_root")->awakes, 1);
}

struct RefusedCase {
    const char* name;
    void (*request)(SceneManager&);
    // Only a part of the line needs to match, as log::contains looks for it within the log.
    const char* log_line;
};

class RefusedLoad : public SceneLoad, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLoad, IsLoggedAndLeavesTheSceneAsItWas) {
    const RefusedCase& c = GetParam();
    const ObjectRef root(engine.find_by_name("menu_root"));
    const int builds = builder.builds;
    // A frame before the request lets the menu start, so the update count further down is that of
    // a scene already running.
    engine.step_frame(0.1f);
    c.request(engine.scenes());
    engine.step_frame(0.1f);

    EXPECT_TRUE(log::contains(c.log_line)) << "expected a log line with: " << c.log_line;
    // A refused index or name does not reach the builder. For "Broken" the builder is asked, but a
    // build that fails is not counted.
    EXPECT_EQ(builder.builds, builds);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
    EXPECT_EQ(engine.scenes().active_build_index(), 0);
    EXPECT_FALSE(engine.scenes().has_pending());
    // The next line goes through this handle, and going through an empty one stops the whole run,
    // so the test has to end here first.
    ASSERT_TRUE(root);
    const int updates = root->get_component<Probe>()->updates;
    engine.step_frame(0.1f);
    EXPECT_EQ(root->get_component<Probe>()->updates, updates + 1) << "the old scene plays on";
}

TEST_P(RefusedLoad, DoesNotCancelAnEarlierRequestOfTheSameFrame) {
    // Four of the cases are refused inside load itself and must leave this pending request alone.
    // "Broken" is in the list, so it takes the place of "Level"; when its build fails the menu
    // stays, and the request for "Level" is not brought back.
    engine.scenes().load("Level");
    GetParam().request(engine.scenes());
    engine.step_frame(0.1f);
    // Made into a std::string because comparing two const char* would compare addresses, not text.
    if (std::string(GetParam().name) == "ListedButFailsToBuild") {
        // Listed, so it is the last request; it is the build that fails.
        EXPECT_EQ(engine.scenes().active_name(), "Menu");
    } else {
        EXPECT_EQ(engine.scenes().active_name(), "Level");
    }
}

// The list ends at index 2, so 3 is the first index past it. "level" differs from "Level" in one
// letter's case and must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedLoad,
    ::testing::Values(RefusedCase{"IndexPastTheBuildList", [](SceneManager& s) { s.load(3); },
                                  "load scene: no scene with build index 3 in the build list"},
                      RefusedCase{"NegativeIndex", [](SceneManager& s) { s.load(-1); },
                                  "load scene: no scene with build index -1 in the build list"},
                      RefusedCase{"UnknownName", [](SceneManager& s) { s.load("Nowhere"); },
                                  "load scene: no scene named \"Nowhere\" in the build list"},
                      RefusedCase{"NameDiffersInCase", [](SceneManager& s) { s.load("level"); },
                                  "load scene: no scene named \"level\" in the build list"},
                      RefusedCase{"ListedButFailsToBuild", [](SceneManager& s) { s.load("Broken"); },
                                  "test scene \"Broken\" does not exist"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- what survives a load ------------------------------------------------------------------------------

TEST_F(SceneLoad, KeptObjectsKeepTheirStateRoutinesAndDelayedCalls) {
    SceneObject* keeper = engine.create_object("keeper");
    Probe* kp = keeper->add_component<Probe>();
    SceneObject* kept_child = engine.create_object("kept_child", keeper);
    // Called between making the two children, so one is already in the tree when it is kept and
    // the other joins a tree that is kept already.
    engine.keep_across_loads(keeper);
    SceneObject* late_child = engine.create_object("late_child", keeper);  // made after: kept with its root
    const Ref<Probe> kp_ref(kp);
    const ObjectRef old_root(engine.find_by_name("menu_root"));
    const Ref<Probe> old_probe(probe("menu_root"));
    // Worked through in 0.1 s frames: the ticks fall at 0.2, 0.4 and 0.6 s and the call at 0.5 s.
    // The load comes at the end of the second frame, so one tick lies before it and the rest after
    // it.
    kp->start_routine(kp->Ticker(0.2f, 3));
    kp->invoke(&Probe::Ping, 0.5f);
    keeper->set_tag("Keeper");
    engine.step_frame(0.1f);

    engine.scenes().load("Level");
    engine.step_frame(0.1f);  // the first tick is due in this frame, before the load
    ASSERT_EQ(engine.scenes().active_name(), "Level");
    EXPECT_FALSE(old_root);
    EXPECT_FALSE(old_probe);
    ASSERT_TRUE(kp_ref);
    // The object itself is carried over, at the same address, and not copied into the new scene.
    EXPECT_EQ(kp_ref.get(), kp);
    EXPECT_EQ(engine.find_with_tag("Keeper"), keeper);
    EXPECT_EQ(kept_child->transform().parent(), &keeper->transform());
    EXPECT_EQ(late_child->transform().parent(), &keeper->transform());
    EXPECT_TRUE(late_child->persistent());

    run_frames(4);
    EXPECT_EQ(kp->awakes, 1) << "a kept object is not woken again";
    EXPECT_EQ(kp->enables, 1);
    EXPECT_EQ(kp->starts, 1);
    EXPECT_EQ(kp->disables, 0);
    // Two frames up to the load and four after it: the load costs a kept object no update. The
    // enable and disable counts show it was not switched off and on along the way.
    EXPECT_EQ(kp->updates, 6);
    EXPECT_EQ(count_events("keeper:tick"), 3) << "its routine ran on through the load";
    EXPECT_EQ(count_events("keeper:done"), 1);
    EXPECT_EQ(kp->pings, 1) << "its delayed call ran after the load";
}

TEST_F(SceneLoad, KeepingAChildKeepsItsWholeTree) {
    SceneObject* child = engine.find_by_name("menu_child");
    // Being kept is a matter of whole trees. Asked for a child, the engine logs that it is not a
    // root and keeps the tree from its root down, so menu_root survives as well.
    engine.keep_across_loads(child);
    EXPECT_TRUE(log::contains("keep_across_loads: \"menu_child\" is not a root object"));
    const ObjectRef root(engine.find_by_name("menu_root"));
    engine.scenes().load("Level");
    engine.step_frame(0.1f);
    ASSERT_TRUE(root);
    // Compares addresses, so a child rebuilt under the same name would not pass.
    EXPECT_EQ(root->transform().find("menu_child"), &child->transform());
}

TEST_F(SceneLoad, BeingKeptFollowsTheParentAnObjectIsMovedUnder) {
    SceneObject* keeper = engine.create_object("keeper");
    engine.keep_across_loads(keeper);
    SceneObject* moved_in = engine.find_by_name("menu_child");
    // From the scene that will go into a kept tree: the object takes on being kept and outlives
    // its old root.
    moved_in->transform().set_parent(&keeper->transform());
    SceneObject* moved_out = engine.create_object("moved_out", keeper);
    // The other way round: born under the keeper, it loses its protection on moving under
    // menu_root and goes with it.
    moved_out->transform().set_parent(&engine.find_by_name("menu_root")->transform());
    SceneObject* unparented = engine.create_object("unparented", keeper);
    // Taking the parent away is not the same as moving under an unkept one; with no new parent to
    // follow, the object stays kept.
    unparented->transform().set_parent(nullptr);  // a root now, still of the kept set
    const ObjectRef in_ref(moved_in), out_ref(moved_out), root_ref(unparented);

    engine.scenes().load("Level");
    engine.step_frame(0.1f);
    EXPECT_TRUE(in_ref);
    EXPECT_FALSE(out_ref);
    EXPECT_TRUE(root_ref);
}

TEST_F(SceneLoad, HandlesIntoTheOldSceneStayEmptyThoughItsSlotsAreTakenAgain) {
    // Handles to the two menu objects and their probes, taken while they live. After the load the
    // new scene needs three places, so freed slots can be taken again, and an old handle must not
    // come to mean the new occupant.
    std::vector<ObjectRef> objects;
    std::vector<Ref<Probe>> probes;
    for (SceneObject* o : engine.objects()) {
        objects.emplace_back(o);
        probes.emplace_back(o->get_component<Probe>());
    }
    ASSERT_EQ(objects.size(), 2u);
    // A kept object stays in its slot among the new scene's objects.
    Probe* keeper = make_probe("keeper");
    engine.keep_across_loads(&keeper->object());

    engine.scenes().load("Level");
    engine.step_frame(0.1f);
    // The keeper and the three roots of "Level". The count makes sure there are new objects for
    // the handles to be confused with.
    ASSERT_EQ(engine.objects().size(), 4u);
    for (const ObjectRef& r : objects)
        EXPECT_FALSE(r);
    for (const Ref<Probe>& r : probes)
        EXPECT_FALSE(r);
    for (SceneObject* o : engine.objects()) {
        // An empty handle's get() must give none of the live objects, the kept one included.
        for (const ObjectRef& r : objects)
            EXPECT_NE(r.get(), o);
    }
}

TEST_F(SceneLoad, ATimedDestroyOfAnUnloadedObjectTouchesNothingInTheNewScene) {
    // Both delays run past the load, which comes at 0.1 s. The ten frames after it reach 1.1 s, so
    // both destroys fall due when their targets are gone and new objects may sit in their slots.
    engine.destroy(engine.find_by_name("menu_root"), 0.5f);
    engine.destroy(engine.find_by_name("menu_child"), 0.3f);
    engine.scenes().load("Level");
    engine.step_frame(0.1f);
    run_frames(10);
    for (const char* name : {"level_root", "level_a", "level_b"}) {
        // Looks for both signs of a misdirected destroy: an object missing from the scene, or an
        // on_destroy event in its name.
        EXPECT_NE(engine.find_by_name(name), nullptr) << name;
        EXPECT_EQ(count_events(std::string(name) + ":on_destroy"), 0) << name;
    }
}

// ---- finds ---------------------------------------------------------------------------------------------

// The objects a find reports for targets named "target", tagged "Target" and carrying a Quiet.
struct FindCase {
    const char* name;
    bool reports_all;  // every match, or only the first in creation order
    // Gives a list even for a find with a single result, so one test body can compare them all in
    // the same way.
    std::vector<SceneObject*> (*find)(Engine&);
};

// Turns a null result into an empty list rather than a list holding null, so "found nothing" looks
// the same for every find.
std::vector<SceneObject*> one(SceneObject* o) {
    return o ? std::vector<SceneObject*>{o} : std::vector<SceneObject*>{};
}

class Finds : public CoreTest, public ::testing::WithParamInterface<FindCase> {
  protected:
    // Fits all the finds at once by name, tag and component type, so whichever one is under test
    // has the same candidates.
    SceneObject* make_target(SceneObject* parent = nullptr) {
        SceneObject* o = engine.create_object("target", parent);
        o->set_tag("Target");
        o->add_component<Quiet>();
        return o;
    }
    // Runs the find of the current case against the fixture's engine.
    std::vector<SceneObject*> found() { return GetParam().find(engine); }
};

TEST_P(Finds, SeeOnlyObjectsActiveInTheHierarchy) {
    // The inactive ones come first, so a find that ignored activity would report them first.
    SceneObject* hidden = make_target();
    // Inactive by its own flag. on_shelf, below, keeps its own flag on and is inactive through its
    // parent, so a find that checked just the object's own flag would report it.
    hidden->set_active(false);
    SceneObject* shelf = engine.create_object("shelf");
    SceneObject* on_shelf = make_target(shelf);
    shelf->set_active(false);
    SceneObject* shown = make_target();
    EXPECT_EQ(found(), (std::vector<SceneObject*>{shown}));

    shown->set_active(false);
    EXPECT_TRUE(found().empty());
    // on_shelf is seen again through its parent's switch alone; nothing is done to the object
    // itself.
    shelf->set_active(true);
    EXPECT_EQ(found(), (std::vector<SceneObject*>{on_shelf}));
    hidden->set_active(true);
    // hidden was activated last but made first, so it heads the list: results follow creation, not
    // activation.
    EXPECT_EQ(found(), GetParam().reports_all ? (std::vector<SceneObject*>{hidden, on_shelf})
                                              : (std::vector<SceneObject*>{hidden}))
        << "in creation order";
    EXPECT_EQ(engine.find_by_name_any("target"), hidden) << "by name, whatever its state, for tools";
}

TEST_P(Finds, DoNotSeeObjectsBeingDestroyed) {
    Probe* doomed = make_probe("doomed");
    make_target(&doomed->object());
    // Starts with one null entry, so an empty result shows that the hook ran and the find gave
    // nothing. GetParam is static, which is why the lambda can use it without capturing the test.
    std::vector<SceneObject*> seen{nullptr};
    doomed->on_destroy_do = [&seen](Probe&) { seen = GetParam().find(*Engine::current()); };
    // Only the parent is asked for. Its on_destroy runs the find while the child still has its
    // turn to come, and the child must already be out of sight.
    engine.destroy(&doomed->object());
    engine.step_frame(0.1f);
    EXPECT_TRUE(seen.empty()) << "the target is going with its parent";
    EXPECT_TRUE(found().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Finds,
    ::testing::Values(FindCase{"WithTag", false, [](Engine& e) { return one(e.find_with_tag("Target")); }},
                      FindCase{"AllWithTag", true,
                               [](Engine& e) {
                                   // This find fills handles, not pointers. They are resolved at
                                   // once, as nothing is destroyed between the find and the
                                   // comparison.
                                   std::vector<ObjectRef> refs;
                                   e.find_all_with_tag("Target", refs);
                                   std::vector<SceneObject*> out;
                                   for (auto& r : refs)
                                       out.push_back(r.get());
                                   return out;
                               }},
                      FindCase{"ByName", false, [](Engine& e) { return one(e.find_by_name("target")); }},
                      FindCase{"ObjectOfType", false,
                               [](Engine& e) {
                                   // Finds by type give the component, so the object has to be
                                   // fetched from it, and a null result is passed on to one().
                                   Quiet* q = e.find_object_of_type<Quiet>();
                                   return one(q ? &q->object() : nullptr);
                               }},
                      FindCase{"ObjectsOfType", true,
                               [](Engine& e) {
                                   std::vector<Quiet*> all;
                                   e.find_objects_of_type(all);
                                   std::vector<SceneObject*> out;
                                   for (Quiet* q : all)
                                       out.push_back(&q->object());
                                   return out;
                               }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- timed destroys ------------------------------------------------------------------------------------

struct TimedCase {
    const char* name;
    float scale;
    // Game time per frame is 0.1 s times the scale. Normal needs 3 frames of 0.1 s and Half 6 of
    // 0.05 s; Double has 0.2 s after one frame, which is short of 0.3 s, and is past it after the
    // second.
    int frames;  // frames of 0.1 s until a destroy after 0.3 s is carried out
};

class TimedDestroy : public CoreTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedDestroy, HappensOnceTheDelayHasPassedInGameTimeAndTakesTheChildren) {
    Probe* root = make_probe("root");
    Probe* child = make_probe("child", &root->object());
    Probe* grandchild = make_probe("grandchild", &child->object());
    const ObjectRef root_ref(&root->object()), child_ref(&child->object()),
        grandchild_ref(&grandchild->object());
    engine.time().set_scale(GetParam().scale);
    // Only the root is given a delay. The children have no request of their own and go with it in
    // the same frame, each with one on_destroy.
    engine.destroy(&root->object(), 0.3f);

    EXPECT_EQ(frames_until([&] { return !root_ref; }), GetParam().frames);
    EXPECT_FALSE(child_ref);
    EXPECT_FALSE(grandchild_ref);
    for (const char* name : {"root", "child", "grandchild"}) {
        EXPECT_EQ(count_events(std::string(name) + ":on_destroy"), 1) << name;
    }
    // Nothing is left in the engine's own list either, so the tree is removed and not merely
    // unreachable by handle.
    EXPECT_TRUE(engine.objects().empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, TimedDestroy,
                         ::testing::Values(TimedCase{"Normal", 1.0f, 3}, TimedCase{"Half", 0.5f, 6},
                                           TimedCase{"Double", 2.0f, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class DestroyLater : public CoreTest {};

TEST_F(DestroyLater, WaitsWhileTimeIsStopped) {
    const ObjectRef doomed(engine.create_object("doomed"));
    // engine:: means the namespace here, although the fixture has a member called engine: a name
    // before :: is looked up among namespaces and types, not objects.
    engine::destroy(doomed, 0.3f);
    engine::destroy(ObjectRef{}, 0.3f);  // an empty handle is harmless
    set_time_scale(0);
    run_frames(20);
    ASSERT_TRUE(doomed);
    set_time_scale(1);
    // The full three frames are still needed, so the twenty stopped frames used up none of the 0.3
    // s.
    EXPECT_EQ(frames_until([&] { return !doomed; }), 3);
}

TEST_F(DestroyLater, OfAChildLeavesTheParentAndItsOtherChildren) {
    SceneObject* parent = engine.create_object("parent");
    SceneObject* doomed = engine.create_object("doomed", parent);
    SceneObject* sibling = engine.create_object("sibling", parent);
    const ObjectRef doomed_ref(doomed);
    engine.destroy(doomed, 0.2f);
    // At 0.1 s the 0.2 s delay is half gone and the child must still be there; the next frame
    // completes it.
    run_frames(1);
    EXPECT_TRUE(doomed_ref);
    run_frames(1);
    EXPECT_FALSE(doomed_ref);
    // The parent's list of children must lose the destroyed entry and keep the sibling, with no
    // gap or stale pointer.
    EXPECT_EQ(parent->transform().children(), (std::vector<Transform*>{&sibling->transform()}));
}

// ---- transforms under parents --------------------------------------------------------------------------

void expect_near(Vec3 actual, Vec3 expected) {
    // Compared axis by axis with a small tolerance, since rotating by 90 degrees in floats leaves
    // tiny remainders instead of exact zeros.
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The same rotation (q and -q are one rotation).
void expect_same_rotation(Quat actual, Quat expected) {
    // For unit quaternions the dot product is 1 when they are equal and -1 when one is the other
    // negated, so its absolute value covers both forms. The message prints the actual quaternion.
    EXPECT_NEAR(std::fabs(actual.dot(expected)), 1.0f, 1e-5f)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

class Transforms : public CoreTest {};

TEST_F(Transforms, WorldPoseComposesDownTheParentChain) {
    // Turning 90 degrees about y takes +x to -z and +z to +x.
    SceneObject* a = engine.create_object("a");
    a->transform().set_local_position({1, 2, 3});
    a->transform().set_local_rotation(Quat::angle_axis(90, Vec3::up()));
    a->transform().set_local_scale({2, 2, 2});
    SceneObject* b = engine.create_object("b", a);
    b->transform().set_local_position({1, 0, 0});
    b->transform().set_local_rotation(Quat::angle_axis(90, Vec3::up()));
    SceneObject* c = engine.create_object("c", b);
    c->transform().set_local_position({0, 0, 1});

    // A local position is scaled, then turned, then moved by the parent. (1,0,0) times 2 is
    // (2,0,0), turned to (0,0,-2), and moved by (1,2,3) gives (1,2,1).
    expect_near(b->transform().position(), {1, 2, 1});
    expect_same_rotation(b->transform().rotation(), Quat::angle_axis(180, Vec3::up()));
    // First through b: (0,0,1) turns to (1,0,0), and b's offset makes it (2,0,0). Then through a:
    // doubled to (4,0,0), turned to (0,0,-4) and moved by (1,2,3), which gives (1,2,-1).
    expect_near(c->transform().position(), {1, 2, -1});
    expect_near(c->transform().forward(), {0, 0, -1});
    expect_near(c->transform().lossy_scale(), {2, 2, 2});

    // Moving the top moves everything under it; the locals stay.
    a->transform().set_position({0, 0, 0});
    // The same (0,0,-4) as before, now with nothing added, since a sits at the origin.
    expect_near(c->transform().position(), {0, 0, -4});
    expect_near(c->transform().local_position(), {0, 0, 1});
}

TEST_F(Transforms, SettingTheWorldPoseOfAChildReadsBackTheSame) {
    SceneObject* a = engine.create_object("a");
    // The parent has an offset, a turn about three axes and a different scale on each axis, so the
    // setters must undo every one of them to find the right local values.
    a->transform().set_local_position({4, 0, -2});
    a->transform().set_local_rotation(Quat::euler(30, 45, 10));
    a->transform().set_local_scale({2, 1, 0.5f});
    SceneObject* b = engine.create_object("b", a);
    b->transform().set_position({1, 2, 3});
    b->transform().set_rotation(Quat::euler(0, 90, 0));
    expect_near(b->transform().position(), {1, 2, 3});
    expect_same_rotation(b->transform().rotation(), Quat::euler(0, 90, 0));
}

struct ReparentCase {
    const char* name;
    // Passed straight to set_parent: true keeps where the object is in the world and works out new
    // local values, false keeps the local values and lets the object move.
    bool keep_world;
};

class Reparent : public CoreTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(Reparent, KeepsTheWorldPoseOrTheLocalOneAsAsked) {
    const bool keep = GetParam().keep_world;
    SceneObject* holder = engine.create_object("holder");
    holder->transform().set_local_position({5, 0, 0});
    holder->transform().set_local_rotation(Quat::angle_axis(90, Vec3::up()));
    SceneObject* o = engine.create_object("o");
    const Quat tilt = Quat::angle_axis(30, Vec3::right());
    o->transform().set_local_position({1, 2, 3});
    o->transform().set_local_rotation(tilt);

    o->transform().set_parent(&holder->transform(), keep);
    EXPECT_EQ(o->transform().parent(), &holder->transform());
    EXPECT_EQ(holder->transform().children(), (std::vector<Transform*>{&o->transform()}));
    if (keep) {
        expect_near(o->transform().position(), {1, 2, 3});
        expect_same_rotation(o->transform().rotation(), tilt);
        // Undoing the holder: (1,2,3) minus (5,0,0) is (-4,2,3). Turning back by 90 degrees takes
        // +x to +z and +z to -x, which gives (-3,2,-4).
        expect_near(o->transform().local_position(), {-3, 2, -4});
    } else {
        expect_near(o->transform().local_position(), {1, 2, 3});
        // The local (1,2,3) is turned by the holder to (3,2,-1) and moved by (5,0,0), which gives
        // (8,2,-1).
        expect_near(o->transform().position(), {8, 2, -1});
        // The parent's rotation stands on the left, so the object's own tilt is applied first and
        // the holder's turn after it.
        expect_same_rotation(o->transform().rotation(), Quat::angle_axis(90, Vec3::up()) * tilt);
    }

    const Vec3 world_before = o->transform().position();
    const Vec3 local_before = o->transform().local_position();
    o->transform().set_parent(nullptr, keep);
    EXPECT_EQ(o->transform().parent(), nullptr);
    EXPECT_TRUE(holder->transform().children().empty());
    // Without a parent the local position is the world position. Keeping the world pose therefore
    // leaves the object in place, while keeping the local one makes it jump to its old local
    // values.
    expect_near(o->transform().position(), keep ? world_before : local_before);
}

INSTANTIATE_TEST_SUITE_P(Poses, Reparent,
                         ::testing::Values(ReparentCase{"KeepWorld", true}, ReparentCase{"KeepLocal", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Transforms, AParentCannotBeMovedUnderItsOwnChild) {
    SceneObject* a = engine.create_object("a");
    SceneObject* b = engine.create_object("b", a);
    SceneObject* c = engine.create_object("c", b);
    // Both this move and the one under itself would close a loop in the parent chain, and a walk
    // up to the root would not end. They are refused without a change, so the old chain a, b, c is
    // intact afterwards.
    a->transform().set_parent(&c->transform());
    a->transform().set_parent(&a->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(c->transform().parent(), &b->transform());
    // The path is followed one child name at a time, from a to b and from there to c.
    EXPECT_EQ(a->transform().find("b/c"), &c->transform());
}

TEST_F(Transforms, DestroyingAParentTakesWhateverIsUnderItAtTheTime) {
    SceneObject* root = engine.create_object("root");
    SceneObject* child = engine.create_object("child", root);
    SceneObject* grandchild = engine.create_object("grandchild", child);
    SceneObject* moved_away = engine.create_object("moved_away", child);
    SceneObject* moved_in = engine.create_object("moved_in");
    // One object leaves the tree and another joins it at its deepest level, both before the
    // destroy is asked for. The tree is therefore judged by its present parents and not by those
    // its objects were created under.
    moved_away->transform().set_parent(nullptr);
    moved_in->transform().set_parent(&grandchild->transform());
    const ObjectRef child_ref(child), grandchild_ref(grandchild), away_ref(moved_away), in_ref(moved_in);

    engine.destroy(root);
    engine.step_frame(0.1f);
    EXPECT_FALSE(child_ref);
    EXPECT_FALSE(grandchild_ref);
    EXPECT_FALSE(in_ref);
    ASSERT_TRUE(away_ref);
    // The object that moved out is the sole survivor, though it was made under child.
    EXPECT_EQ(engine.objects(), (std::vector<SceneObject*>{moved_away}));
}

}  // namespace
}  // namespace engine::test
