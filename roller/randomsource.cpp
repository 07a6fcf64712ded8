/*
 * Implements the xoshiro256++ generator and the system clock behind the roller's interfaces. The
 * default constructor mixes splitMix64 output with std::random_device draws, and reseed folds a
 * float seed and one generator output into the existing state. Both next and fill turn the top 53
 * bits of each 64-bit output into a double.
 */
#include "randomsource.h"

#include <bit>
#include <chrono>
#include <ctime>
#include <random>

namespace roller {
namespace {

// Advances x and returns a scrambled copy of it, so a single seed yields a whole sequence of
// well-mixed words.
std::uint64_t splitMix64(std::uint64_t &x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

Xoshiro256::Xoshiro256()
{
    std::random_device device;
    // std::random_device returns an unsigned int, so two draws make the 64-bit seed, and each
    // state word then gets two fresh draws as well.
    std::uint64_t seed = (std::uint64_t(device()) << 32) ^ device();
    for (auto &word : m_state)
        word = splitMix64(seed) ^ (std::uint64_t(device()) << 32) ^ device();
}

Xoshiro256::Xoshiro256(std::uint64_t seed)
{
    for (auto &word : m_state)
        word = splitMix64(seed);
}

void Xoshiro256::reseed(float seed)
{
    // The float's bit pattern is used, not its value, so fractions of a second change the seed;
    // because nextBits has advanced, the same seed at two calls still mixes differently.
    std::uint64_t mix = std::bit_cast<std::uint32_t>(seed) ^ nextBits();
    for (auto &word : m_state)
        word ^= splitMix64(mix);
    if (m_state == std::array<std::uint64_t, 4>{}) // the one state xoshiro can't leave
        m_state[0] = 1;
}

std::uint64_t Xoshiro256::nextBits()
{
    auto &s = m_state;
    const std::uint64_t result = std::rotl(s[0] + s[3], 23) + s[0];
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 45);
    return result;
}

double Xoshiro256::next()
{
    // The top 53 bits give every double in [0, 1) on a 2^-53 grid.
    return double(nextBits() >> 11) * 0x1.0p-53;
}

void Xoshiro256::fill(double *values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = double(nextBits() >> 11) * 0x1.0p-53;
}

double SystemClock::secondsSinceMidnight() const
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t whole = system_clock::to_time_t(now);
    // Only the UI thread reads the clock, so std::localtime's shared buffer is fine.
    const std::tm local = *std::localtime(&whole);
    // The remainder between now and its whole second, so two readings within one second differ.
    const double fraction = duration<double>(now - system_clock::from_time_t(whole)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

} // namespace roller
