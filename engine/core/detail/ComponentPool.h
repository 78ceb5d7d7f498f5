#pragma once
// Memory for components: slabs of equal slots per size class (16-byte steps), so that components
// made one after another lie next to each other and a loop over them reads memory in order.
// Larger sizes and over-aligned types come from the global operator new. Safe to use from any
// thread; a slot may be freed on another thread than the one that took it.

#include <cstddef>

namespace engine::detail {

/// Slot sizes step by this much; every slot is aligned to it.
inline constexpr std::size_t kComponentPoolStep = 16;
/// Sizes above this are not pooled.
inline constexpr std::size_t kComponentPoolMaxSize = 512;

/// Memory for an object of `size` bytes, aligned to kComponentPoolStep. Throws std::bad_alloc.
void* ComponentPoolAllocate(std::size_t size);
/// Gives back memory from ComponentPoolAllocate; `size` is the one it was taken with.
void ComponentPoolFree(void* p, std::size_t size) noexcept;

}  // namespace engine::detail
