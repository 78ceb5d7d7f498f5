#pragma once
// A last-in first-out pool of objects, one per type; the caller owns what it takes out and hands it
// back with PutObject. StackObjectPool<> (no type) pools string-keyed dictionaries. Main thread only.

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/toolkit/pool/IStackObjectInterface.h"

namespace game {

template <class T = void> class StackObjectPool {
public:
    /// Number of objects waiting in the pool.
    static int GetCount() { return static_cast<int>(s_pool.size()); }

    /// The newest pooled object, or a new one (default-constructed, then OnInit); OnPop in both cases.
    static std::unique_ptr<T> GetObject() {
        std::unique_ptr<T> obj;
        if (s_pool.empty()) {
            obj = std::make_unique<T>();
            if constexpr (kHooks) obj->OnInit();
        } else {
            obj = std::move(s_pool.back());
            s_pool.pop_back();
        }
        if constexpr (kHooks) obj->OnPop();
        return obj;
    }

    /// OnPush, then the object waits in the pool. A null object is ignored.
    static void PutObject(std::unique_ptr<T> obj) {
        if (!obj) return;
        if constexpr (kHooks) obj->OnPush();
        s_pool.push_back(std::move(obj));
    }

private:
    static constexpr bool kHooks = std::is_base_of_v<IStackObjectInterface, T>;
    static inline std::vector<std::unique_ptr<T>> s_pool;
};

/// A dictionary from names to values of any type.
using SODict = std::unordered_map<std::string, std::any>;

template <> class StackObjectPool<void> {
public:
    /// An empty dictionary from the pool (it keeps the capacity it had).
    static std::unique_ptr<SODict> GetSODict() { return StackObjectPool<SODict>::GetObject(); }
    /// Empties the dictionary and puts it back.
    static void PutSODict(std::unique_ptr<SODict> dict) {
        if (!dict) return;
        dict->clear();
        StackObjectPool<SODict>::PutObject(std::move(dict));
    }
};

}  // namespace game
