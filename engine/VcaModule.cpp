#include "engine/VcaModule.h"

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
