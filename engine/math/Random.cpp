/*
 * Draws floats and integers from one shared generator, seeded from random_device on first use
 * until InitState reseeds it.
 */
#include "engine/math/Random.h"

namespace engine {

std::mt19937& Random::engine() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

void Random::InitState(uint32_t seed) { engine().seed(seed); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine());
}

float Random::value() {
    // 24 bits give every float in [0, 1] on an even grid, 1 included.
    return static_cast<float>(engine()() >> 8) / static_cast<float>((1u << 24) - 1);
}

}  // namespace engine
