// Timed routines: C++20 coroutines that belong to a component and wait in game time.
//   Routine Fire() { ...; co_await wait(1.533f); ...; co_await next_frame(); ... }
//   start_routine(Fire());
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace engine {

namespace detail {
// Where a routine's frame was made: its function's name, for the log, where the compiler tells it.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
inline const char* function_of(const CallSite& site) {
    return site.function_name();
}
#else
struct CallSite {
    static constexpr CallSite current() { return {}; }
};
inline const char* function_of(const CallSite&) {
    return nullptr;
}
#endif
}  // namespace detail

struct RoutineId {
    uint64_t value = 0;
    constexpr bool operator==(const RoutineId&) const = default;
};

class Routine {
  public:
    struct promise_type {
        double wake_time = 0;      // game time at which the current wait ends
        uint64_t wake_frame = 0;   // never resumes before this frame
        bool unscaled = false;     // wait measured in real time rather than game time
        std::exception_ptr error;  // what the body threw: the routine is over
        const char* function;

        // Made inside the routine's function, so the default argument is that function's call site.
        promise_type(detail::CallSite site = detail::CallSite::current())
            : function(detail::function_of(site)) {}

        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // The frame stays, done, for the engine to log the throw and destroy it.
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

namespace detail {
double game_time_now();
double unscaled_time_now();
uint64_t frame_now();
}  // namespace detail

// Waits `seconds` of game time (stretched by the time scale); always at least until the next frame.
struct WaitSeconds {
    float seconds;
    bool unscaled = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.unscaled = unscaled;
        p.wake_time = (unscaled ? detail::unscaled_time_now() : detail::game_time_now()) + seconds;
        p.wake_frame = detail::frame_now() + 1;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) {
    return {seconds};
}
// Waits in real time, unaffected by the time scale.
inline WaitSeconds wait_unscaled(float seconds) {
    return {seconds, true};
}
// Resumes on the next frame.
inline WaitSeconds next_frame() {
    return {0.0f};
}

}  // namespace engine
