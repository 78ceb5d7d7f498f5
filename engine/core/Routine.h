#pragma once
// Timed routines: C++20 coroutines that a behaviour starts and the engine advances once per frame,
// after Update. A routine is a member function returning `Routine` that awaits:
//   co_await WaitForSeconds(1.5f);          // game time (scaled)
//   co_await WaitForSecondsRealtime(1.0f);  // unscaled
//   co_await NextFrame{};                   // the next frame
//   co_await WaitUntil([&] { return request->isDone(); });
//   co_await OtherRoutine();                // runs the child to its end first
// Every wait lasts at least until the next frame, except awaiting a child that ends at once.
//
// g++ 12 destroys the temporaries of a co_await expression twice (all but the awaited object
// itself). A lambda that owns something (a shared_ptr captured by value) would be released twice,
// so WaitUntil and WaitWhile take only predicates whose destruction does nothing: capture `this`,
// references or plain pointers, and keep owners in named locals of the routine.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

/// Handle to a started routine, for StopCoroutine. Empty when the routine could not start.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
struct RoutineWait {
    enum class Kind : uint8_t { Frame, GameTime, RealTime, Predicate, Child };
    Kind kind = Kind::Frame;
    double until = 0;
    std::function<bool()> predicate;
    uint64_t child = 0;
    uint64_t suspendFrame = 0;
};
}  // namespace detail

class Routine {
public:
    struct promise_type {
        detail::RoutineWait wait;
        uint64_t entryId = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine from another one runs it as a child owned by the same behaviour.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

namespace detail {
void SuspendFor(Routine::Handle h, RoutineWait::Kind kind, double seconds);
void SuspendUntil(Routine::Handle h, std::function<bool()> predicate);
}  // namespace detail

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendFor(h, detail::RoutineWait::Kind::GameTime, seconds); }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendFor(h, detail::RoutineWait::Kind::RealTime, seconds); }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendFor(h, detail::RoutineWait::Kind::Frame, 0); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    template <class F>
    requires std::is_trivially_destructible_v<std::decay_t<F>> && std::is_invocable_r_v<bool, F&>
    explicit WaitUntil(F&& p) : predicate(std::forward<F>(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendUntil(h, std::move(predicate)); }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> predicate;
    template <class F>
    requires std::is_trivially_destructible_v<std::decay_t<F>> && std::is_invocable_r_v<bool, F&>
    explicit WaitWhile(F&& p) : predicate(std::forward<F>(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendUntil(h, [p = std::move(predicate)] { return !p(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
