#include "engine/VcaModule.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void VcaModule::SetSrcAmount (int which, float amount) noexcept
{
    (which == 1 ? src1Amount : src2Amount).store (amount, relaxed);
    settingsChanged.store (true, std::memory_order_release);
}
