// Where the roller gets its randomness and its time of day from. Both are
// interfaces so tests can script exact draws and clock readings.
#pragma once

#include <array>
#include <cstdint>

namespace roller {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Reseed with a single-precision value (the time of day).
    virtual void reseed(float seed) = 0;
    // Next uniform value in [0, 1).
    virtual double next() = 0;
    // The next count values, as count calls of next() give them: one call
    // for all the dice of a roll rather than one each.
    virtual void fill(double *values, int count)
    {
        for (int i = 0; i < count; ++i)
            values[i] = next();
    }
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds elapsed since local midnight, with the fraction.
    virtual double secondsSinceMidnight() const = 0;
};

// xoshiro256++ started from std::random_device. A reseed mixes the seed into
// the current state instead of replacing it, so two requests within one
// clock tick still draw different rows.
class Xoshiro256 final : public RandomSource {
public:
    Xoshiro256();                            // seeded from std::random_device
    explicit Xoshiro256(std::uint64_t seed); // reproducible, for tests and benchmarks
    void reseed(float seed) override;
    double next() override;
    void fill(double *values, int count) override;

private:
    std::uint64_t nextBits();
    std::array<std::uint64_t, 4> m_state{};
};

// The local time of day from the system clock.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() const override;
};

} // namespace roller
