// Delayed calls, routines and the fixed physics step: when each runs, on which clock, and what stops it.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Calls itself again with no delay every time it runs: a call made by a delayed call waits a frame.
class Chain : public Component {
  public:
    int calls = 0;
    void Again() {
        ++calls;
        // The zero delay must still put the call off to a later frame. If a delayed call added
        // here could run in the same pass, this method would keep feeding that pass and the frame
        // would never end.
        invoke(&Chain::Again, 0);
    }
    static void reflect(TypeBuilder<Chain>& t) { t.method("Again", &Chain::Again); }
};

// Cancels its target's pending Ping when its own delayed call runs.
class Canceller : public Component {
  public:
    Ref<Probe> target;
    int calls = 0;
    void Cancel() {
        ++calls;
        if (target) target->cancel_invoke(&Probe::Ping);
    }
    static void reflect(TypeBuilder<Canceller>& t) { t.method("Cancel", &Canceller::Cancel); }
};

void register_scheduler_types() {
    // A function-local static is initialised once per process, while the fixture calling this is
    // built anew for each test. The lambda therefore registers the two types on the first call,
    // and later calls skip it.
    static const bool done = [] {
        registry().add<Chain>("SchedulerChain");
        registry().add<Canceller>("SchedulerCanceller");
        return true;
    }();
    (void)done;
}

// Waits `count` times for `seconds` and writes down the frame each wait ended on.
Routine waits(float seconds, int count, bool unscaled, std::vector<uint64_t>& woke) {
    // The coroutine copies `seconds`, `count` and `unscaled` into its frame but keeps `woke` as a
    // reference, so the caller's vector must outlive the routine. With a count of 0 it ends
    // without waiting.
    for (int i = 0; i < count; ++i) {
        // The wait is built inside the loop, after the previous one has ended, so any time a frame
        // overshot is not credited to the next wait.
        co_await (unscaled ? wait_unscaled(seconds) : wait(seconds));
        woke.push_back(Engine::current()->time().frame_count());
    }
}

Routine frames(int count, std::vector<uint64_t>& woke) {
    for (int i = 0; i < count; ++i) {
        co_await next_frame();
        woke.push_back(Engine::current()->time().frame_count());
    }
}

