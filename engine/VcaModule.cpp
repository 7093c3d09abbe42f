#include "engine/VcaModule.h"

#include "engine/DenormalGuard.h"
#include "engine/GenericParameter.h"
#include "engine/OlvarinAudioProcessor.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void VcaModule::SetSrcAmount (int which, float amount) noexcept
{
    (which == 1 ? src1Amount : src2Amount).store (amount, relaxed);
}

void VcaModule::ProcessSample() noexcept
{
    // Each input pointer is loaded once, so a route changing mid-step cannot mix two sources.
    const float* const ctrl = ctrlInput.load (relaxed);
    const float* const src1 = src1Input.load (relaxed);
    const float* const src2 = src2Input.load (relaxed);
    const float gain = initialGain.load (relaxed);
    const float a = ctrlAmount.load (relaxed);

    if (ctrl != nullptr)
    {
        // Positive amounts fade from no effect (1) to the control itself; negative ones towards 1 - c.
        const float c = *ctrl;
        ctrlFactor = a > 0.0f ? a * c + (1.0f - a) : a + 1.0f - (1.0f - c) * a;
    }

    float result = gain;

    if (src1 != nullptr && src2 != nullptr)
    {
        const float mix = *src1 * src1Amount.load (relaxed) + *src2 * src2Amount.load (relaxed);
        result = (ctrl != nullptr ? mix * ctrlFactor : mix) + gain;
    }
    else if (src1 != nullptr || src2 != nullptr)
    {
        const float scaled = src1 != nullptr ? *src1 * src1Amount.load (relaxed) : *src2 * src2Amount.load (relaxed);
        result = (ctrl != nullptr ? scaled * ctrlFactor : scaled) + gain;
    }
    else if (ctrl != nullptr)
    {
        result = *ctrl * a + gain;
    }

    output = FlushTiny (result);
}

void OnVcaParameterChanged (VcaModule& vca, const GenericParameter& changed, GenericParameter* const* slots)
{
    const float v = changed.getValue();

    if (&changed == slots[OlvarinAudioProcessor::vcaInitalGain])
    {
        vca.SetInitialGain (v);
    }
    else if (&changed == slots[OlvarinAudioProcessor::vcaCtrlAmount])
    {
        vca.SetCtrlAmount (2.0f * v - 1.0f);
    }
    else if (&changed == slots[OlvarinAudioProcessor::vcaSrcAmount1])
    {
        vca.SetSrcAmount (1, v);
    }
    else if (&changed == slots[OlvarinAudioProcessor::vcaSrcAmount2])
    {
        vca.SetSrcAmount (2, v);
    }
    else if (&changed == slots[OlvarinAudioProcessor::vcaGainOutMode])
    {
        const int g = changed.GetIntegerValue();
        vca.SetGainOutMode (g == 3 ? 2 : (g == 2 ? 1 : 0));
    }
    // OutputOn switches the VCA's MIDI target; the dispatcher handles it.
}
