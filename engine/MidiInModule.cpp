/*
 * The note, velocity and controller values are changed by plain writes on the audio thread. Other
 * threads reach them only through the atomic flags restartPending and resetPending, which the
 * audio thread takes with TakeHostRestart and ApplyPendingResets.
 */
#include "engine/MidiInModule.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void MidiInModule::NoteOn (const juce::MidiMessage& message) noexcept
{
    velocity = message.getFloatVelocity();
    heldNote = message.getNoteNumber();
    heldBeforeRestart = false;
}

void MidiInModule::ClearNote() noexcept
{
    heldNote = -1;
    velocity = 0.0f;
    heldBeforeRestart = false;
}

void MidiInModule::TakeHostRestart() noexcept
{
    // The relaxed load skips the read-modify-write when nothing is pending. The acquire pairs with
    // the release in MarkHostRestart.
    if (restartPending.load (relaxed) && restartPending.exchange (false, std::memory_order_acquire))
        heldBeforeRestart = HasHeldNote();
}

void MidiInModule::SetCcValue (int value, int which) noexcept
{
    // Maps 0..127 to 0..1, so 64 becomes about 0.504.
    if (IsController (which))
        ccValues[(size_t) which] = (float) value / 127.0f;
}

void MidiInModule::ApplyPendingResets() noexcept
{
    for (size_t n = 0; n < numControllers; ++n)
        if (resetPending[n].load (relaxed) && resetPending[n].exchange (false, relaxed))
            ccValues[n] = 0.0f;
}

void MidiInModule::SetCcNumber (int number, int which) noexcept
{
    if (! IsController (which))
        return;

    ccNumbers[(size_t) which].store (number, relaxed);
    resetPending[(size_t) which].store (true, relaxed);
}

int MidiInModule::GetCcNumber (int which) const noexcept
{
    return IsController (which) ? ccNumbers[(size_t) which].load (relaxed) : -1;
}

const float* MidiInModule::GetCcValueAddress (int which) const noexcept
{
    return IsController (which) ? &ccValues[(size_t) which] : nullptr;
}
