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

    void SetInitialGain (float gain) noexcept
    {
        initialGain.store (gain, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }
    // amount -1..1
    void SetCtrlAmount (float amount) noexcept
    {
        ctrlAmount.store (amount, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }
    // which 1 sets the first source's amount, any other value the second's.
    void SetSrcAmount (int which, float amount) noexcept;
    // Output range chosen in the interface; kept with the patch, it changes no output value.
    void SetGainOutMode (int mode) noexcept { gainOutMode.store (mode, std::memory_order_relaxed); }

    // Audio thread, before the samples of each block.
    void BeginBlock() noexcept
    {
        TakeInputs();

        // The settings mostly stay from block to block: taken again only after a change.
        if (settingsChanged.load (std::memory_order_relaxed) && settingsChanged.exchange (false, std::memory_order_acquire))
        {
            constexpr auto relaxed = std::memory_order_relaxed;
            block.gain = initialGain.load (relaxed);
            block.ctrlAmount = ctrlAmount.load (relaxed);
            block.amount1 = src1Amount.load (relaxed);
            block.amount2 = src2Amount.load (relaxed);
            block.oneMinusAmount = 1.0f - block.ctrlAmount;
            block.amountPlusOne = block.ctrlAmount + 1.0f;
        }
    }

    // Inline: the processor calls it four times per sample when it walks the patch sample by sample.
    void ProcessSample() noexcept { StepOnce (*this); }

    // The runner of a stretch of steps (MixerInputs::Runner) for the connections this block took.
    // Audio thread, after BeginBlock.
    Runner GetRunner() const noexcept { return ChooseRunner<VcaModule>(); }

    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }
    float GetInitialGain() const noexcept { return initialGain.load (std::memory_order_relaxed); }
    int GetGainOutMode() const noexcept { return gainOutMode.load (std::memory_order_relaxed); }

private:
    friend class MixerInputs;

    float output = 0.0f;
    std::atomic<float> initialGain { 1.0f };
    std::atomic<float> ctrlAmount { 0.0f };
    std::atomic<float> src1Amount { 0.0f };
    std::atomic<float> src2Amount { 0.0f };
    std::atomic<int> gainOutMode { 0 };
    // Set after any of the settings above that the steps use is stored.
    std::atomic<bool> settingsChanged { true };

    // This block's settings (audio thread only).
    struct Settings
    {
        float gain = 1.0f, ctrlAmount = 0.0f, amount1 = 0.0f, amount2 = 0.0f;
        float oneMinusAmount = 1.0f, amountPlusOne = 1.0f;
    };

    Settings block;

    // One step with the inputs that are connected; the others are never read.
    template <bool hasCtrl, bool hasSrc1, bool hasSrc2>
    static float Step (const Settings& s, float c, float in1, float in2) noexcept
    {
        float result = s.gain;

        // Positive amounts fade from no effect (1) to the control itself; negative ones towards 1 - c.
        [[maybe_unused]] const float ctrlFactor = hasCtrl ? (s.ctrlAmount > 0.0f ? s.ctrlAmount * c + s.oneMinusAmount
                                                                                  : s.amountPlusOne - (1.0f - c) * s.ctrlAmount)
                                                          : 1.0f;

        if constexpr (hasSrc1 && hasSrc2)
        {
            const float mix = in1 * s.amount1 + in2 * s.amount2;
            result = (hasCtrl ? mix * ctrlFactor : mix) + s.gain;
        }
        else if constexpr (hasSrc1 || hasSrc2)
        {
            const float scaled = hasSrc1 ? in1 * s.amount1 : in2 * s.amount2;
            result = (hasCtrl ? scaled * ctrlFactor : scaled) + s.gain;
        }
        else if constexpr (hasCtrl)
        {
            result = c * s.ctrlAmount + s.gain;
        }

        return FlushTiny (result);
    }
};
