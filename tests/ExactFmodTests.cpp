#include "engine/ExactFmod.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
std::uint64_t Bits (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Equal bit patterns, except that any NaN matches any NaN.
void ExpectSameAsFmod (double x, double y)
{
    const double expected = std::fmod (x, y), actual = ExactFmod (x, y);

    if (std::isnan (expected))
        EXPECT_TRUE (std::isnan (actual)) << x << " mod " << y;
    else
        EXPECT_EQ (Bits (expected), Bits (actual)) << std::hexfloat << x << " mod " << y << ": " << actual
                                                    << " instead of " << expected;
}
} // namespace

TEST (ExactFmod, MatchesTheLibraryOnEdgeCases)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();

    const double cases[][2] = {
        { 0.0, 4.0 }, { -0.0, 4.0 }, { 8.0, 4.0 }, { 7.999999999, 4.0 }, { 0.1 * 3.0, 0.1 },
        { 1.0e15, 3.0 }, { 1.0e300, 3.0 }, { 5.0, 1.0e-300 }, { 5.0, tiny }, { tiny, 3.0 },
        { 5.0, inf }, { inf, 3.0 }, { nan, 3.0 }, { 3.0, nan }, { 3.0, 0.0 }, { -5.5, 4.0 }, { 5.5, -4.0 },
        { 4503599627370495.0, 1.0 }, { 4503599627370496.0 * 0.75, 0.75 }, { 123.456, 1.0 / 64.0 },
        { 1000.0, 4.0 / 3.0 }, { 96.0, 0.1875 }, { 10.0, 1.0 / 3.0 },
    };

    for (const auto& c : cases)
        ExpectSameAsFmod (c[0], c[1]);
}

// A cycle length in beats as the LFOs form them: 1/64 to 64 bars of four beats, bent by whole octaves of FM.
static double RandomCycleBeats (std::mt19937_64& random)
{
    std::uniform_real_distribution<double> bars (1.0 / 64.0, 64.0), octaves (-32.0, 32.0);
    const double length = bars (random);
    return length / std::exp2 (std::round (octaves (random))) * 4.0;
}

TEST (ExactFmod, MatchesTheLibraryAroundEveryMultipleOfACycle)
{
    // Positions right at, just below and just above whole cycles are where a rounded quotient lands on
    // the wrong integer; cycle lengths as the LFOs form them (note values, ratios, whole octaves of FM).
    std::mt19937_64 random (7391);
    std::uniform_int_distribution<long long> cycles (0, 1LL << 30);

    for (int i = 0; i < 200000; ++i)
    {
        const double y = RandomCycleBeats (random);
        const double exact = (double) cycles (random) * y;
        double x = exact;

        for (int step = 0; step < 3; ++step)
            x = std::nextafter (x, 0.0);

        for (int step = 0; step < 7; ++step, x = std::nextafter (x, std::numeric_limits<double>::infinity()))
            ExpectSameAsFmod (x, y);
    }
}

TEST (ExactFmod, MatchesTheLibraryOnPlainPositions)
{
    std::mt19937_64 random (91);
    std::uniform_real_distribution<double> position (0.0, 1.0e6), cycle (1.0e-3, 256.0);

    for (int i = 0; i < 500000; ++i)
        ExpectSameAsFmod (position (random), cycle (random));
}

TEST (ExactFmod, AnyCycleGuessGivesTheLibraryResultAndTheQuotient)
{
    // The guess is only a shortcut: right, one off either way, far off or absurd, the result is the
    // library's and the guess becomes the whole number of cycles.
    std::mt19937_64 random (17);
    std::uniform_real_distribution<double> position (0.0, 1.0e5), cycle (1.0 / 64.0, 256.0);
    const double offsets[] = { 0.0, 1.0, -1.0, 1000.0, -1.0e6, std::numeric_limits<double>::quiet_NaN() };

    for (int i = 0; i < 100000; ++i)
    {
        const double y = cycle (random);
        double x = position (random);

        if (i % 3 == 0) // right at a multiple, where rounding is tight
            x = std::nextafter (std::floor (x / y) * y, (i % 2 == 0) ? 0.0 : 1.0e9);

        const double whole = std::floor (x / y);

        for (const double offset : offsets)
        {
            double cycles = std::max (0.0, whole + offset);
            if (std::isnan (offset))
                cycles = offset;

            const double expected = std::fmod (x, y), actual = ExactFmod (x, y, cycles);
            ASSERT_EQ (Bits (expected), Bits (actual)) << std::hexfloat << x << " mod " << y << " guess " << offset;
            EXPECT_EQ (cycles, std::round ((x - expected) / y)) << std::hexfloat << x << " mod " << y;
        }
    }
}

