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
    void SetCtrlAmount (float amount) noexcept
    {
        ctrlAmount.store (amount, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }
    // mix 0 (first source only) .. 1 (second source only)
    void SetMix (float mix) noexcept;
    // gain 0..1 maps onto 0..2
    void SetOutGain (float outGain) noexcept
    {
        gain.store (2.0f * outGain, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }

    // Audio thread, before the samples of each block.
    void BeginBlock() noexcept
    {
        TakeInputs();

        // The settings mostly stay from block to block: taken again only after a change.
        if (settingsChanged.load (std::memory_order_relaxed) && settingsChanged.exchange (false, std::memory_order_acquire))
        {
            constexpr auto relaxed = std::memory_order_relaxed;
            // The depth times the amount scales the control, in this order.
            block.ctrlScale = depth.load (relaxed) * ctrlAmount.load (relaxed);
            block.weight1 = weight1.load (relaxed);
            block.weight2 = weight2.load (relaxed);
            block.gain = gain.load (relaxed);
        }
    }

    // Inline: part of the walk sample by sample.
    void ProcessSample() noexcept { StepOnce (*this); }

    // The runner of a stretch of steps (MixerInputs::Runner) for the connections this block took.
    // Audio thread, after BeginBlock.
    Runner GetRunner() const noexcept { return ChooseRunner<XFadeModule>(); }

    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }

private:
    friend class MixerInputs;

    float output = 0.0f;
    std::atomic<float> ctrlAmount { 0.0f };
    std::atomic<float> depth { 0.5f };
    std::atomic<float> weight1 { 0.5f };
    std::atomic<float> weight2 { 0.5f };
    std::atomic<float> gain { 1.0f };
    // Set after any of the settings above is stored.
    std::atomic<bool> settingsChanged { true };

    // This block's settings (audio thread only).
    struct Settings
    {
        float ctrlScale = 0.0f, weight1 = 0.5f, weight2 = 0.5f, gain = 1.0f;
    };

    Settings block;

    // One step with the inputs that are connected; the others are never read.
    template <bool hasCtrl, bool hasSrc1, bool hasSrc2>
    static float Step (const Settings& s, float c, float in1, float in2) noexcept
    {
        const float d = hasCtrl ? s.ctrlScale * c : 0.0f;
        float result = 0.0f;

        if constexpr (hasSrc1)
            result += (s.weight1 + d) * in1;

        if constexpr (hasSrc2)
            result += (s.weight2 - d) * in2;

        return FlushTiny (result * s.gain);
    }
};
