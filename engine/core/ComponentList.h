// The list a service keeps of the components it steps: components join in on_enable() and leave in
// on_disable(), also from inside the service's own pass over the list.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

// Where a component stands on the ComponentList holding it. A listed type keeps one as a private member,
// befriends ComponentList, and so needs no flag of its own to say whether it is registered.
class ListSlot {
  public:
    bool listed() const { return index_ != k_unlisted; }

  private:
    template <class>
    friend class ComponentList;
    static constexpr uint32_t k_unlisted = UINT32_MAX;
    uint32_t index_ = k_unlisted;
};

// Components of type T (each with a `ListSlot list_slot_` member) in the order they joined. A component
// that leaves while the list is being walked leaves a hole, closed once no walk is running; one that joins
// during a walk is first visited by the next. Adding and removing are O(1) apart from that closing, and
// nothing is allocated once the reserve covers the most components listed at once.
template <class T>
class ComponentList {
  public:
    explicit ComponentList(size_t reserve) { items_.reserve(reserve); }
    ~ComponentList() { clear(); }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    // False when `item` is on a list already (this one or another of its type).
    bool add(T& item) {
        if (item.list_slot_.listed()) return false;
        if (holes_ && walks_ == 0) compact();
        item.list_slot_.index_ = static_cast<uint32_t>(items_.size());
        items_.push_back(&item);
        ++live_;
        return true;
    }

    // False when `item` is not on this list.
    bool remove(T& item) {
        const uint32_t i = item.list_slot_.index_;
        if (i >= items_.size() || items_[i] != &item) return false;
        item.list_slot_.index_ = ListSlot::k_unlisted;
        items_[i] = nullptr;
        holes_ = true;
        --live_;
        return true;
    }

    bool contains(const T& item) const {
        const uint32_t i = item.list_slot_.index_;
        return i < items_.size() && items_[i] == &item;
    }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
    // The earliest listed component, or null.
    T* first() const {
        for (T* t : items_)
            if (t) return t;
        return nullptr;
    }

    // Calls `f(T&)` on every component listed when the walk began and still listed when its turn comes.
    // `f` may add and remove components (itself included) and walk the list again.
    template <class F>
    void for_each(F&& f) {
        if (holes_ && walks_ == 0) compact();
        walk(f);
    }
    template <class F>
    void for_each(F&& f) const {
        walk(f);
    }

    // Takes every running component of type T among `objects` that is on no list yet; only the first
    // call does anything. It is for components that were enabled before the list's service was there
    // to hear of it.
    void adopt_running(const std::vector<SceneObject*>& objects) {
        if (adopted_) return;
        adopted_ = true;
        for (const SceneObject* o : objects)
            for (const auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && t->is_active_and_enabled()) add(*t);
    }

    // Lets go of every component.
    void clear() {
        for (T*& t : items_) {
            if (!t) continue;
            t->list_slot_.index_ = ListSlot::k_unlisted;
            t = nullptr;
        }
        live_ = 0;
        holes_ = true;
        if (walks_ == 0) compact();
    }

    // Slots in use, holes included: what the reserve has to cover.
    size_t slots() const { return items_.size(); }

  private:
    // Counts a walk in progress, also when `f` throws out of it.
    class Walk {
      public:
        explicit Walk(const ComponentList& list) : list_(list) { ++list_.walks_; }
        ~Walk() { --list_.walks_; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

      private:
        const ComponentList& list_;
    };

    template <class F>
    void walk(F& f) const {
        const Walk counted(*this);
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i)
            if (T* t = items_[i]) f(*t);
    }

    void compact() {
        size_t kept = 0;
        for (T* t : items_) {
            if (!t) continue;
            t->list_slot_.index_ = static_cast<uint32_t>(kept);
            items_[kept++] = t;
        }
        items_.resize(kept);
        holes_ = false;
    }

    std::vector<T*> items_;
    size_t live_ = 0;
    mutable int walks_ = 0;
    bool holes_ = false;
    bool adopted_ = false;
};

}  // namespace engine
