// The game's random source: uniform single-precision values in [0, 1), re-seeded from the clock.
#pragma once

#include <QtGlobal>

#include <functional>

namespace rt {

class RandomSource {
public:
    using Clock = std::function<quint64()>;

    // Starts from the system clock.
    RandomSource();

    // The next value, uniform in [0, 1), with 24 random bits.
    [[nodiscard]] float next();

    // Mixes a fresh clock reading into the state. The reading is mixed in rather than taking
    // the state's place, so a re-seed at an unchanged clock reading never restarts an earlier
    // sequence.
    void reseedFromClock();

    // Makes the source reproducible: the state is set from `seed`, and later re-seeds read
    // `clock` instead of the system clock (by default a clock that always reads 0).
    void seed(quint64 seed, Clock clock = [] { return quint64{0}; });

    // Goes back to reading the system clock on re-seeds.
    void useSystemClock();

private:
    quint64 m_state;
    Clock m_clock;
};

// The one source the game draws from.
RandomSource &randomSource();

} // namespace rt
