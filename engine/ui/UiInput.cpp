// UiInput: the event queue, hit tests over the canvases, delivery to controls, and scripted input.
#include "engine/ui/UiInput.h"

#include <cstddef>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {

// Queues pointer events and delivers them to controls once per frame. begin_frame() takes the
// queue and runs each event through handle(): a down finds its target with press_target_at() and
// stores it in pointers_, and later moves and the up go to that stored target wherever the pointer
// is by then. Scripted input checks that a target can be hit before pressing it, then queues
// ordinary events under pointer ids of its own, so it takes the same path as a finger and shows
// its effect only once begin_frame() has run.
constexpr int k_tap_pointer = UiInput::k_script_pointer;
constexpr int k_drag_pointer = UiInput::k_script_pointer + 1;
constexpr int k_stick_pointer = UiInput::k_script_pointer + 2;
constexpr int k_first_press_pointer = UiInput::k_script_pointer + 16;

bool has_controls(const SceneObject& o) {
    for (const auto& c : o.components())
        if (c->is_active_and_enabled() && dynamic_cast<const PointerTarget*>(c.get())) return true;
    return false;
}

bool takes_pointers(const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (!c->is_active_and_enabled()) continue;
        if (dynamic_cast<const PointerTarget*>(c.get())) return true;
        // A graphic without a control counts too, so a panel can shield the controls behind it.
        if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycast_target) return true;
    }
    return false;
}

bool is_self_or_below(const SceneObject& o, const SceneObject& top) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->object() == &top) return true;
    return false;
}

// Calls `f` on every enabled control of the object. By index: a bound call may add components.
template <class F>
void each_control(SceneObject* o, F&& f) {
    if (!o) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (auto* p = dynamic_cast<PointerTarget*>(c); p && p->is_active_and_enabled()) f(*p);
    }
}

// The topmost object of the subtree (children after their parent, later siblings after earlier ones, so
// the reverse walk meets the top first) for which pred(object, rect) holds. Nested canvases are roots of
// their own and are left out.
template <class Pred>
SceneObject* topmost_in(SceneObject& o, const Rect& rect, float scale, Pred& pred) {
    const auto& children = o.transform().children();
    for (size_t i = children.size(); i-- > 0;) {
        SceneObject& child = children[i]->object();
        if (!child.active_self() || child.get_component<Canvas>()) continue;
        const Rect r = UiLayout::place(rect, child.get_component<UiRect>(), scale);
        // Children are searched even where the point lies outside this object's rect, since pred
        // is given each object's own rect. A child that sticks out of its parent can therefore
        // still be hit.
        if (SceneObject* hit = topmost_in(child, r, scale, pred)) return hit;
    }
    return pred(o, rect) ? &o : nullptr;
}

}  // namespace

UiInput::UiInput() {
    events_.reserve(64);
    processing_.reserve(64);
    pointers_.reserve(16);
    canvases_.reserve(16);
    presses_.reserve(8);
}

// --- events ------------------------------------------------------------------------------------------------

void UiInput::pointer_down(int pointer_id, Vec2 pixel) {
    events_.push_back({EventKind::down, pointer_id, pixel});
}
void UiInput::pointer_move(int pointer_id, Vec2 pixel) {
    events_.push_back({EventKind::move, pointer_id, pixel});
}
void UiInput::pointer_up(int pointer_id, Vec2 pixel) {
    events_.push_back({EventKind::up, pointer_id, pixel});
}

void UiInput::begin_frame() {
    // Events queued while these are handled (by bound calls, say) wait for the next frame.
    processing_.clear();
    processing_.swap(events_);
    // events_ is the next frame's queue by now, so the release of a scripted drag arrives one
    // frame after its press and move, and the field still reads as touched in the frame that
    // reports the movement.
    if (drag_release_pending_) {
        drag_release_pending_ = false;
        events_.push_back({EventKind::up, k_drag_pointer, drag_release_at_});
    }
    handling_ = true;
    for (const Event& e : processing_) {
        handle(e);
        if (cancel_pending_) break;  // the rest was meant for a game that has paused or resumed since
    }
    handling_ = false;
    processing_.clear();
    if (cancel_pending_) cancel_pointers();
}

