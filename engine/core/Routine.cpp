/*
 * Connects C++20 coroutines to the engine's routine scheduler. An awaiter fills a RoutineWait and
 * hands it to the engine with the coroutine handle, while awaiting a Routine starts it as a child
 * and parks the parent on the child's id. A Routine owns its frame until Release gives it up, so
 * one that was never started is destroyed here.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/detail/TimeState.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing recovers the exception's type for the log; nothing escapes to the code that
        // resumed the routine.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("exception in a routine: ") + e.what());
    } catch (...) {
        Debug::LogError("exception in a routine");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle parent) {
    Engine& engine = Engine::Instance();
    uint64_t parentId = parent.promise().entryId;
    MonoBehaviour* owner = engine.RoutineOwner(parentId);
    // Returning false resumes the parent at once, so an await without an owner or a frame does
    // nothing.
    if (!owner || !handle_) return false;
    Coroutine child = engine.StartRoutine(owner, Release(), parentId);
    if (!engine.IsRoutineAlive(child.id)) return false;  // ended without waiting: go straight on
    detail::RoutineWait wait;
    wait.kind = detail::RoutineWait::Kind::Child;
    wait.child = child.id;
    engine.SuspendRoutine(parent, std::move(wait));
    return true;
}

namespace detail {

void SuspendFor(Routine::Handle h, RoutineWait::Kind kind, double seconds) {
    RoutineWait wait;
    wait.kind = kind;
    const TimeState& t = timeState();
    // At game time 10.0, a wait of 1.5 seconds ends at 11.5.
    wait.until = (kind == RoutineWait::Kind::RealTime ? t.realtime : t.time) + seconds;
    Engine::Instance().SuspendRoutine(h, std::move(wait));
}

void SuspendUntil(Routine::Handle h, std::function<bool()> predicate) {
    RoutineWait wait;
    wait.kind = RoutineWait::Kind::Predicate;
    wait.predicate = std::move(predicate);
    Engine::Instance().SuspendRoutine(h, std::move(wait));
}

}  // namespace detail
}  // namespace engine
