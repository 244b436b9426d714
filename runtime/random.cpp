// The game's random source: splitmix64 with the clock mixed into the state on every re-seed.
#include "runtime/random.h"

#include <chrono>

namespace rt {
namespace {

constexpr quint64 kGolden = 0x9E3779B97F4A7C15ull;

quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

quint64 systemClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())
        ^ mix(quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count()));
}

} // namespace

RandomSource::RandomSource()
    : m_state(mix(systemClock()))
    , m_clock(systemClock)
{
}

float RandomSource::next()
{
    m_state += kGolden;
    const quint64 bits = mix(m_state) >> 40; // 24 bits: every value is exact in a float
    return float(bits) / float(1u << 24);
}

void RandomSource::reseedFromClock()
{
    m_state = mix(m_state ^ mix(m_clock() + kGolden));
}

void RandomSource::seed(quint64 seed, Clock clock)
{
    m_state = mix(seed + kGolden);
    m_clock = std::move(clock);
}

void RandomSource::useSystemClock()
{
    m_clock = systemClock;
}

RandomSource &randomSource()
{
    static RandomSource source;
    return source;
}

} // namespace rt