void UiInput::paused_changed(bool) {
    // A bound call may pause the game while its event is being delivered. Cancelling right there
    // would empty pointers_ in the middle of the delivery, so begin_frame() does it after the
    // loop.
    if (handling_)
        cancel_pending_ = true;
    else
        cancel_pointers();
}

void UiInput::cancel_pointers() {
    cancel_pending_ = false;
    events_.clear();
    for (Pointer& p : pointers_)
        each_control(p.target.get(), [](PointerTarget& c) { c.cancel(); });
    pointers_.clear();
    // The scripted state goes with the pointers: an entry left here would make press() answer
    // "already pressed" for a pointer that no longer exists.
    presses_.clear();
    drag_release_pending_ = false;
    stick_down_ = false;
}

UiInput::Pointer* UiInput::find_pointer(int id) {
    for (Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

bool UiInput::is_down(int pointer_id) const {
    for (const Pointer& p : pointers_)
        if (p.id == pointer_id) return true;
    return false;
}

void UiInput::handle(const Event& e) {
    if (e.kind == EventKind::down) {
        handle_down(e.pointer_id, e.pixel);
        return;
    }
    Pointer* p = find_pointer(e.pointer_id);
    // A move without a press, or an up that follows a cancel, has no entry and is dropped.
    if (!p) return;
    if (e.kind == EventKind::up) {
        handle_up(static_cast<size_t>(p - pointers_.data()), e.pixel);
        return;
    }
    // The delta runs from the pointer's last event: moves from x 10 to 14 and on to 20 give 4 and
    // then 6, which a TouchField sums to 10 within one frame.
    const PointerEvent pe{p->id, e.pixel, e.pixel - p->position, screen_size_, false};
    p->position = e.pixel;
    each_control(p->target.get(), [&](PointerTarget& c) { c.pointer_moved(pe); });
}

void UiInput::handle_down(int id, Vec2 pixel) {
    // A second down without an up ends the old press first, so an id has at most one entry and the
    // old target still gets its release.
    if (Pointer* old = find_pointer(id)) handle_up(static_cast<size_t>(old - pointers_.data()), pixel);
    SceneObject* target = press_target_at(pixel);
    // Stored even when the target is null: the pointer then counts as down, and a press begun on
    // empty space does not pass to a control it later moves over.
    pointers_.push_back({id, pixel, ObjectRef(target)});
    const PointerEvent pe{id, pixel, {}, screen_size_, true};
    each_control(target, [&](PointerTarget& c) { c.pointer_pressed(pe); });
}

void UiInput::handle_up(size_t pointer_index, Vec2 pixel) {
    // Copied and removed before the controls hear of the release, so is_down() is already false
    // inside bound calls. The last entry fills the gap: removing the first of 1, 2, 3 leaves 3, 2.
    const Pointer p = pointers_[pointer_index];
    pointers_[pointer_index] = pointers_.back();
    pointers_.pop_back();
    SceneObject* target = p.target.get();
    if (!target) return;
    // The release point is hit-tested anew, so `over` is false when another control covers the
    // target there, even inside the target's rect.
    const PointerEvent pe{p.id, pixel, pixel - p.position, screen_size_, press_target_at(pixel) == target};
    each_control(target, [&](PointerTarget& c) { c.pointer_released(pe); });
}

// --- hit tests ---------------------------------------------------------------------------------------------

void UiInput::collect_canvases() {
    canvases_.clear();
    const Engine* engine = Engine::current();
    if (!engine) return;
    for (SceneObject* o : engine->objects()) {
        if (!o->active_in_hierarchy()) continue;
        if (Canvas* c = o->get_component<Canvas>(); c && c->is_active_and_enabled()) canvases_.push_back(c);
    }
    // Insertion sort by sort_order: stable (ties keep creation order) and allocation-free.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j - 1]->sort_order > canvases_[j]->sort_order; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
}

template <class Pred>
SceneObject* UiInput::find_topmost(Pred&& pred) {
    collect_canvases();
    const Rect screen{0, 0, screen_size_.x, screen_size_.y};
    // The list is in ascending order, so walking it backwards tries the highest sort_order first
    // and, among equals, the later canvas.
    for (size_t i = canvases_.size(); i-- > 0;) {
        const float scale = UiLayout::canvas_scale(*canvases_[i], screen_size_);
        if (SceneObject* hit = topmost_in(canvases_[i]->object(), screen, scale, pred)) return hit;
    }
    return nullptr;
}

SceneObject* UiInput::hit_test(Vec2 pixel) {
    return find_topmost(
        [pixel](const SceneObject& o, const Rect& r) { return r.contains(pixel) && takes_pointers(o); });
}

SceneObject* UiInput::press_target_at(Vec2 pixel) {
    SceneObject* hit = hit_test(pixel);
    // Climbs from the hit to the nearest object with an enabled control, so pressing a label
    // inside a button presses the button. When no ancestor has one the result is null, and nothing
    // behind the hit is tried.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (has_controls(t->object())) return &t->object();
    return nullptr;
}

TouchField* UiInput::drag_area_at(Vec2 pixel) {
    SceneObject* target = press_target_at(pixel);
    TouchField* field = target ? target->get_component<TouchField>() : nullptr;
    return field && field->is_active_and_enabled() ? field : nullptr;
}

// --- scripted input ----------------------------------------------------------------------------------------

bool UiInput::check_target(SceneObject& target, Vec2& at, std::string& why_not) {
    Rect rect;
    if (!target.active_in_hierarchy()) {
        why_not = "not active";
        return false;
    }
    if (!UiLayout::try_screen_rect(target, screen_size_, rect)) {
        why_not = "has no rect";
        return false;
    }
    if (rect.w <= 0 || rect.h <= 0) {
        why_not = "has an empty rect";
        return false;
    }
    if (const Button* b = target.get_component<Button>();
        b && (!b->interactable() || !b->is_active_and_enabled())) {
        why_not = "not interactable";
        return false;
    }
    if (const Canvas* canvas = UiLayout::canvas_of(target); !canvas || !canvas->is_active_and_enabled()) {
        why_not = "its canvas is disabled";
        return false;
    }
    at = rect.centre();
    const SceneObject* hit = hit_test(at);
    if (!hit) {
        why_not = "nothing takes pointers at its centre";
        return false;
    }
    // A hit on the target or on something below it, such as a button's label, passes; a hit
    // elsewhere means another object is in the way.
    if (!is_self_or_below(*hit, target)) {
        why_not = "covered by \"" + hit->name() + "\"";
        return false;
    }
    return true;
}

bool UiInput::can_press(SceneObject& target, std::string& why_not) {
    Vec2 at;
    return check_target(target, at, why_not);
}

bool UiInput::tap(SceneObject& target, std::string& why_not) {
    Vec2 at;
    if (!check_target(target, at, why_not)) return false;
    // Both events are handled in the same begin_frame(), so a Button clicks in that frame and is
    // no longer pressed at its end.
    pointer_down(k_tap_pointer, at);
    pointer_up(k_tap_pointer, at);
    return true;
}

bool UiInput::press(SceneObject& target, std::string& why_not) {
    // Presses on objects that are gone are let go of here, so their pointers do not pile up.
    for (size_t i = presses_.size(); i-- > 0;)
        if (!presses_[i].object) {
            pointer_up(presses_[i].pointer_id, presses_[i].at);
            presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (const ScriptedPress& p : presses_)
        if (p.object.get() == &target) {
            why_not = "already pressed";
            return false;
        }
    Vec2 at;
    if (!check_target(target, at, why_not)) return false;
    // A fresh id keeps this press apart from an earlier one on the same object whose up is still
    // queued.
    const int id = k_first_press_pointer + next_press_id_++;
    presses_.push_back({ObjectRef(&target), id, at});
    pointer_down(id, at);
    return true;
}

bool UiInput::release(SceneObject& target, std::string& why_not) {
    for (size_t i = 0; i < presses_.size(); ++i)
        if (presses_[i].object.get() == &target) {
            pointer_up(presses_[i].pointer_id, presses_[i].at);
            presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    why_not = "not pressed";
    return false;
}

SceneObject* UiInput::drag_field() {
    // Position plays no part here: this picks the frontmost enabled field, and drag() then checks
    // that its centre can be reached.
    return find_topmost([](const SceneObject& o, const Rect&) {
        const TouchField* f = o.get_component<TouchField>();
        return f && f->is_active_and_enabled();
    });
}

bool UiInput::drag(Vec2 pixels, std::string& why_not) {
    SceneObject* field = drag_field();
    if (!field) {
        why_not = "no active touch field";
        return false;
    }
    Vec2 at;
    if (!check_target(*field, at, why_not)) {
        why_not = "touch field \"" + field->name() + "\" " + why_not;
        return false;
    }
    // A second drag() before begin_frame() queues the first one's release now. The queue then
    // reads down, move, up, down, move, and the field adds up both movements.
    if (drag_release_pending_) {
        drag_release_pending_ = false;
        pointer_up(k_drag_pointer, drag_release_at_);
    }
    // `pixels` has y up while screen points have y down: from (400, 300), a drag of (0, 50) ends
    // at (400, 250).
    const Vec2 to{at.x + pixels.x, at.y - pixels.y};
    pointer_down(k_drag_pointer, at);
    pointer_move(k_drag_pointer, to);
    drag_release_pending_ = true;
    drag_release_at_ = to;
    return true;
}

Joystick* UiInput::first_joystick() const {
    const Engine* engine = Engine::current();
    if (!engine) return nullptr;
    for (SceneObject* o : engine->objects())
        if (o->active_in_hierarchy())
            if (Joystick* j = o->get_component<Joystick>(); j && j->is_active_and_enabled()) return j;
    return nullptr;
}

bool UiInput::set_stick(Vec2 deflection, std::string& why_not) {
    // A zero deflection means letting go, which succeeds even when there is no stick.
    if (deflection == Vec2{}) {
        if (stick_down_) pointer_up(k_stick_pointer, stick_at_);
        stick_down_ = false;
        return true;
    }
    Joystick* stick = first_joystick();
    if (!stick) {
        why_not = "no active joystick";
        return false;
    }
    Vec2 point;
    if (!stick->screen_point_for(deflection, screen_size_, point)) {
        why_not = "joystick \"" + stick->object().name() + "\" has no rect";
        return false;
    }
    // A held stick needs only a move. held() is false when the stick was disabled meanwhile or its
    // press is still queued; both cases go on to a new press below.
    if (stick_down_ && stick_object_.get() == &stick->object() && stick->held()) {
        pointer_move(k_stick_pointer, point);
        stick_at_ = point;
        return true;
    }
    Vec2 centre;
    if (!check_target(stick->object(), centre, why_not)) {
        why_not = "joystick \"" + stick->object().name() + "\" " + why_not;
        return false;
    }
    if (stick_down_) pointer_up(k_stick_pointer, stick_at_);
    // Pressed at the centre and then moved, since the point for a large deflection may lie outside
    // the stick's rect, where a press would miss it.
    pointer_down(k_stick_pointer, centre);
    pointer_move(k_stick_pointer, point);
    stick_down_ = true;
    stick_object_ = &stick->object();
    stick_at_ = point;
    return true;
}

}  // namespace engine
