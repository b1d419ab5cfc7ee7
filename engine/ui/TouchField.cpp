// TouchField: per-frame drag of the owning pointer. The movement is stamped with the frame it happened
// in, so it reads as zero from the next frame on without any per-frame reset pass.
#include "engine/ui/TouchField.h"

#include "engine/core/Engine.h"

namespace engine {

Vec2 TouchField::drag() const {
    const Engine* e = Engine::current();
    return e && drag_frame_ == e->time().frame_count() ? drag_ : Vec2{};
}

void TouchField::pointer_pressed(const PointerEvent& e) {
    if (owner_ < 0) owner_ = e.pointer_id;
}

void TouchField::pointer_moved(const PointerEvent& e) {
    if (e.pointer_id != owner_) return;
    const uint64_t frame = Engine::current()->time().frame_count();
    if (drag_frame_ != frame) {
        drag_frame_ = frame;
        drag_ = {};
    }
    drag_ = drag_ + Vec2{e.delta.x, -e.delta.y};
}

void TouchField::pointer_released(const PointerEvent& e) {
    if (e.pointer_id == owner_) owner_ = -1;
}

}  // namespace engine
