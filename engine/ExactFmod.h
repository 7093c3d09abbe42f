#pragma once

#include <cfloat>
#include <cmath>

// std::fmod (x, y), bit for bit, at the cost of one division and one fused multiply-add instead of the
// library's shift-and-subtract loop. The LFOs take the position modulo a cycle at every sample.
//
// For x >= 0 and y > 0 (both far from the denormal range, so that flush-to-zero cannot touch any step)
// with a quotient below 2^52, n = trunc (x / y) is exact as a double and the true remainder x - n * y is
// representable, so the fused multiply-add yields it without rounding. Rounding the division is
// monotone and integers up to 2^52 are representable, so it can only land on the next integer up, and
// only when the true remainder is at least 3/4 of y: then x - n * y equals remainder - y (exact by
// Sterbenz's lemma) and adding y back is exact again. Everything else (negative, tiny or huge operands
// and quotients, infinities, NaN) goes to std::fmod itself.
//
// Threads: pure functions of their arguments, callable on any thread; a cycle count or cursor belongs to
// the one caller that passes it (the LFOs' audio-thread state).
namespace ExactFmodDetail
{
constexpr double smallest = 0x1p-900;
constexpr double maxQuotient = 0x1p52;

inline bool InFastRange (double x, double y) noexcept
{
    return x >= smallest && y >= smallest && y <= DBL_MAX;
}
} // namespace ExactFmodDetail

inline double ExactFmod (double x, double y) noexcept
{
    const double q = x / y;

    if (! (ExactFmodDetail::InFastRange (x, y) && q < ExactFmodDetail::maxQuotient))
        return std::fmod (x, y);

    const auto n = (double) (long long) q;
    const double r = std::fma (-n, y, x);
    return r < 0.0 ? r + y : r;
}

// The same, given the number of whole cycles of the previous call: a position that moves on by a little
// at a time mostly stays in the same cycle, and the division is then not needed. Any whole number n
// whose x - n * y lies in [0, y) is exactly the quotient the library finds, and that remainder is
// representable: the multiply-add returns it unrounded, and rounding can never carry a value from
// outside [0, y) into it. cycles is updated to this call's quotient.
inline double ExactFmod (double x, double y, double& cycles) noexcept
{
    if (ExactFmodDetail::InFastRange (x, y))
    {
        if (cycles >= 0.0 && cycles < ExactFmodDetail::maxQuotient)
        {
            const double r = std::fma (-cycles, y, x);

            if (r >= 0.0 && r < y)
                return r;
        }

        const double q = x / y;

        if (q < ExactFmodDetail::maxQuotient)
        {
            cycles = (double) (long long) q;
            const double remainder = std::fma (-cycles, y, x);

            if (remainder >= 0.0)
                return remainder;

            cycles -= 1.0;
            return remainder + y;
        }
    }

    cycles = 0.0;
    return std::fmod (x, y);
}

// Follows one position through the cycles of one divisor at a time: the whole number of cycles passed,
// and that many cycles as a position, split into the rounded product and its rounding error.
struct FmodCursor
{
    double divisor = 0.0;
    double cycles = 0.0;
    double anchor = 0.0, anchorError = 0.0;
    bool anchored = false;
};

// The same again, for positions that move on by a little at a time. While the divisor stays and the
// position stays in the cycle of the last call, the remainder is (x - anchor) - anchorError, where
// anchor + anchorError is exactly cycles * y (the error of a product of two doubles is a double, which
// the multiply-add finds). That is the library's remainder whenever it lands in [0, y):
// - with 0, 1 or 2 cycles the product is exact (error 0) and either the difference is exact or, by
//   monotone rounding, it cannot land in [0, y) from outside it;
// - with n >= 3 cycles a result in [0, y) needs |x - anchor| < y + 2^-53 anchor < anchor / 2, so x lies
//   within [anchor / 2, 2 anchor] and x - anchor is exact (Sterbenz); the second difference then
//   rounds the true x - n y, which lies in [0, y) only if it is the library's (always representable)
//   remainder, and which rounds into [0, y) only from inside it (y is a double; a nonzero difference of
//   these doubles never rounds to 0).
// Other calls take the path above and set a new anchor.
inline double ExactFmod (double x, double y, FmodCursor& cursor) noexcept
{
    if (y == cursor.divisor && cursor.anchored && x >= ExactFmodDetail::smallest)
    {
        const double r = (x - cursor.anchor) - cursor.anchorError;

        if (r >= 0.0 && r < y)
            return r;
    }

    const double r = ExactFmod (x, y, cursor.cycles);
    cursor.divisor = y;
    cursor.anchor = cursor.cycles * y;
    cursor.anchored = ExactFmodDetail::InFastRange (x, y) && cursor.cycles < ExactFmodDetail::maxQuotient;
    cursor.anchorError = cursor.anchored ? std::fma (cursor.cycles, y, -cursor.anchor) : 0.0;
    return r;
}
