#pragma once
// A list of callbacks for an engine notice. Emitting walks a snapshot, so a callback may connect
// or disconnect others (a disconnected one is not called if it has not run yet). A callback may
// belong to an engine object: it ends with the object, as the game's event listeners do, so a
// destroyed component's lambda (which usually captures `this`) is never called.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

template <class... Args> class Signal {
public:
    using Callback = std::function<void(Args...)>;

    /// Returns an id for Disconnect.
    int Connect(Callback cb) { return Add(nullptr, std::move(cb)); }
    /// Connects a callback owned by `owner` (an object alive now): from the moment the owner is
    /// destroyed the callback is skipped, and it is dropped at the next Connect or Emit. Returns an
    /// id for Disconnect. A null owner connects for good, as Connect(cb) does.
    int Connect(const Object* owner, Callback cb) { return Add(owner, std::move(cb)); }
    void Disconnect(int id) {
        for (auto& s : slots_)
            if (s->id == id) s->live = false;
        std::erase_if(slots_, [id](auto& s) { return s->id == id; });
    }
    void Emit(Args... args) {
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (s->Callable()) s->cb(args...);
        DropEnded();
    }
    void Clear() {
        for (auto& s : slots_) s->live = false;
        slots_.clear();
    }
    /// Callbacks that an Emit now would call.
    size_t size() const {
        return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](auto& s) { return s->Callable(); }));
    }

private:
    struct Slot {
        int id;
        Callback cb;
        bool live = true;
        bool owned = false;
        Ref<Object> owner;

        bool Callable() const { return live && (!owned || owner); }
    };

    int Add(const Object* owner, Callback cb) {
        DropEnded();
        auto slot = std::make_shared<Slot>();
        slot->id = nextId_++;
        slot->cb = std::move(cb);
        if (owner) {
            slot->owned = true;
            slot->owner = Ref<Object>(const_cast<Object*>(owner));
        }
        slots_.push_back(std::move(slot));
        return slots_.back()->id;
    }
    /// Frees the callbacks of destroyed owners (and what they captured).
    void DropEnded() {
        std::erase_if(slots_, [](auto& s) { return !s->Callable(); });
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    int nextId_ = 1;
};

}  // namespace engine