// Hands its work to another routine and ends without ever waiting.
Routine hand_over(Probe& p, std::vector<uint64_t>& woke) {
    // The inner routine is started on the probe, not awaited, so it lives on after this one ends.
    // It writes to the same vector, which must therefore outlive both.
    p.start_routine(waits(0.2f, 2, false, woke));
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

// Stops everything its component runs (itself included), starts afresh and ends.
Routine restart(Probe& p, std::vector<uint64_t>& woke) {
    // The routine is stopped while its own body is executing, and the next line still reads `p`
    // and `woke` from its frame. The stop may therefore mark it as ended but must not free that
    // frame until the body has returned.
    p.stop_all_routines();
    p.start_routine(waits(0.2f, 2, false, woke));
    co_return;
}

// Matches whole strings and leaves g_events as it was, so a test can count again later and get a
// running total.
long count_events(const std::string& event) {
    return std::count(g_events.begin(), g_events.end(), event);
}

// Shared fixture of the tests below. Its constructor runs before the test body, so Chain and
// Canceller are registered by the time a test adds them to an object.
class Scheduler : public CoreTest {
  protected:
    Scheduler() { register_scheduler_types(); }
};

// ---- the frame order ---------------------------------------------------------------------------------

TEST_F(Scheduler, AFrameRunsStartsFixedStepsUpdatesDelayedCallsThenRoutines) {
    // The routine's wait, the delayed call and the physics step all fall due in one frame of
    // k_fixed_delta, so the recorded order can come from the frame's phases alone. The routine is
    // started before the call is asked for, yet "p:Ping" is expected ahead of "p:tick". "p:begin"
    // shows up before any frame, while "p:start" waits for the first one.
    Probe* p = make_probe("p");
    p->on_fixed_do = [](Probe& self) { self.note("fixed"); };
    p->start_routine(p->Ticker(Time::k_fixed_delta, 1));
    p->invoke(&Probe::Ping, Time::k_fixed_delta);
    EXPECT_EQ(take_events(), (Events{"p:awake", "p:on_enable", "p:begin"}));

    engine.step_frame(Time::k_fixed_delta);
    EXPECT_EQ(take_events(), (Events{"p:start", "p:fixed", "p:update", "p:Ping", "p:tick", "p:done"}));
}

// ---- delayed calls -----------------------------------------------------------------------------------

struct DelayCase {
    const char* name;
    float scale;
    float delay;
    int frames;  // frames of 0.1 s until the call runs
};

// Each row is run through two tests: one asks before the first frame, the other from inside an
// update.
class InvokeTiming : public Scheduler, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(InvokeTiming, RunsOnceOnTheFrameItsDelayHasPassedInGameTime) {
    const DelayCase& c = GetParam();
    Probe* p = make_probe("p");
    engine.time().set_scale(c.scale);
    p->invoke(&Probe::Ping, c.delay);
    EXPECT_TRUE(p->is_invoking(&Probe::Ping));

    // The frame count must match exactly, so rounding in the summed float frame times may not push
    // the call one frame late.
    EXPECT_EQ(frames_until([p] { return p->pings > 0; }), c.frames);
    EXPECT_FALSE(p->is_invoking(&Probe::Ping));
    // Twice the delay again is long enough to show a call that wrongly repeats at its own
    // interval.
    run_frames(c.frames * 2);
    EXPECT_EQ(p->pings, 1);
}

TEST_P(InvokeTiming, CountsFromTheFrameItWasAskedFor) {
    const DelayCase& c = GetParam();
    Probe* p = make_probe("p");
    engine.time().set_scale(c.scale);
    // Moves the clock off zero first, so a delay measured from the start of the game instead of
    // from the request would give a different frame. It also lets 0 in `asked_on` mean "not asked
    // yet".
    run_frames(2);
    uint64_t asked_on = 0;
    p->on_update_do = [&asked_on, delay = c.delay](Probe& self) {
        if (asked_on != 0) return;
        asked_on = Engine::current()->time().frame_count();
        self.invoke(&Probe::Ping, delay);
    };
    ASSERT_NE(frames_until([p] { return p->pings > 0; }), -1);
    // With the "Normal" row, a call asked for on frame N must run on frame N + 3. The request is
    // made in the update phase, ahead of that frame's delayed calls, and the frame it is made on
    // does not count towards the delay.
    EXPECT_EQ(engine.time().frame_count() - asked_on, static_cast<uint64_t>(c.frames));
}

// The expected frames are the delay divided by the game time in a frame, which is 0.1 s times the
// scale. Half speed gives 0.3 / 0.05 = 6, quarter speed 1.0 / 0.025 = 40 and double speed 1.0 /
// 0.2 = 5.
INSTANTIATE_TEST_SUITE_P(Scales, InvokeTiming,
                         ::testing::Values(DelayCase{"Normal", 1.0f, 0.3f, 3},
                                           DelayCase{"Half", 0.5f, 0.3f, 6},
                                           DelayCase{"Quarter", 0.25f, 1.0f, 40},
                                           DelayCase{"Double", 2.0f, 1.0f, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct InactiveCase {
    const char* name;
    bool parent_inactive;
};

// Delayed calls outlive deactivation, unlike routines, which RoutineStops expects to end for good.
class InvokeWhileInactive : public Scheduler, public ::testing::WithParamInterface<InactiveCase> {};

TEST_P(InvokeWhileInactive, RunsWhetherAskedBeforeOrAfterTheObjectWentInactive) {
    SceneObject* parent = engine.create_object("parent");
    Probe* p = make_probe("p", parent);
    SceneObject* switched = GetParam().parent_inactive ? parent : &p->object();
    // One active frame lets the probe start and update, so the count saved below is a real
    // baseline and the later check shows that updates stopped.
    engine.step_frame(0.1f);
    p->invoke(&Probe::Ping, 0.2f);
    switched->set_active(false);
    // Asked for after the switch, so this covers a request made on an inactive object, while Ping
    // covers one already pending. Both are due within the three frames that follow: 0.2 s and 0.3
    // s.
    p->invoke(&Probe::Pong, 0.3f);
    const int updates = p->updates;

    run_frames(3);
    EXPECT_EQ(p->pings, 1);
    EXPECT_EQ(p->pongs, 1);
    EXPECT_EQ(p->updates, updates) << "the object itself stays out of the frame";
}

INSTANTIATE_TEST_SUITE_P(Where, InvokeWhileInactive,
                         ::testing::Values(InactiveCase{"Self", false}, InactiveCase{"Parent", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A way a component stops existing; every one of them drops its pending calls.
struct KillCase {
    const char* name;
    void (*kill)(Engine&, Probe&);
};

class InvokeAfterDeath : public Scheduler, public ::testing::WithParamInterface<KillCase> {};

TEST_P(InvokeAfterDeath, NeverRunsAndNeverReachesAComponentTakingItsPlace) {
    SceneObject* holder = engine.create_object("holder");
    Probe* p = make_probe("p", holder);
    // Both calls are due at 0.5 s. The kill comes at 0.1 s and the check for leftovers at 0.3 s,
    // so an empty queue there means the calls were dropped and not that they had already run.
    p->invoke(&Probe::Ping, 0.5f);
    p->invoke(&Probe::Pong, 0.5f);
    engine.step_frame(0.1f);
    GetParam().kill(engine, *p);
    // Two frames are needed because the "TimedDestroy" row destroys its object 0.1 s after being
    // asked.
    run_frames(2);
    const SceneObject* left = engine.find_by_name_any("p");
    // The object itself survives in the "DestroyComponent" row, so either no object or an object
    // without its probe is accepted. `p` may point to a destroyed component from here on and is
    // not used again.
    ASSERT_TRUE(!left || !left->get_component<Probe>());
    EXPECT_EQ(engine.pending_invokes(), 0u);

    // Freed handle slots are taken again: the new probe must not inherit the calls.
    Probe* heir = make_probe("heir");
    // Runs well past the original due time of 0.5 s. The event counts would show a call made on
    // the old probe, and the heir's counters one that was redirected to it.
    run_frames(10);
    EXPECT_EQ(count_events("p:Ping") + count_events("p:Pong"), 0);
    EXPECT_EQ(heir->pings + heir->pongs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InvokeAfterDeath,
    ::testing::Values(KillCase{"DestroyObject", [](Engine& e, Probe& p) { e.destroy(&p.object()); }},
                      KillCase{"DestroyComponent", [](Engine& e, Probe& p) { e.destroy(&p); }},
                      KillCase{
                          "DestroyParent",
                          [](Engine& e, Probe& p) { e.destroy(&p.object().transform().parent()->object()); }},
                      KillCase{"TimedDestroy", [](Engine& e, Probe& p) { e.destroy(&p.object(), 0.1f); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Scheduler, CancelInvokeDropsOnlyThatMethodOfThatComponent) {
    Probe* a = make_probe("a");
    Probe* b = make_probe("b");
    // The four calls differ by component, by method or by due time alone, so a cancel that matches
    // too widely or stops at the first hit fails one of the checks below.
    a->invoke(&Probe::Ping, 0.2f);
    a->invoke(&Probe::Ping, 0.3f);
    a->invoke(&Probe::Pong, 0.2f);
    b->invoke(&Probe::Ping, 0.2f);

    a->cancel_invoke(&Probe::Ping);
    EXPECT_FALSE(a->is_invoking(&Probe::Ping)) << "every pending call of the method goes";
    EXPECT_TRUE(a->is_invoking(&Probe::Pong));
    EXPECT_TRUE(b->is_invoking(&Probe::Ping));
    run_frames(4);
    EXPECT_EQ(a->pings, 0);
    EXPECT_EQ(a->pongs, 1);
    EXPECT_EQ(b->pings, 1);
    EXPECT_FALSE(a->is_invoking(&Probe::Pong)) << "a call that ran is no longer pending";
}

TEST_F(Scheduler, CancelAllInvokesDropsEveryPendingCallAndLeavesLaterOnesAlone) {
    Probe* p = make_probe("p");
    p->invoke(&Probe::Ping, 0.1f);
    p->invoke(&Probe::Ping, 0.2f);
    p->invoke(&Probe::Pong, 0.3f);
    p->cancel_all_invokes();
    EXPECT_FALSE(p->is_invoking(&Probe::Ping));
    EXPECT_FALSE(p->is_invoking(&Probe::Pong));
    run_frames(4);
    EXPECT_EQ(p->pings + p->pongs, 0);

    // Asked for after the cancel, so these show that cancelling empties the queue once and does
    // not block the component from then on.
    p->invoke(&Probe::Ping, 0.1f);
    p->invoke(&Probe::Ping, 0.2f);
    run_frames(2);
    EXPECT_EQ(p->pings, 2) << "the same method asked twice runs twice";
}

TEST_F(Scheduler, ADelayedCallMayCancelAnotherDueInTheSameFrame) {
    Probe* target = make_probe("target");
    auto* canceller = engine.create_object("canceller")->add_component<Canceller>();
    canceller->target = target;
    canceller->invoke(&Canceller::Cancel, 0.1f);
    target->invoke(&Probe::Ping, 0.1f);  // due with the cancel, after it
    target->invoke(&Probe::Pong, 0.1f);
    // All three calls are due in this frame and the cancel was asked for first, so it runs first.
    // Ping is then removed when it is already due but not yet called, which means the pass has to
    // notice a cancel made while it is under way. Pong, asked for last, must still run.
    engine.step_frame(0.1f);
    EXPECT_EQ(canceller->calls, 1);
    EXPECT_EQ(target->pings, 0);
    EXPECT_EQ(target->pongs, 1);
}

TEST_F(Scheduler, CallsDueInOneFrameRunByDueTimeThenInTheOrderAsked) {
    Probe* a = make_probe("a");
    Probe* b = make_probe("b");
    a->invoke(&Probe::Pong, 0.3f);
    b->invoke(&Probe::Ping, 0.3f);
    a->invoke(&Probe::Ping, 0.1f);
    take_events();
    // One long frame makes all three calls due together. a's Ping was asked for last but is due at
    // 0.1 s, so it leads. The other two tie at 0.3 s and keep the order of asking, a's Pong before
    // b's Ping.
    engine.step_frame(0.5f);
    EXPECT_EQ(take_events(),
              (Events{"a:start", "b:start", "a:update", "b:update", "a:Ping", "a:Pong", "b:Ping"}));
}

TEST_F(Scheduler, ACallAskedForByADelayedCallWaitsForTheNextFrame) {
    auto* chain = engine.create_object("chain")->add_component<Chain>();
    chain->invoke(&Chain::Again, 0);
    run_frames(3);
    // One call a frame: the first comes from the test, and the next two from the call before them.
    EXPECT_EQ(chain->calls, 3);
}

struct NamedCase {
    const char* name;
    const char* method;
    const char* refusal;  // null when the call is taken
};

class InvokeByName : public Scheduler, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(InvokeByName, TakesRegisteredMethodsWithoutArgumentsOnly) {
    const NamedCase& c = GetParam();
    Probe* p = make_probe("p");
    // The string_view picks the overload that looks a method up by name, where a mistake can show
    // only at run time. The calls through `&Probe::Ping` are checked by the compiler.
    p->invoke(std::string_view(c.method), 0.2f);
    run_frames(3);
    if (c.refusal) {
        EXPECT_TRUE(log::contains(c.refusal)) << c.refusal;
        // A refused name must leave nothing in the queue as well as being logged.
        EXPECT_EQ(engine.pending_invokes(), 0u);
        EXPECT_EQ(p->pings, 0);
    } else {
        EXPECT_EQ(p->pings, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, InvokeByName,
    ::testing::Values(NamedCase{"Registered", "Ping", nullptr},
                      NamedCase{"TakesAnArgument", "Take", "CoreProbe: no method \"Take\" without arguments"},
                      NamedCase{"Unknown", "Nope", "CoreProbe: no method \"Nope\" without arguments"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- routines ----------------------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    float scale;
    bool unscaled;
    std::vector<uint64_t> woke_on;  // frames of 0.1 s on which two waits of 0.3 s end
};

class RoutineWait : public Scheduler, public ::testing::WithParamInterface<WaitCase> {};

// Two waits in a row show both the length of a wait and the point the next one counts from.
TEST_P(RoutineWait, EndsWhenItsSecondsHavePassedOnItsClock) {
    const WaitCase& c = GetParam();
    Probe* p = make_probe("p");
    engine.time().set_scale(c.scale);
    std::vector<uint64_t> woke;
    p->start_routine(waits(0.3f, 2, c.unscaled, woke));
    EXPECT_EQ(engine.running_routines(), 1u);
    // Five frames beyond the last expected wake-up would reveal an extra one.
    run_frames(static_cast<int>(c.woke_on.back()) + 5);
    EXPECT_EQ(woke, c.woke_on);
    EXPECT_EQ(engine.running_routines(), 0u);
}

// At half speed a frame is 0.05 s of game time, so 0.3 s takes 6 frames. At double speed a frame
// is 0.2 s: the first wait ends on frame 2 at 0.4 s, the second is due at 0.7 s and ends on frame
// 4 at 0.8 s. Counted from the due time of 0.3 s, it would have ended on frame 3. The real-time
// rows give 3 and 6 at either scale.
INSTANTIATE_TEST_SUITE_P(
    Clocks, RoutineWait,
    ::testing::Values(
        WaitCase{"GameTime", 1.0f, false, {3, 6}}, WaitCase{"GameTimeAtHalf", 0.5f, false, {6, 12}},
        // Each wait counts from the frame the routine went on, not from when the last one was due.
        WaitCase{"GameTimeAtDouble", 2.0f, false, {2, 4}}, WaitCase{"RealTimeAtHalf", 0.5f, true, {3, 6}},
        WaitCase{"RealTimeWhilePaused", 0.0f, true, {3, 6}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Scheduler, ARoutineRunsAtOnceUpToItsFirstWait) {
    Probe* p = make_probe("p");
    take_events();
    p->start_routine(p->Ticker(0.1f, 2));
    // No frame has been stepped yet, so the body began inside start_routine(), ahead of the
    // component's own start.
    EXPECT_EQ(take_events(), (Events{"p:begin"}));
    run_frames(2);
    EXPECT_EQ(take_events(), (Events{"p:start", "p:update", "p:tick", "p:update", "p:tick", "p:done"}));
}

TEST_F(Scheduler, NextFrameResumesOnTheFollowingFrameEvenWhilePaused) {
    Probe* p = make_probe("p");
    // Game time stands still at this scale, so a wait in game seconds would not end. next_frame()
    // has to go by frames alone.
    engine.time().set_scale(0);
    std::vector<uint64_t> woke;
    p->start_routine(frames(3, woke));
    run_frames(5);
    EXPECT_EQ(woke, (std::vector<uint64_t>{1, 2, 3}));
}

// A way a routine's object leaves the frame; `undo` (when set) brings it back.
struct StopCase {
    const char* name;
    void (*stop)(Engine&, Probe&);
    void (*undo)(Engine&, Probe&);
};

class RoutineStops : public Scheduler, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineStops, ForGoodWhenItsObjectIsDeactivatedOrDestroyed) {
    SceneObject* holder = engine.create_object("holder");
    Probe* p = make_probe("p", holder);
    p->start_routine(p->Ticker(0.2f, 5));
    // Two frames of 0.1 s bring the first 0.2 s tick, so the routine is stopped in the middle of
    // its work, with four ticks to go.
    run_frames(2);
    ASSERT_EQ(count_events("p:tick"), 1);

    GetParam().stop(engine, *p);
    // The four ticks left would need 0.8 s, so the full second run here would show any of them.
    run_frames(10);
    if (GetParam().undo) {
        // Checked before the object is brought back: the routine is already gone by then, not
        // merely suspended.
        EXPECT_EQ(engine.running_routines(), 0u);
        // Rows with an undo leave the probe alive, so `p` may still be used here. The other rows
        // destroyed it, and the checks after this block do not touch it.
        GetParam().undo(engine, *p);
        EXPECT_TRUE(p->is_active_and_enabled());
        run_frames(10);
    }
    EXPECT_EQ(count_events("p:tick"), 1);
    EXPECT_EQ(count_events("p:done"), 0);
    EXPECT_EQ(engine.running_routines(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoutineStops,
    ::testing::Values(
        StopCase{"DeactivateObject", [](Engine&, Probe& p) { p.object().set_active(false); },
                 [](Engine&, Probe& p) { p.object().set_active(true); }},
        StopCase{"DeactivateParent",
                 [](Engine&, Probe& p) { p.object().transform().parent()->object().set_active(false); },
                 [](Engine&, Probe& p) { p.object().transform().parent()->object().set_active(true); }},
        StopCase{"MoveUnderAnInactiveParent",
                 [](Engine& e, Probe& p) {
                     // The object is never switched off itself. It becomes inactive through its
                     // new parent, and the undo takes it out from under the shelf, which stays
                     // inactive.
                     SceneObject* shelf = e.create_object("shelf");
                     shelf->set_active(false);
                     p.transform().set_parent(&shelf->transform());
                 },
                 [](Engine&, Probe& p) { p.transform().set_parent(nullptr); }},
        StopCase{"DestroyObject", [](Engine& e, Probe& p) { e.destroy(&p.object()); }, nullptr},
        StopCase{"DestroyComponent", [](Engine& e, Probe& p) { e.destroy(&p); }, nullptr},
        StopCase{"DestroyParent",
                 [](Engine& e, Probe& p) { e.destroy(&p.object().transform().parent()->object()); },
                 nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Scheduler, ARoutineCannotStartOnAnInactiveObject) {
    Probe* p = make_probe("p");
    p->object().set_active(false);
    take_events();
    // Ticker() is called before start_routine() can refuse, so creating the routine must not run
    // any of its body. A default RoutineId is the sign of refusal.
    EXPECT_EQ(p->start_routine(p->Ticker(0.1f, 1)), RoutineId{});
    EXPECT_TRUE(log::contains("routine not started"));
    EXPECT_TRUE(g_events.empty()) << "its body never runs";
    EXPECT_EQ(engine.running_routines(), 0u);
}

TEST_F(Scheduler, StopRoutineStopsThatRoutineOnly) {
    Probe* p = make_probe("p");
    std::vector<uint64_t> first_woke, second_woke;
    // Both routines come from the same function with the same wait on the same component, so the
    // id is all that tells them apart.
    const RoutineId first = p->start_routine(waits(0.1f, 5, false, first_woke));
    const RoutineId second = p->start_routine(waits(0.1f, 5, false, second_woke));
    EXPECT_NE(first, second);
    run_frames(2);
    p->stop_routine(first);
    p->stop_routine(first);  // twice is harmless
    run_frames(5);
    EXPECT_EQ(first_woke, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(second_woke, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
}

TEST_F(Scheduler, StopAllRoutinesLeavesOtherComponentsRoutinesRunning) {
    Probe* a = make_probe("a");
    Probe* b = make_probe("b");
    a->start_routine(a->Ticker(0.1f, 3));
    b->start_routine(b->Ticker(0.1f, 3));
    // Lets both routines tick once. Of b's three ticks, the other two come after a's routines were
    // stopped.
    engine.step_frame(0.1f);
    a->stop_all_routines();
    run_frames(3);
    EXPECT_EQ(count_events("a:tick"), 1);
    EXPECT_EQ(count_events("b:tick"), 3);
    EXPECT_EQ(count_events("b:done"), 1);
}

TEST_F(Scheduler, ARoutineStoppedDuringTheFrameDoesNotRunInItsRoutinePass) {
    Probe* p = make_probe("p");
    Probe* stopper = make_probe("stopper");
    const RoutineId id = p->start_routine(p->Ticker(0.1f, 3));
    // Updates come before the routine pass, so the ticker is stopped in the very frame its 0.1 s
    // wait ends. The pass must leave it out although it is due.
    stopper->on_update_do = [&p, id](Probe&) { p->stop_routine(id); };
    engine.step_frame(0.1f);
    EXPECT_EQ(count_events("p:tick"), 0);
}

TEST_F(Scheduler, ARoutineMayStartAnotherAndEndAtOnce) {
    Probe* p = make_probe("p");
    // A routine stopped earlier in the frame is still on the books when the next one starts.
    p->stop_routine(p->start_routine(p->Ticker(0.1f, 5)));
    std::vector<uint64_t> woke;
    p->start_routine(hand_over(*p, woke));
    // Neither the stopped ticker nor hand_over(), which has already ended, may count as running.
    // Its child starts while start_routine() is still at work on the parent, so adding a routine
    // has to be possible during that call.
    EXPECT_EQ(engine.running_routines(), 1u) << "the one handed over runs on";
    run_frames(6);
    EXPECT_EQ(woke, (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(engine.running_routines(), 0u);
}

TEST_F(Scheduler, ARoutineMayStopItsComponentsRoutinesAndStartAfresh) {
    Probe* p = make_probe("p");
    p->start_routine(p->Ticker(0.1f, 5));
    std::vector<uint64_t> woke;
    // restart() is one of the routines it stops. The one it starts afterwards must not be caught
    // by that stop, and its two waits of 0.2 s end on frames 2 and 4.
    p->start_routine(restart(*p, woke));
    run_frames(6);
    EXPECT_EQ(woke, (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(count_events("p:tick"), 0) << "the ticker was stopped with the rest";
    EXPECT_EQ(engine.running_routines(), 0u);
}

// Counts its own end, so a test sees a routine's locals go when the routine throws.
struct Tracked {
    // Refers to a counter in the test, which is still there to be read once the routine's frame is
    // gone.
    int& gone;
    ~Tracked() { ++gone; }
};

struct ThrowCase {
    const char* name;
    int frames_first;  // 0: throws in its first step, inside start_routine()
    bool std_exception;
    const char* logged;
};

// The case is taken by value, so the coroutine frame holds its own copy for use after a wait.
// `gone` stays a reference and has to outlive the routine.
Routine throws_later(ThrowCase c, int& gone) {
    // Built when the body first runs and destroyed as the exception leaves the body.
    Tracked local{gone};
    for (int i = 0; i < c.frames_first; ++i)
        co_await next_frame();
    if (c.std_exception) throw std::runtime_error("boom");
    // An int does not derive from std::exception, so it has no what() text and needs a handler
    // that catches any type.
    throw 42;
}

class RoutineThrows : public Scheduler, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(RoutineThrows, IsLoggedAndStopsThatRoutineAloneWhileTheGameGoesOn) {
    Probe* p = make_probe("thrower");
    std::vector<uint64_t> woke;
    // Started before the throwing routine, so it shows that a failure leaves a neighbour on the
    // same component untouched.
    p->start_routine(frames(4, woke));
    int gone = 0;
    // In the "InItsFirstStep" row the throw happens during this call. It must be caught inside, or
    // the exception would end the test here.
    p->start_routine(throws_later(GetParam(), gone));
    run_frames(5);
    // Exactly 1: the local is neither leaked nor destroyed twice.
    EXPECT_EQ(gone, 1) << "the routine's locals were destroyed";
    EXPECT_TRUE(log::contains(GetParam().logged)) << "log: " << ::testing::PrintToString(log::recent());
    EXPECT_EQ(woke, (std::vector<uint64_t>{1, 2, 3, 4})) << "its component's other routine runs on";
    EXPECT_EQ(p->updates, 5);
    EXPECT_EQ(engine.running_routines(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Where, RoutineThrows,
    ::testing::Values(ThrowCase{"InItsFirstStep", 0, true,
                                "CoreProbe.throws_later on \"thrower\" threw: boom"},
                      ThrowCase{"AfterWaiting", 2, true, "CoreProbe.throws_later on \"thrower\" threw: boom"},
                      ThrowCase{"SomethingNotAnException", 2, false,
                                "CoreProbe.throws_later on \"thrower\" threw an unknown exception"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the fixed step ----------------------------------------------------------------------------------

struct FixedCase {
    const char* name;
    float frame_seconds;
    float scale;
    int frames;
    int steps;  // fixed_update() calls over those frames
};

class FixedStep : public Scheduler, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedStep, RunsOnceForEveryStepOfGameTimeAndSeesTheStepAsItsDelta) {
    const FixedCase& c = GetParam();
    Probe* p = make_probe("p");
    std::vector<float> update_deltas, fixed_deltas;
    // delta() depends on the phase it is read in, so the update and the fixed step each keep their
    // own list.
    p->on_update_do = [&update_deltas](Probe&) {
        update_deltas.push_back(Engine::current()->time().delta());
    };
    p->on_fixed_do = [&fixed_deltas](Probe&) {
        fixed_deltas.push_back(Engine::current()->time().delta());
        EXPECT_TRUE(Engine::current()->time().in_fixed_step());
    };
    engine.time().set_scale(c.scale);
    run_frames(c.frames, c.frame_seconds);

    EXPECT_EQ(p->fixed_updates, c.steps);
    // Holds in every row, since neither the frame time nor the scale changes the length of a step.
    // They change how many steps run.
    for (float d : fixed_deltas)
        EXPECT_FLOAT_EQ(d, 0.02f);
    ASSERT_EQ(update_deltas.size(), static_cast<size_t>(c.frames));
    for (float d : update_deltas)
        EXPECT_FLOAT_EQ(d, c.frame_seconds * c.scale);
    EXPECT_FALSE(engine.time().in_fixed_step());
}

// The steps are frames times frame time times scale, divided by 0.02. "HalfSpeed" gives 4 * 0.1 *
// 0.5 / 0.02 = 10, and both 60 and 30 frames a second give 50 over one second. Time short of a
// full step carries over: at 0.01 s a frame, two frames make one step. The counts are exact, so
// rounding in that carried sum may not cost a step.
INSTANTIATE_TEST_SUITE_P(FrameTimes, FixedStep,
                         ::testing::Values(FixedCase{"OnePerFrame", 0.02f, 1.0f, 10, 10},
                                           FixedCase{"FivePerFrame", 0.1f, 1.0f, 3, 15},
                                           FixedCase{"EveryOtherFrame", 0.01f, 1.0f, 10, 5},
                                           FixedCase{"SixtyFramesASecond", 1.0f / 60.0f, 1.0f, 60, 50},
                                           FixedCase{"ThirtyFramesASecond", 1.0f / 30.0f, 1.0f, 30, 50},
                                           FixedCase{"HalfSpeed", 0.1f, 0.5f, 4, 10},
                                           FixedCase{"DoubleSpeed", 0.02f, 2.0f, 5, 10}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Scheduler, ALongFrameRunsAtMostTheStepCapAndDropsTheBacklog) {
    Probe* p = make_probe("p");
    engine.step_frame(0.02f);
    ASSERT_EQ(p->fixed_updates, 1);

    // One second holds 50 steps of 0.02 s, but the frame may run no more than the cap.
    engine.step_frame(1.0f);
    EXPECT_EQ(p->fixed_updates, 1 + Engine::k_max_fixed_steps_per_frame);
    // One more step and no others: if the unused time had been kept, this short frame would have
    // run further steps to catch up.
    engine.step_frame(0.02f);
    EXPECT_EQ(p->fixed_updates, 2 + Engine::k_max_fixed_steps_per_frame)
        << "no backlog left from the long frame";
}

TEST_F(Scheduler, AFrameOfExactlyTheCapRunsEveryStepAndLeavesNothingOver) {
    Probe* p = make_probe("p");
    const float cap_seconds = Time::k_fixed_delta * Engine::k_max_fixed_steps_per_frame;
    engine.step_frame(cap_seconds);
    EXPECT_EQ(p->fixed_updates, Engine::k_max_fixed_steps_per_frame);
    // Half a step must run nothing, which shows that no time was left over from the full frame.
    // The second half then completes exactly one step, which shows that none was lost either.
    engine.step_frame(0.01f);
    EXPECT_EQ(p->fixed_updates, Engine::k_max_fixed_steps_per_frame);
    engine.step_frame(0.01f);
    EXPECT_EQ(p->fixed_updates, Engine::k_max_fixed_steps_per_frame + 1);
}

// ---- time scale 0 ------------------------------------------------------------------------------------

TEST_F(Scheduler, TimeScaleZeroFreezesGameTimeWhileRealTimeAndFramesGoOn) {
    Probe* p = make_probe("p");
    run_frames(2);
    // Two normal frames have gone by, so the values saved here are not zero and a clock that was
    // reset would not pass for a frozen one.
    const double game_before = engine.time().time();
    const double real_before = engine.time().unscaled_time();
    const uint64_t frame_before = engine.time().frame_count();
    const int fixed_before = p->fixed_updates;
    const int updates_before = p->updates;

    set_time_scale(0);
    std::vector<uint64_t> game_woke, real_woke;
    // The two waits differ in their clock alone. The game-time one and the delayed call below are
    // asked for while paused, so their 0.1 s has to start from the frozen time.
    p->start_routine(waits(0.1f, 1, false, game_woke));
    p->start_routine(waits(0.1f, 1, true, real_woke));
    p->invoke(&Probe::Ping, 0.1f);
    std::vector<float> deltas, real_deltas;
    p->on_update_do = [&](Probe&) {
        deltas.push_back(engine.time().delta());
        real_deltas.push_back(engine.time().unscaled_delta());
    };
    run_frames(10);

    // Compared exactly, since a paused frame adds zero to game time. Real time gets a tolerance
    // because ten float frames of 0.1 s do not sum to exactly 1.0.
    EXPECT_EQ(engine.time().time(), game_before);
    EXPECT_NEAR(engine.time().unscaled_time(), real_before + 1.0, 1e-6);
    EXPECT_EQ(engine.time().frame_count(), frame_before + 10);
    EXPECT_EQ(p->fixed_updates, fixed_before) << "no physics steps while paused";
    EXPECT_EQ(p->updates, updates_before + 10) << "update() still runs every frame";
    for (float d : deltas)
        EXPECT_EQ(d, 0.0f);
    for (float d : real_deltas)
        EXPECT_FLOAT_EQ(d, 0.1f);
    EXPECT_EQ(p->pings, 0);
    EXPECT_TRUE(game_woke.empty());
    EXPECT_EQ(real_woke, (std::vector<uint64_t>{frame_before + 1}));

    // Unpausing carries on where game time stood.
    set_time_scale(1);
    // The first moving frame adds 0.1 s of game time. That is just enough for the delayed call and
    // the game-time wait, and it makes 0.1 / 0.02 = 5 fixed steps. The ten paused frames count in
    // the frame number but not towards any of these.
    engine.step_frame(0.1f);
    EXPECT_EQ(p->pings, 1);
    EXPECT_EQ(game_woke, (std::vector<uint64_t>{frame_before + 11}));
    EXPECT_EQ(p->fixed_updates, fixed_before + 5);
}

TEST_F(Scheduler, ANegativeTimeScaleIsTakenAsZero) {
    make_probe("p");
    set_time_scale(-2);
    EXPECT_EQ(engine.time().scale(), 0.0f);
    const double before = engine.time().time();
    run_frames(3);
    // Equal, not merely no smaller: a negative scale applied as given would have run game time
    // backwards.
    EXPECT_EQ(engine.time().time(), before);
}

}  // namespace
}  // namespace engine::test
