// The dispatcher's queue: a locked list swapped out whole, so the lock is never held while game code runs.
#include "engine/ads/MainThreadDispatcher.h"

#include <cassert>
#include <exception>

#include "engine/core/Log.h"

namespace engine::ads {

// Carries callbacks to the thread that built the dispatcher: post() appends to queue_ under the
// mutex, and run_pending() swaps that list into running_ and calls the actions unlocked, so an
// action may itself post.
MainThreadDispatcher::MainThreadDispatcher() : main_thread_(std::this_thread::get_id()) {
    queue_.reserve(64);
    running_.reserve(64);
}

void MainThreadDispatcher::post(std::function<void()> action) {
    // An empty function would throw std::bad_function_call when run, so it is dropped here and not
    // counted.
    if (!action) return;
    const bool foreign = std::this_thread::get_id() != main_thread_;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
    if (foreign) ++foreign_posts_;
}

void MainThreadDispatcher::run_pending() {
    assert(std::this_thread::get_id() == main_thread_);
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        running_.swap(queue_);
    }
    for (auto& action : running_) {
        try {
            action();
        } catch (const std::exception& ex) {
            log::error("ads: a callback on the main thread threw: %s", ex.what());
        } catch (...) {
            log::error("ads: a callback on the main thread threw an unknown exception");
        }
    }
    // Destroys the actions and whatever they captured outside the lock, and leaves running_ empty
    // for the next swap.
    running_.clear();
}

size_t MainThreadDispatcher::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

size_t MainThreadDispatcher::posts_from_other_threads() const {
    std::lock_guard lock(mutex_);
    return foreign_posts_;
}

}  // namespace engine::ads
