// The order the engine drives components through: awake, on_enable, start, update, on_disable, on_destroy,
// for objects made in batches, during frames and while inactive.
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Callbacks log to g_events as "object:callback", and take_events hands the log over and leaves it
// empty. Comparing a whole list therefore checks the order and also that nothing else ran since
// the last take.
class Lifecycle : public CoreTest {};

// end_batch works in two passes, waking both objects and then enabling both, so an on_enable can
// count on every other object of the batch being awake. Handling one object at a time would give
// a:awake, a:on_enable, b:awake instead.
TEST_F(Lifecycle, BatchWakesEveryComponentBeforeAnyIsEnabledThenStartsBeforeUpdating) {
    engine.begin_batch();
    SceneObject* a = engine.create_object("a");
    a->add_component<Probe>();
    engine.create_object("b", a)->add_component<Probe>();
    EXPECT_TRUE(g_events.empty()) << "nothing wakes before the batch ends";
    engine.end_batch();
    EXPECT_EQ(take_events(), (Events{"a:awake", "b:awake", "a:on_enable", "b:on_enable"}));

    // The frame is also split into passes: both starts come before either update. The second frame
    // shows that a start is owed once, as its list holds updates alone.
    engine.step_frame(0.1f);
    EXPECT_EQ(take_events(), (Events{"a:start", "b:start", "a:update", "b:update"}));
    engine.step_frame(0.1f);
    EXPECT_EQ(take_events(), (Events{"a:update", "b:update"}));
}

TEST_F(Lifecycle, ReplaceSceneWakesTheWholeSceneBeforeEnablingAny) {
    SceneEntry entry{3, "Level", "level.json"};
    // The test opens no batch of its own. The order shows that replace_scene holds back waking
    // until the callback has built everything, then wakes and enables in creation order. The entry
    // goes in directly, and its index 3 becomes the active one.
    engine.replace_scene(entry, [&] {
        SceneObject* root = engine.create_object("root");
        root->add_component<Probe>();
        engine.create_object("child", root)->add_component<Probe>();
        engine.create_object("other")->add_component<Probe>();
    });
    EXPECT_EQ(take_events(), (Events{"root:awake", "child:awake", "other:awake", "root:on_enable",
                                     "child:on_enable", "other:on_enable"}));
    EXPECT_EQ(engine.scenes().active_build_index(), 3);
}

TEST_F(Lifecycle, ActivatingAnObjectInsideABatchStillWakesTheBatchFirst) {
    engine.begin_batch();
    SceneObject* a = engine.create_object("a");
    a->add_component<Probe>();
    SceneObject* b = engine.create_object("b");
    // Switched off before the probe is added, so the probe has nothing to wake for yet. Switching
    // it on again must leave the waking to end_batch; if set_active woke it on the spot, b:awake
    // would come before a:awake.
    b->set_active(false);
    b->add_component<Probe>();
    b->set_active(true);
    engine.end_batch();
    EXPECT_EQ(take_events(), (Events{"a:awake", "b:awake", "a:on_enable", "b:on_enable"}));
}

// With no batch open, add_component itself runs awake and on_enable before it returns. Only start
// is left for the next frame.
TEST_F(Lifecycle, ComponentAddedOutsideABatchWakesAndEnablesAtOnce) {
    Probe* p = make_probe("solo");
    EXPECT_EQ(take_events(), (Events{"solo:awake", "solo:on_enable"}));
    EXPECT_TRUE(p->is_active_and_enabled());
    EXPECT_EQ(p->starts, 0) << "start waits for the frame";
}

// How a test makes objects while a frame is running; whatever it is, the new object starts next frame.
struct SpawnCase {
    const char* name;
    // A plain function pointer, so a case's lambda can capture nothing and must reach the engine
    // through its parameter.
    void (*spawn)(Engine&);
};

class SpawnDuringUpdate : public CoreTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnDuringUpdate, NewObjectsStartNextFrameAndDoNotUpdateInTheFrameTheyWereMade) {
    FunctionScenes builder;
    // The Instantiate case looks this template up by name through the scene builder; the
    // CreateObject case makes its object directly. Both name the object "spawned", so one expected
    // list serves for both.
    builder.templates["Spawn"] = [](Engine& e) {
        SceneObject* o = e.create_object("spawned");
        o->add_component<Probe>();
        return o;
    };
    engine.set_scene_builder(&builder);
    const auto spawn = GetParam().spawn;
    Probe* spawner = make_probe("spawner");
    make_probe("later");  // updates after the spawner in the same pass
    // The guard keeps it to one spawn. Probe has already counted the update when this hook runs,
    // so updates is 1 in the first frame; the event list below depends on that.
    spawner->on_update_do = [spawn](Probe& self) {
        if (self.updates == 1) spawn(*Engine::current());
    };
    // Drops the awake and on_enable events of the two probes made above, leaving the frame's own
    // events to compare.
    take_events();

