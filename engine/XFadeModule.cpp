#include "engine/XFadeModule.h"

#include "engine/DenormalGuard.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void XFadeModule::SetMix (float mix) noexcept
{
    weight1.store (1.0f - mix, relaxed);
    weight2.store (mix, relaxed);
    // The control may move the mix only as far as the nearer end of 0..1.
    depth.store (mix > 0.5f ? 1.0f - mix : mix, relaxed);
}

void XFadeModule::ProcessSample() noexcept
{
    const float* const ctrl = ctrlInput.load (relaxed);
    const float* const src1 = src1Input.load (relaxed);
    const float* const src2 = src2Input.load (relaxed);

    const float d = ctrl != nullptr ? depth.load (relaxed) * ctrlAmount.load (relaxed) * *ctrl : 0.0f;

    float result = 0.0f;
    if (src1 != nullptr)
        result += (weight1.load (relaxed) + d) * *src1;
    if (src2 != nullptr)
        result += (weight2.load (relaxed) - d) * *src2;

    output = FlushTiny (result * gain.load (relaxed));
}
