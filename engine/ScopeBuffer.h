#pragma once

#include <atomic>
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

    float GetPoint (int index) const noexcept { return samples[(size_t) index].load (std::memory_order_relaxed); }
    int GetWriteIndex() const noexcept { return writeIndex.load (std::memory_order_relaxed); }

    std::atomic<int> writeIndex { 0 };
    const int size;
    const std::unique_ptr<std::atomic<float>[]> samples;
    int decimationCounter = 0;
    float sampleRate = 0.0f;
    float samplesPerPoint = 0.0f;
    const float spanSeconds;
};
