// The pointer system of the canvas: pointer events in, hit tests, controls pressed and released; the
// named input axes; and the scripted input that scenarios and tests drive (tap, press, drag, stick).
//
// Pointer events (mouse, touch, scripted) are queued when they arrive and handled together in
// begin_frame(), so controls hold still through the rest of a frame. Each pointer id is its own finger:
// one can hold the stick while another drags the view. Positions are screen pixels, y down (UiLayout.h).
//
// A press goes to the topmost pointer target under the point: canvases by sort_order (ties: the later
// one), and inside a canvas later in the hierarchy is on top (children above their parent, later siblings
// above earlier ones). A pointer target is an active object with an enabled control or an enabled Graphic
// whose raycast_target is set; the press is delivered to the nearest object at or above the hit that
// has enabled controls (a button's label passes the press to its button). The controls get the moves
// and the release of that pointer wherever it goes; "over" on release means the release hit the same
// object.
//
// Pointers take no part in a pause: when the engine pauses or resumes, every pointer down is let go of
// without a release (no click, no release binding) and the events not yet handled are dropped, so nothing
// under a pause menu acts while the game stands still and nothing pressed on it acts afterwards. While
// paused, begin_frame() still runs: the pause menu takes its presses from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/InputAxes.h"
#include "engine/ui/UiLayout.h"

namespace engine {

class Canvas;
class Joystick;
class TouchField;

class UiInput : public EngineService {
  public:
    // Scripted pointers use ids from here on; the platform keeps below.
    static constexpr int k_script_pointer = 1'000'000;

    UiInput();

    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 size) { screen_size_ = size; }

    // --- pointer events (handled at the next begin_frame) -----------------------------------------------
    // A down for a pointer already down releases it first; moves and ups of unknown pointers are ignored.
    void pointer_down(int pointer_id, Vec2 pixel);
    void pointer_move(int pointer_id, Vec2 pixel);
    void pointer_up(int pointer_id, Vec2 pixel);
    void begin_frame() override;
    bool runs_while_paused() const override { return true; }
    void paused_changed(bool paused) override;
    // Lets go of every pointer (scripted ones too) and drops the events not yet handled, without releases.
    void cancel_pointers();

    // --- queries ------------------------------------------------------------------------------------------
    // The topmost pointer target containing the point; null when none.
    SceneObject* hit_test(Vec2 pixel);
    // The object a press at the point goes to: the hit or its nearest ancestor with enabled controls.
    SceneObject* press_target_at(Vec2 pixel);
    // The drag area a press at the point would hold: the press target's enabled TouchField, or null.
    TouchField* drag_area_at(Vec2 pixel);
    bool is_down(int pointer_id) const;
    // What drag() and set_stick() would hold: the topmost active TouchField's object, the first active
    // Joystick; null when none.
    SceneObject* drag_field();
    Joystick* first_joystick() const;
    size_t pointers_down() const { return pointers_.size(); }

    // --- axes ---------------------------------------------------------------------------------------------
    void set_axis(std::string_view name, float value) { axes_.set(name, value); }
    float axis(std::string_view name) const { return axes_.get(name); }
    InputAxes& axes() { return axes_; }

    // --- scripted input: through the normal event path, so it acts at the next frame ---------------------
    // Each checks the object first and says why not when it cannot act: "not active", "has no rect",
    // "has an empty rect", "not interactable" (a Button that is off), "its canvas is disabled",
    // "nothing takes pointers at its centre", "covered by \"Name\"".
    // Whether a press at the centre of the object's rect would reach it now, and why not.
    bool can_press(SceneObject& target, std::string& why_not);
    // Press and release at the centre of the object's rect.
    bool tap(SceneObject& target, std::string& why_not);
    // Press and hold at the centre until release(); "already pressed" when held so.
    bool press(SceneObject& target, std::string& why_not);
    // Releases what press() holds there ("not pressed" otherwise).
    bool release(SceneObject& target, std::string& why_not);
    // A pointer presses the topmost active TouchField and moves by `pixels` (x right, y up, as
    // TouchField::drag reports it) in the next frame, and lets go in the frame after.
    bool drag(Vec2 pixels, std::string& why_not);
    // Holds a pointer on the first active Joystick at the offset giving `deflection`, until the next call;
    // (0,0) lets go.
    bool set_stick(Vec2 deflection, std::string& why_not);

  private:
    enum class EventKind { down, move, up };
    struct Event {
        EventKind kind;
        int pointer_id;
        Vec2 pixel;
    };
    struct Pointer {
        int id;
        Vec2 position;
        ObjectRef target;  // empty when the press landed on no control
    };
    struct ScriptedPress {
        ObjectRef object;
        int pointer_id;
        Vec2 at;
    };

    void handle(const Event& e);
    void handle_down(int id, Vec2 pixel);
    void handle_up(size_t pointer_index, Vec2 pixel);
    Pointer* find_pointer(int id);
    void collect_canvases();
    template <class Pred>
    SceneObject* find_topmost(Pred&& pred);
    bool check_target(SceneObject& target, Vec2& at, std::string& why_not);

    Vec2 screen_size_{1280, 720};
    std::vector<Event> events_;
    std::vector<Event> processing_;
    std::vector<Pointer> pointers_;
    std::vector<Canvas*> canvases_;
    InputAxes axes_;
    bool handling_ = false;        // inside begin_frame()'s pass over the events
    bool cancel_pending_ = false;  // a pause change during that pass: cancel once it stops

    std::vector<ScriptedPress> presses_;
    int next_press_id_ = 0;
    bool drag_release_pending_ = false;
    Vec2 drag_release_at_;
    bool stick_down_ = false;
    ObjectRef stick_object_;
    Vec2 stick_at_;
};

}  // namespace engine
