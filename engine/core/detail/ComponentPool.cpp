#include "engine/core/detail/ComponentPool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CADENZO_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CADENZO_POOL_ASAN 1
#endif
#endif

#ifdef CADENZO_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace engine::detail {
namespace {

static_assert(kComponentPoolStep >= alignof(std::max_align_t) && kComponentPoolStep % alignof(void*) == 0);
static_assert(kComponentPoolMaxSize % kComponentPoolStep == 0);

constexpr std::size_t kClassCount = kComponentPoolMaxSize / kComponentPoolStep;
// A block holds this many bytes of slots, but never fewer than 32 nor more than 256 slots.
constexpr std::size_t kBlockBytes = 32 * 1024;

#ifdef CADENZO_POOL_ASAN
// Under AddressSanitizer a free slot is poisoned, and is reused only after this many others of its
// class have been freed, so that a use after free is caught rather than landing in a new component.
constexpr std::size_t kQuarantine = 256;
void Poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

struct FreeSlot {
    FreeSlot* next;
};

struct SizeClass {
    std::mutex mutex;
    FreeSlot* head = nullptr;  // freed slots; taken from the head
#ifdef CADENZO_POOL_ASAN
    FreeSlot* tail = nullptr;  // freed slots join at the tail: the oldest is reused first
    std::size_t freeCount = 0;
#endif
    char* next = nullptr;  // the untouched rest of the newest block
    char* end = nullptr;
    // Every block, held for good (a leak checker sees them reachable, freed slots included).
    std::vector<char*> blocks;
};

SizeClass* Classes() {
    // Never destroyed: components may still be freed while statics are torn down.
    static SizeClass* const classes = new SizeClass[kClassCount];
    return classes;
}

bool ReuseFreed(const SizeClass& c) {
#ifdef CADENZO_POOL_ASAN
    return c.freeCount > kQuarantine;
#else
    return c.head != nullptr;
#endif
}

}  // namespace

void* ComponentPoolAllocate(std::size_t size) {
    if (size > kComponentPoolMaxSize) return ::operator new(size);
    const std::size_t index = size == 0 ? 0 : (size - 1) / kComponentPoolStep;
    const std::size_t slot = (index + 1) * kComponentPoolStep;
    SizeClass& c = Classes()[index];
    std::lock_guard<std::mutex> lock(c.mutex);
    void* p;
    if (ReuseFreed(c)) {
        FreeSlot* s = c.head;
        Unpoison(s, slot);
        c.head = s->next;
#ifdef CADENZO_POOL_ASAN
        if (!c.head) c.tail = nullptr;
        --c.freeCount;
#endif
        p = s;
    } else {
        if (c.next == c.end) {
            const std::size_t bytes = std::clamp<std::size_t>(kBlockBytes / slot, 32, 256) * slot;
            if (c.blocks.size() == c.blocks.capacity()) c.blocks.reserve(2 * c.blocks.size() + 8);
            c.next = static_cast<char*>(::operator new(bytes));
            c.blocks.push_back(c.next);
            c.end = c.next + bytes;
            Poison(c.next, bytes);
        }
        p = c.next;
        c.next += slot;
        Unpoison(p, slot);
    }
    return p;
}

void ComponentPoolFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > kComponentPoolMaxSize) {
        ::operator delete(p);
        return;
    }
    const std::size_t index = size == 0 ? 0 : (size - 1) / kComponentPoolStep;
    const std::size_t slot = (index + 1) * kComponentPoolStep;
    SizeClass& c = Classes()[index];
    std::lock_guard<std::mutex> lock(c.mutex);
    auto* s = static_cast<FreeSlot*>(p);
#ifdef CADENZO_POOL_ASAN
    s->next = nullptr;
    if (c.tail) {
        Unpoison(c.tail, sizeof(FreeSlot));
        c.tail->next = s;
        Poison(c.tail, sizeof(FreeSlot));
    } else {
        c.head = s;
    }
    c.tail = s;
    ++c.freeCount;
#else
    s->next = c.head;
    c.head = s;
#endif
    Poison(s, slot);
}

}  // namespace engine::detail
