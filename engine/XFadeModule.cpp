#include "engine/XFadeModule.h"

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
    settingsChanged.store (true, std::memory_order_release);
}
