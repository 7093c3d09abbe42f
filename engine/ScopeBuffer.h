#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>

// Ring of one VCA's recent output for the oscilloscope, decimated so that the ring spans spanSeconds.
// Written on the audio thread, read by the oscilloscope while it paints.
class ScopeBuffer
{
public:
    explicit ScopeBuffer (int numPoints = 720, float span = 3.0f);

    void SetSampleRate (double newSampleRate);
    // One sample of the VCA's output; stores a point every floor(samplesPerPoint) + 1 samples.
    // Inline: called for every VCA at every sample.
    void Push (float vcaOutput) noexcept
    {
        if ((float) decimationCounter > samplesPerPoint)
        {
            decimationCounter = 0;
            auto index = writeIndex.load (std::memory_order_relaxed);
            samples[(size_t) index].store (vcaOutput, std::memory_order_relaxed);
            writeIndex.store (++index >= size ? 0 : index, std::memory_order_relaxed);
        }

        ++decimationCounter;
    }

    // Push for each of numSamples values, jumping from one stored point to the next.
    void PushRun (const float* values, int numSamples) noexcept
    {
        // The count follows from samplesPerPoint alone, so it is worked out again only when that changed
        // (compared bit for bit, so that NaN counts as a change each time).
        if (std::memcmp (&samplesPerPoint, &everyFor, sizeof (float)) != 0)
        {
            every = SamplesBetweenPoints();
            everyFor = samplesPerPoint;
        }

        int counter = decimationCounter;

        if (every == neverStores)
        {
            // Held below the point of overflow; the comparison stays false whatever the count.
            decimationCounter = (int) std::min<long long> ((long long) counter + numSamples, neverStores);
            return;
        }

        // A point is stored at the first sample whose count has reached every, then every (at least
        // one) samples later; the count then restarts at one after the stored sample.
        int i = std::max (0, every - counter);

        if (i >= numSamples)
        {
            decimationCounter = counter + numSamples;
            return;
        }

        int last = i;

        for (; i < numSamples; i += std::max (1, every))
        {
            auto index = writeIndex.load (std::memory_order_relaxed);
            samples[(size_t) index].store (values[i], std::memory_order_relaxed);
            writeIndex.store (++index >= size ? 0 : index, std::memory_order_relaxed);
            last = i;
        }

        decimationCounter = numSamples - last;
    }

    // Readers on other threads (the oscilloscope): a position outside the ring reads as silence.
    float GetPoint (int index) const noexcept
    {
        return index >= 0 && index < size ? samples[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }
    // The oldest point, where a drawing starts; always a position inside the ring (0 for an empty one),
    // so a reader can walk the ring from it without checking.
    int GetWriteIndex() const noexcept
    {
        const int index = writeIndex.load (std::memory_order_relaxed);
        return index >= 0 && index < size ? index : 0;
    }

    // The smallest count that stores a point (whose float exceeds samplesPerPoint), or neverStores.
    static constexpr int neverStores = 1 << 30;
    int SamplesBetweenPoints() const noexcept
    {
        if (! (samplesPerPoint < 1.0e9f))
            return neverStores;

        if (samplesPerPoint < 0.0f)
            return 0;

        int count = (int) samplesPerPoint;
        while (! ((float) count > samplesPerPoint))
            ++count;
        return count;
    }

    std::atomic<int> writeIndex { 0 };
    const int size;
    const std::unique_ptr<std::atomic<float>[]> samples;
    int decimationCounter = 0;
    float sampleRate = 0.0f;
    float samplesPerPoint = 0.0f;
    const float spanSeconds;

private:
    // SamplesBetweenPoints for samplesPerPoint everyFor (audio thread); at first for a value no
    // samplesPerPoint has, so that the first PushRun works it out.
    int every = neverStores;
    float everyFor = std::numeric_limits<float>::signaling_NaN();
};
