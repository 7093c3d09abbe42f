#include "engine/MidiInModule.h"

#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/OlvarinAudioProcessor.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void MidiInModule::NoteOn (const juce::MidiMessage& message) noexcept
{
    velocity = message.getFloatVelocity();
    heldNote = message.getNoteNumber();
}

void MidiInModule::ClearNote() noexcept
{
    heldNote = -1;
    velocity = 0.0f;
}

void MidiInModule::SetCcValue (int value, int which) noexcept
{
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

//==============================================================================
void HandleMidiInput (OlvarinAudioProcessor& processor, const juce::MidiMessage& message)
{
    auto& midiIn = *processor.midiIn;

    if (message.isNoteOn())
    {
        // First note wins: later notes are ignored until it is released.
        if (midiIn.HasHeldNote())
            return;

        midiIn.NoteOn (message);

        for (auto* lfo : processor.lfos)
            lfo->NoteOn();
        for (auto* envelope : processor.envelopes)
            envelope->NoteOn();
        for (auto* slope : processor.delaySlopes)
            slope->Start();
    }
    else if (message.isNoteOff (true))
    {
        if (! midiIn.IsHeldNote (message))
            return;

        midiIn.ClearNote();

        for (auto* envelope : processor.envelopes)
            envelope->Release();
    }
    else if (message.isController())
    {
        // A reset asked for by a new controller number must not overwrite a value that arrives after it.
        midiIn.ApplyPendingResets();

        const int number = message.getControllerNumber();

        for (int which = 0; which < MidiInModule::numControllers; ++which)
            if (number == midiIn.GetCcNumber (which))
                midiIn.SetCcValue (message.getControllerValue(), which);
    }
}
