#pragma once
// A list of callbacks for an engine notice. Emitting walks a snapshot, so a callback may connect
// or disconnect others (a disconnected one is not called if it has not run yet).

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    /// Returns an id for Disconnect.
    int Connect(Callback cb) {
        int id = nextId_++;
        slots_.push_back(std::make_shared<Slot>(Slot{id, std::move(cb), true}));
        return id;
    }
    void Disconnect(int id) {
        for (auto& s : slots_)
            if (s->id == id) s->live = false;
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [id](auto& s) { return s->id == id; }), slots_.end());
    }
    void Emit(Args... args) {
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (s->live) s->cb(args...);
    }
    void Clear() {
        for (auto& s : slots_) s->live = false;
        slots_.clear();
    }
    size_t size() const { return slots_.size(); }

private:
    struct Slot {
        int id;
        Callback cb;
        bool live;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    int nextId_ = 1;
};

}  // namespace engine
