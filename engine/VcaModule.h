#pragma once

#include "engine/DenormalGuard.h"
#include "engine/MixerInputs.h"

#include <atomic>

// One of the patch's four outputs: up to two routed sources, each with its amount, scaled by a routed
// control signal and lifted by the initial gain.
//
// `output` is a routing source and belongs to the audio thread. The routed inputs are set by routing
// and the amounts by parameter handlers, on other threads: they are atomic, and the audio thread takes
// them once per block.
class VcaModule : public MixerInputs
{
public:
    VcaModule() = default;

    void SetInitialGain (float gain) noexcept { initialGain.store (gain, std::memory_order_relaxed); }
    // amount -1..1
    void SetCtrlAmount (float amount) noexcept { ctrlAmount.store (amount, std::memory_order_relaxed); }
    // which 1 sets the first source's amount, any other value the second's.
    void SetSrcAmount (int which, float amount) noexcept;
    // Output range chosen in the interface; kept with the patch, it changes no output value.
    void SetGainOutMode (int mode) noexcept { gainOutMode.store (mode, std::memory_order_relaxed); }

    // Audio thread, before the samples of each block.
    void BeginBlock() noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        TakeInputs();
        blockGain = initialGain.load (relaxed);
        blockCtrlAmount = ctrlAmount.load (relaxed);
        amount1 = src1Amount.load (relaxed);
        amount2 = src2Amount.load (relaxed);
        oneMinusAmount = 1.0f - blockCtrlAmount;
        amountPlusOne = blockCtrlAmount + 1.0f;
    }

    // Inline: the processor calls it four times per sample.
    void ProcessSample() noexcept
    {
        float ctrlFactor = 1.0f;

        if (ctrl != nullptr)
        {
            // Positive amounts fade from no effect (1) to the control itself; negative ones towards 1 - c.
            const float c = *ctrl;
            ctrlFactor = blockCtrlAmount > 0.0f ? blockCtrlAmount * c + oneMinusAmount
                                                : amountPlusOne - (1.0f - c) * blockCtrlAmount;
        }

        float result = blockGain;

        if (src1 != nullptr && src2 != nullptr)
        {
            const float mix = *src1 * amount1 + *src2 * amount2;
            result = (ctrl != nullptr ? mix * ctrlFactor : mix) + blockGain;
        }
        else if (src1 != nullptr || src2 != nullptr)
        {
            const float scaled = src1 != nullptr ? *src1 * amount1 : *src2 * amount2;
            result = (ctrl != nullptr ? scaled * ctrlFactor : scaled) + blockGain;
        }
        else if (ctrl != nullptr)
        {
            result = *ctrl * blockCtrlAmount + blockGain;
        }

        output = FlushTiny (result);
    }

    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }
    float GetInitialGain() const noexcept { return initialGain.load (std::memory_order_relaxed); }
    int GetGainOutMode() const noexcept { return gainOutMode.load (std::memory_order_relaxed); }

private:
    float output = 0.0f;
    std::atomic<float> initialGain { 1.0f };
    std::atomic<float> ctrlAmount { 0.0f };
    std::atomic<float> src1Amount { 0.0f };
    std::atomic<float> src2Amount { 0.0f };
    std::atomic<int> gainOutMode { 0 };

    // This block's settings (audio thread only).
    float blockGain = 1.0f, blockCtrlAmount = 0.0f, amount1 = 0.0f, amount2 = 0.0f;
    float oneMinusAmount = 1.0f, amountPlusOne = 1.0f;
};