    engine.step_frame(0.1f);
    // The new object wakes and enables in the middle of the update pass, between the spawner and
    // "later". It has no update at the end of this list, so the running pass must not pick up
    // components added to it.
    EXPECT_EQ(take_events(), (Events{"spawner:start", "later:start", "spawner:update", "spawned:awake",
                                     "spawned:on_enable", "later:update"}));
    engine.step_frame(0.1f);
    // The start that was put off runs before any update of this frame. The new object then updates
    // last, being the newest.
    EXPECT_EQ(take_events(), (Events{"spawned:start", "spawner:update", "later:update", "spawned:update"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SpawnDuringUpdate,
    ::testing::Values(
        SpawnCase{"CreateObject", [](Engine& e) { e.create_object("spawned")->add_component<Probe>(); }},
        SpawnCase{"Instantiate",
                  [](Engine& e) { e.instantiate(e.scene_builder()->find_template("Spawn"), {}); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Lifecycle, ComponentsCreatedInStartOrFixedUpdateStartNextFrame) {
    Probe* a = make_probe("a");
    a->on_start_do = [](Probe&) { Engine::current()->create_object("from_start")->add_component<Probe>(); };
    // Without the guard the second frame would make another "from_fixed", as a's fixed update runs
    // in that frame too.
    a->on_fixed_do = [](Probe& self) {
        if (self.fixed_updates == 1) Engine::current()->create_object("from_fixed")->add_component<Probe>();
    };
    // The counts below rest on how this frame length meets the fixed step: the first frame must
    // run a fixed step for "from_fixed" to exist, and the second must run exactly one for its
    // count to be 1.
    engine.step_frame(0.02f);
    auto* from_start = engine.find_by_name("from_start")->get_component<Probe>();
    auto* from_fixed = engine.find_by_name("from_fixed")->get_component<Probe>();
    // The counters only count up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(from_start->starts + from_start->updates, 0);
    EXPECT_EQ(from_fixed->starts + from_fixed->updates + from_fixed->fixed_updates, 0);
    engine.step_frame(0.02f);
    EXPECT_EQ(from_start->starts, 1);
    EXPECT_EQ(from_fixed->starts, 1);
    EXPECT_EQ(from_fixed->fixed_updates, 1);
    EXPECT_EQ(from_fixed->updates, 1);
}

// Where an object sits inactive: on its own, or under an inactive parent.
struct InactiveCase {
    const char* name;
    bool parent_inactive;
};

class AwakeDeferred : public CoreTest, public ::testing::WithParamInterface<InactiveCase> {};

TEST_P(AwakeDeferred, UntilTheObjectFirstBecomesActiveInTheHierarchy) {
    SceneObject* parent = engine.create_object("parent");
    SceneObject* o = engine.create_object("o", parent);
    // The one object whose switch is used for the rest of the test. In the Parent case o keeps its
    // own active flag and is inactive through its parent alone.
    SceneObject* switched = GetParam().parent_inactive ? parent : o;
    switched->set_active(false);
    // Added after the switch-off. On an active object add_component would wake the probe at once
    // and leave nothing to defer.
    Probe* p = o->add_component<Probe>();
    run_frames(3);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(p->is_active_and_enabled());

    switched->set_active(true);
    // The deferred awake runs inside set_active, before any frame is stepped, and on_enable
    // follows it directly.
    EXPECT_EQ(take_events(), (Events{"o:awake", "o:on_enable"}));
    engine.step_frame(0.1f);
    EXPECT_EQ(take_events(), (Events{"o:start", "o:update"}));

    // Waking is once: going inactive and back enables again but neither wakes nor starts again.
    switched->set_active(false);
    switched->set_active(true);
    engine.step_frame(0.1f);
    // Both switches happen between two frames, yet each is reported at once. The frame adds only
    // an update, with no second start.
    EXPECT_EQ(take_events(), (Events{"o:on_disable", "o:on_enable", "o:update"}));
}

INSTANTIATE_TEST_SUITE_P(Where, AwakeDeferred,
                         ::testing::Values(InactiveCase{"Self", false}, InactiveCase{"Parent", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Lifecycle, InactiveObjectInABatchDoesNotWakeWithTheBatch) {
    engine.begin_batch();
    SceneObject* a = engine.create_object("a");
    a->add_component<Probe>();
    SceneObject* hidden = engine.create_object("hidden");
    hidden->set_active(false);
    hidden->add_component<Probe>();
    // end_batch passes over the hidden object but does not forget it: its awake stays owed until
    // set_active(true), which then runs awake and on_enable together outside the batch.
    engine.end_batch();
    EXPECT_EQ(take_events(), (Events{"a:awake", "a:on_enable"}));
    hidden->set_active(true);
    EXPECT_EQ(take_events(), (Events{"hidden:awake", "hidden:on_enable"}));
}

TEST_F(Lifecycle, AnActivationStartedFromAwakeFinishesInsideTheOneThatWokeIt) {
    // Both subtrees are walked at once: the inner walk must not disturb the outer one's lists.
    auto hidden_tree = [&](const std::string& name) {
        SceneObject* root = engine.create_object(name);
        // Switched off before any component is added, so the three probes of a tree stay unwoken
        // until the root is activated.
        root->set_active(false);
        root->add_component<Probe>();
        engine.create_object(name + "1", root)->add_component<Probe>();
        engine.create_object(name + "2", root)->add_component<Probe>();
        return root;
    };
    SceneObject* a = hidden_tree("a");
    SceneObject* b = hidden_tree("b");
    // Starts the second activation from inside the first. The hook runs after "a:awake" is logged
    // and while a1 and a2 are still to be woken.
    a->get_component<Probe>()->on_awake_do = [b](Probe&) { b->set_active(true); };
    EXPECT_TRUE(take_events().empty());
    a->set_active(true);
    // The inner activation runs to its end, with awakes and enables for b, b1 and b2, before the
    // outer one goes on to a1. No "a" object is enabled until a2 has woken, so the two-pass rule
    // holds for each activation by itself.
    EXPECT_EQ(take_events(), (Events{"a:awake", "b:awake", "b1:awake", "b2:awake", "b:on_enable",
                                     "b1:on_enable", "b2:on_enable", "a1:awake", "a2:awake", "a:on_enable",
                                     "a1:on_enable", "a2:on_enable"}));
    // Switching off runs on_disable from the root down. The b tree comes first simply because it
    // is switched off first.
    b->set_active(false);
    a->set_active(false);
    EXPECT_EQ(take_events(), (Events{"b:on_disable", "b1:on_disable", "b2:on_disable", "a:on_disable",
                                     "a1:on_disable", "a2:on_disable"}));
}

// A switch that takes a component out of the frame and back in.
struct ToggleCase {
    const char* name;
    // Must be safe to call twice with the same value, since the test switches off two times
    // running.
    void (*set)(Probe&, bool on);
};

class Toggle : public CoreTest, public ::testing::WithParamInterface<ToggleCase> {};

// Leaving and rejoining the frame costs one on_disable and one on_enable. Repeating the same
// switch gives no event, and awake and start stay at one however the component was switched.
TEST_P(Toggle, DisablesAndEnablesWithoutWakingOrStartingAgain) {
    Probe* p = make_probe("p");
    engine.step_frame(0.1f);
    take_events();

    GetParam().set(*p, false);
    EXPECT_EQ(take_events(), (Events{"p:on_disable"}));
    EXPECT_FALSE(p->is_active_and_enabled());
    run_frames(2);
    EXPECT_TRUE(g_events.empty()) << "no update while switched off";
    GetParam().set(*p, false);
    EXPECT_TRUE(g_events.empty()) << "switching off twice is one change";

    GetParam().set(*p, true);
    engine.step_frame(0.1f);
    EXPECT_EQ(take_events(), (Events{"p:on_enable", "p:update"}));
    EXPECT_EQ(p->awakes, 1);
    EXPECT_EQ(p->starts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Toggle,
    ::testing::Values(ToggleCase{"SetEnabled", [](Probe& p, bool on) { p.set_enabled(on); }},
                      ToggleCase{"SetActive", [](Probe& p, bool on) { p.object().set_active(on); }},
                      ToggleCase{"ParentSetActive",
                                 [](Probe& p, bool on) {
                                     // The probe's object is re-parented under a holder the first time.
                                     SceneObject& o = p.object();
                                     // Only the first call finds no parent and makes the holder;
                                     // later calls reuse it. The new holder is active, so the move
                                     // itself gives no event, and the first switch-off logs
                                     // on_disable alone.
                                     if (!o.transform().parent()) {
                                         SceneObject* holder = Engine::current()->create_object("holder");
                                         o.transform().set_parent(&holder->transform());
                                     }
                                     o.transform().parent()->object().set_active(on);
                                 }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A start that never ran is not lost when its component is disabled: two frames pass without it,
// and the first frame after enabling runs both start and update.
TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabledAgain) {
    Probe* p = make_probe("p");
    p->set_enabled(false);
    run_frames(2);
    EXPECT_EQ(p->starts, 0);
    p->set_enabled(true);
    engine.step_frame(0.1f);
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->updates, 1);
}

TEST_F(Lifecycle, DestroyRunsDisableThenDestroyOnceAtTheEndOfTheFrame) {
    SceneObject* parent = engine.create_object("parent");
    parent->add_component<Probe>();
    SceneObject* child = engine.create_object("child", parent);
    child->add_component<Probe>();
    Probe* killer = make_probe("killer");
    engine.step_frame(0.1f);
    take_events();

    // Asked three ways in one frame: each object still goes once.
    killer->on_update_do = [parent, child](Probe&) {
        Engine& e = *Engine::current();
        e.destroy(parent);
        e.destroy(child);
        e.destroy(parent);
    };
    engine.step_frame(0.1f);
    // The requests are made in the last update of the pass and carried out after it. Both objects
    // are disabled before either is destroyed, parent first. The child is reached through its
    // parent and by its own request, but is listed once.
    EXPECT_EQ(take_events(), (Events{"parent:update", "child:update", "killer:update", "parent:on_disable",
                                     "child:on_disable", "parent:on_destroy", "child:on_destroy"}));
    // Only the killer is left. The next lookup uses find_by_name_any because find_by_name skips
    // inactive objects and could hide a leftover.
    EXPECT_EQ(engine.objects().size(), 1u);
    EXPECT_EQ(engine.find_by_name_any("child"), nullptr);
}

TEST_F(Lifecycle, ObjectDestroyedDuringUpdateStillUpdatesThatFrameIfLaterInOrder) {
    Probe* killer = make_probe("killer");
    Probe* victim = make_probe("victim");
    ObjectRef victim_ref(&victim->object());
    engine.step_frame(0.1f);
    // Goes through a handle because the hook runs again in the third frame, when the victim is
    // gone and a raw pointer would dangle.
    killer->on_update_do = [&victim_ref](Probe&) { Engine::current()->destroy(victim_ref.get()); };
    engine.step_frame(0.1f);
    EXPECT_FALSE(victim_ref);
    EXPECT_EQ(g_events.back(), "victim:on_destroy");
    engine.step_frame(0.1f);
    EXPECT_EQ(g_events.back(), "killer:update");
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheObjectAndItsOtherComponents) {
    SceneObject* o = engine.create_object("o");
    Probe* first = o->add_component<Probe>();
    Quiet* second = o->add_component<Quiet>();
    Ref<Probe> first_ref(first);
    engine.step_frame(0.1f);
    take_events();

    engine.destroy(first);
    // A second request for the same component before the frame ends must not give a second
    // on_destroy; the list below has one.
    engine.destroy(first);
    engine.step_frame(0.1f);
    EXPECT_EQ(take_events(), (Events{"o:update", "o:on_disable", "o:on_destroy"}));
    EXPECT_FALSE(first_ref);
    EXPECT_EQ(o->get_component<Probe>(), nullptr);
    EXPECT_EQ(o->get_component<Quiet>(), second);
    engine.destroy(o);
    engine.step_frame(0.1f);
    // Quiet writes nothing to the log, so any event here would come from the probe that was
    // already destroyed.
    EXPECT_TRUE(g_events.empty()) << "a destroyed component is not destroyed again with its object";
}

TEST_F(Lifecycle, OnDestroyMayDestroyAndCreateOtherObjects) {
    Probe* a = make_probe("a");
    Probe* b = make_probe("b");
    ObjectRef b_ref(&b->object());
    // Runs while the engine is carrying out destroys. The request for b is added during that work
    // and still has to be met in the same step, as b_ref is checked after one frame.
    a->on_destroy_do = [&b_ref](Probe&) {
        Engine::current()->destroy(b_ref.get());
        Engine::current()->create_object("debris");
    };
    engine.destroy(&a->object());
    engine.step_frame(0.1f);
    EXPECT_FALSE(b_ref);
    EXPECT_NE(engine.find_by_name("debris"), nullptr);
}

TEST_F(Lifecycle, OnlyBehavioursWithUpdateAreDispatched) {
    SceneObject* o = engine.create_object("o");
    // Quiet has no update and comes first on the object; it must not keep the probe behind it from
    // being dispatched.
    o->add_component<Quiet>();
    o->add_component<Probe>();
    run_frames(2);
    EXPECT_EQ(o->get_component<Probe>()->updates, 2);
}

TEST_F(Lifecycle, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    Probe* thrower = make_probe("thrower");
    Probe* after = make_probe("after");
    // The exception is caught around the one callback, so "after", which comes later in the same
    // pass, still gets its update. The log line names the component type, the callback and the
    // exception's text.
    thrower->on_update_do = [](Probe&) { throw std::runtime_error("boom"); };
    engine.step_frame(0.1f);
    EXPECT_EQ(after->updates, 1);
    EXPECT_TRUE(log::contains("CoreProbe.update threw: boom"));
}

}  // namespace
}  // namespace engine::test
