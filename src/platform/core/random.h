#pragma once
// The app's one seedable random generator.
#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 12345) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // A float in the closed range [min, max].
    float Range(float min, float max) {
        if (max <= min) return min;
        std::uniform_real_distribution<double> d(min, std::nextafter(static_cast<double>(max), 1e300));
        return static_cast<float>(std::min<double>(d(gen_), max));
    }
    // An integer in the half-open range [min, max); min when the range is empty.
    int Range(int min, int max) {
        if (max <= min) return min;
        std::uniform_int_distribution<int> d(min, max - 1);
        return d(gen_);
    }
    float Value() { return Range(0.0f, 1.0f); }

  private:
    std::mt19937_64 gen_;
};

}  // namespace engine
