/*
 * Sets up the oscilloscope's ring with every point at silence, and works out from the sample rate
 * how many samples each point stands for.
 */
#include "engine/ScopeBuffer.h"

ScopeBuffer::ScopeBuffer (int numPoints, float span)
    : size (numPoints), samples (new std::atomic<float>[(size_t) numPoints]), spanSeconds (span)
{
    for (int i = 0; i < size; ++i)
        samples[(size_t) i].store (0.0f, std::memory_order_relaxed);
}

void ScopeBuffer::SetSampleRate (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    // With the defaults, 3 s at 48000 Hz over 720 points gives 200, so Push stores a point every
    // 201 samples.
    samplesPerPoint = spanSeconds * sampleRate / (float) size;
}