TEST (ExactFmod, CycleGuessFallsBackOutsideItsRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = { { 0.0, 4.0 }, { 1.0e300, 3.0 }, { 5.0, inf }, { inf, 3.0 }, { -5.5, 4.0 }, { 5.0, 1.0e-300 } };

    for (const auto& c : cases)
    {
        double cycles = 3.0;
        const double expected = std::fmod (c[0], c[1]), actual = ExactFmod (c[0], c[1], cycles);

        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (actual));
        else
            EXPECT_EQ (Bits (expected), Bits (actual)) << c[0] << " mod " << c[1];
    }
}

TEST (ExactFmod, CursorFollowsAMovingPositionBitForBit)
{
    // Positions as the processor forms them (a step added per sample, from varied starts) through cycles
    // of note values, dotted and triplet ones whose multiples round, and FM octaves; the cycle changes
    // now and then, as it does when FM or the rate moves.
    std::mt19937_64 random (4242);
    const double cycles[] = { 4.0, 3.0, 0.75, 0.1875, 2.0 / 3.0, 4.0 / 3.0, 1.0 / 96.0, 64.0 * 4.0, 4.0 / 1024.0, 7.0 / 5.0 };
    const double starts[] = { 0.0, 0x1p-901, 1.0e-3, 96.0, 1.0e6, 0x1p40 };
    std::uniform_int_distribution<size_t> pick (0, std::size (cycles) - 1);
    std::uniform_real_distribution<double> tempo (1.0, 999.0);

    for (const double start : starts)
    {
        FmodCursor cursor;
        double x = start;
        const double step = tempo (random) / 60.0 / 44100.0;
        double y = cycles[pick (random)];

        for (int i = 0; i < 200000; ++i, x += step)
        {
            if (i % 5000 == 0)
                y = cycles[pick (random)];

            const double expected = std::fmod (x, y), actual = ExactFmod (x, y, cursor);
            ASSERT_EQ (Bits (expected), Bits (actual)) << std::hexfloat << x << " mod " << y;
        }
    }
}

TEST (ExactFmod, CursorAnchoredInOneCycleGivesTheLibraryResultAnywhere)
{
    // An anchor whose product rounds (most cycle lengths) is used with its rounding error; positions at
    // the ends of its cycle, a few units in the last place either side of them, and far from it all
    // give the library's result, whatever cycle the cursor was anchored in.
    std::mt19937_64 random (8128);
    std::uniform_int_distribution<long long> cycles (0, 1LL << 40);

    for (int i = 0; i < 20000; ++i)
    {
        const double y = RandomCycleBeats (random);
        const long long n = i % 4 == 0 ? i % 7 : cycles (random);

        for (const double target : { (double) n * y, (double) (n + 1) * y, (double) n * y * 2.0,
                                     (double) n * y * 0.5, (double) (n + 3) * y })
        {
            FmodCursor cursor;
            ExactFmod (((double) n + 0.5) * y, y, cursor);
            double x = target;

            for (int step = 0; step < 4; ++step)
                x = std::nextafter (x, 0.0);

            for (int step = 0; step < 9; ++step, x = std::nextafter (x, std::numeric_limits<double>::infinity()))
            {
                FmodCursor anchored = cursor;
                const double expected = std::fmod (x, y), actual = ExactFmod (x, y, anchored);
                ASSERT_EQ (Bits (expected), Bits (actual)) << std::hexfloat << x << " mod " << y << " anchored at " << n;
            }
        }
    }
}
