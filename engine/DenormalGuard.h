#pragma once

#include <cmath>

// Control levels below this are far under any output resolution (a 14-bit controller step is 6e-5).
// Flushing them keeps decaying values from running on as denormals through every module that reads
// them, and lets an exponential segment that lands on its end value with a rounding residue (about
// 1e-19) end exactly there.
//
// Threads: a pure function, callable on any thread (the modules' steps on the audio thread, their
// setters on the thread that changes a parameter).
constexpr float tinyLevel = 1.0e-12f;

inline float FlushTiny (float x) noexcept
{
    return std::abs (x) < tinyLevel ? 0.0f : x;
}
