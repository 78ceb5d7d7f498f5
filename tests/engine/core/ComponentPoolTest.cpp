// Component memory: size-class slots, each aligned, handed out side by side, reused once freed, and
// shared safely between threads; over-aligned kinds keep their alignment.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/detail/ComponentPool.h"
#include "support/EngineTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#ifdef POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace engine;
using engine::detail::ComponentPoolAllocate;
using engine::detail::ComponentPoolFree;
using engine::detail::kComponentPoolMaxSize;
using engine::detail::kComponentPoolStep;

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ComponentPoolTest, EverySizeIsAlignedAndKeepsItsBytes) {
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (size_t size = 1; size <= kComponentPoolMaxSize + 64; size += 7) {
        auto* p = static_cast<unsigned char*>(ComponentPoolAllocate(size));
        ASSERT_EQ(Addr(p) % kComponentPoolStep, 0u) << size;
        std::memset(p, static_cast<int>(size & 0xff), size);
        live.emplace_back(p, size);
    }
    // Nothing written later overlapped an earlier block.
    for (auto& [p, size] : live) {
        EXPECT_EQ(std::count(p, p + size, static_cast<unsigned char>(size & 0xff)), static_cast<long>(size)) << size;
        ComponentPoolFree(p, size);
    }
}

TEST(ComponentPoolTest, SequentialSlotsAreAdjacentAndFreedOnesReused) {
    constexpr size_t kSize = 200;  // a class of its own: 208-byte slots
    constexpr size_t kSlot = 208;
    constexpr int kCount = 1000;
    std::vector<void*> first;
    for (int i = 0; i < kCount; ++i) first.push_back(ComponentPoolAllocate(kSize));
    int adjacent = 0;
    for (int i = 1; i < kCount; ++i) adjacent += Addr(first[i]) == Addr(first[i - 1]) + kSlot;
    // Only block boundaries (a block holds well over a hundred slots) break the run.
    EXPECT_GE(adjacent, kCount - kCount / 100);

    for (void* p : first) ComponentPoolFree(p, kSize);
    std::set<void*> freed(first.begin(), first.end());
    int reused = 0;
    std::vector<void*> second;
    for (int i = 0; i < kCount; ++i) {
        second.push_back(ComponentPoolAllocate(kSize));
        reused += freed.count(second.back()) > 0;
    }
    // A sanitizer build holds some freed slots back before reuse; most still come back.
    EXPECT_GE(reused, kCount / 2);
    for (void* p : second) ComponentPoolFree(p, kSize);
}

#ifdef POOL_TEST_ASAN
TEST(ComponentPoolTest, FreedSlotIsPoisonedUnderAddressSanitizer) {
    void* p = ComponentPoolAllocate(48);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    ComponentPoolFree(p, 48);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(p) + 47));
}
#endif

TEST(ComponentPoolTest, TwoThreadsShareAClass) {
    constexpr size_t kSize = 72;
    constexpr int kCount = 20000;
    std::vector<uint64_t*> got[2];
    auto work = [&](int t) {
        for (int i = 0; i < kCount; ++i) {
            auto* p = static_cast<uint64_t*>(ComponentPoolAllocate(kSize));
            p[0] = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i);
            got[t].push_back(p);
            // Free every third one again at once, so both threads also push and pop the free list.
            if (i % 3 == 0) {
                ComponentPoolFree(got[t].back(), kSize);
                got[t].pop_back();
            }
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    std::set<void*> all;
    for (int t = 0; t < 2; ++t)
        for (uint64_t* p : got[t]) {
            EXPECT_EQ(*p >> 32, static_cast<uint64_t>(t));
            all.insert(p);
        }
    EXPECT_EQ(all.size(), got[0].size() + got[1].size());
    // Freed on the other thread than the one that took them.
    std::thread c([&] {
        for (uint64_t* p : got[0]) ComponentPoolFree(p, kSize);
    });
    for (uint64_t* p : got[1]) ComponentPoolFree(p, kSize);
    c.join();
}

struct alignas(64) WideComponent : MonoBehaviour {
    float lanes[16] = {};
    void Update() override { lanes[0] += 1.0f; }
};

struct Small : MonoBehaviour {
    int hits = 0;
};

class ComponentPoolObjectsTest : public testing_support::EngineTest {};

TEST_F(ComponentPoolObjectsTest, ComponentsKeepAlignmentAndCopiesLiveInThePool) {
    for (int i = 0; i < 20; ++i) {
        GameObject* go = GameObject::Create("wide");
        auto* wide = go->AddComponent<WideComponent>();
        EXPECT_EQ(Addr(wide) % 64, 0u);
        GameObject* copy = Instantiate(go);
        auto* copied = copy->GetComponent<WideComponent>();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(Addr(copied) % 64, 0u);
        Object::Destroy(go);
    }
    // Behaviours made one after another, with their objects' transforms in between, still lie in a
    // run of their own class.
    std::vector<Small*> smalls;
    for (int i = 0; i < 64; ++i) smalls.push_back(GameObject::Create("small")->AddComponent<Small>());
    std::vector<uintptr_t> addrs;
    for (Small* s : smalls) addrs.push_back(Addr(s));
    std::sort(addrs.begin(), addrs.end());
    EXPECT_LT(addrs.back() - addrs.front(), 2 * smalls.size() * ((sizeof(Small) + 15) / 16 * 16));
    Engine::Instance().Step(1.0f / 60.0f);
}

}  // namespace
