// The base of every control on a canvas: what UiInput tells a control about the pointers that press it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct PointerEvent {
    int pointer_id = 0;
    Vec2 position;  // screen pixels, y down
    Vec2 delta;     // movement since the pointer's last event, screen pixels, y down
    Vec2 screen_size;
    bool over = false;  // on release: the pointer is still over the object it pressed
};

// The pointers holding a control: a few at most (fingers), kept without allocating.
class PointerSet {
  public:
    static constexpr int k_capacity = 10;
    // False when the pointer is in already or the set is full.
    bool add(int id) {
        if (contains(id) || count_ == k_capacity) return false;
        ids_[count_++] = id;
        return true;
    }
    // False when the pointer was not in.
    bool remove(int id) {
        for (int i = 0; i < count_; ++i)
            if (ids_[i] == id) {
                ids_[i] = ids_[--count_];
                return true;
            }
        return false;
    }
    bool contains(int id) const {
        for (int i = 0; i < count_; ++i)
            if (ids_[i] == id) return true;
        return false;
    }
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    void clear() { count_ = 0; }

  private:
    int ids_[k_capacity] = {};
    int count_ = 0;
};

// A control receives the presses of pointers that land on its object (or on a child of it that is no
// control itself), the movements of those pointers, and their release wherever it happens. A control is
// a pointer target: it takes hits even without a graphic.
class PointerTarget : public Component {
  public:
    virtual void pointer_pressed(const PointerEvent&) {}
    virtual void pointer_moved(const PointerEvent&) {}
    virtual void pointer_released(const PointerEvent&) {}

    // A control that is disabled or deactivated lets go of its pointers; a later release of those
    // pointers is ignored.
    void on_disable() override { let_go(); }
    // Forgets its pointers without a release: no click and no release binding (the game paused under it).
    void cancel() { let_go(); }

  protected:
    virtual void let_go() {}
};

}  // namespace engine
