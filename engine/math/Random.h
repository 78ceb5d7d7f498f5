#pragma once
// The engine's random draws, from one seedable generator (tests seed it for repeatable runs).

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void InitState(uint32_t seed);
    /// A float in [min, max] (both ends included).
    static float Range(float min, float max);
    /// An integer in [min, max) (max excluded); min when max <= min.
    static int Range(int min, int max);
    /// A float in [0, 1].
    static float value();

private:
    static std::mt19937& engine();
};

}  // namespace engine
