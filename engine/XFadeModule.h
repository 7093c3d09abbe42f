#pragma once

#include "engine/DenormalGuard.h"
#include "engine/MixerInputs.h"

#include <atomic>

// Blends two routed sources; a routed control signal moves the mix, scaled by the depth that keeps
// both weights within 0..1.
//
// `output` is a routing source and belongs to the audio thread; inputs and settings are written on
// other threads and are atomic, taken by the audio thread once per block.
class XFadeModule : public MixerInputs
{
public:
    XFadeModule() = default;

    // amount -1..1
    void SetCtrlAmount (float amount) noexcept { ctrlAmount.store (amount, std::memory_order_relaxed); }
    // mix 0 (first source only) .. 1 (second source only)
    void SetMix (float mix) noexcept;
    // gain 0..1 maps onto 0..2
    void SetOutGain (float outGain) noexcept { gain.store (2.0f * outGain, std::memory_order_relaxed); }

    // Audio thread, before the samples of each block.
    void BeginBlock() noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        TakeInputs();
        // The depth times the amount scales the control, in this order.
        ctrlScale = depth.load (relaxed) * ctrlAmount.load (relaxed);
        blockWeight1 = weight1.load (relaxed);
        blockWeight2 = weight2.load (relaxed);
        blockGain = gain.load (relaxed);
    }

    // Inline: part of the per-sample walk.
    void ProcessSample() noexcept
    {
        const float d = ctrl != nullptr ? ctrlScale * *ctrl : 0.0f;

        float result = 0.0f;
        if (src1 != nullptr)
            result += (blockWeight1 + d) * *src1;
        if (src2 != nullptr)
            result += (blockWeight2 - d) * *src2;

        output = FlushTiny (result * blockGain);
    }

    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }

private:
    float output = 0.0f;
    std::atomic<float> ctrlAmount { 0.0f };
    std::atomic<float> depth { 0.5f };
    std::atomic<float> weight1 { 0.5f };
    std::atomic<float> weight2 { 0.5f };
    std::atomic<float> gain { 1.0f };

    // This block's settings (audio thread only).
    float ctrlScale = 0.0f, blockWeight1 = 0.5f, blockWeight2 = 0.5f, blockGain = 1.0f;
};
