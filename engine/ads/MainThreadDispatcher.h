// Actions posted from any thread and run on the main thread at the start of the next frame: how the ad
// and consent clients hand their callbacks to the game.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::ads {

class MainThreadDispatcher {
  public:
    // The thread that makes the dispatcher is the main thread.
    MainThreadDispatcher();

    // Callable from any thread.
    void post(std::function<void()> action);
    // Main thread only: runs what was posted before this call, in posting order. Actions posted while it
    // runs wait for the next call, so an action that posts again cannot keep a frame from ending. A throw
    // is logged and the rest still run.
    void run_pending();

    size_t pending() const;
    // Posts that came from a thread other than the main one (diagnostics and tests).
    size_t posts_from_other_threads() const;
    std::thread::id main_thread() const { return main_thread_; }

  private:
    std::thread::id main_thread_;
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;  // swapped with queue_, so neither gives up its capacity
    size_t foreign_posts_ = 0;
};

}  // namespace engine::ads
