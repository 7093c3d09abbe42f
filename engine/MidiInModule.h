#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>


// Monophonic MIDI input, first note wins, and two chosen controllers as routable signals.
//
// The note, its velocity and the controller values belong to the audio thread, which handles the
// incoming events; velocity and values are routing sources read through plain pointers. The
// controller numbers are chosen on other threads: they are atomic, and the reset of a value that a
// new number asks for is handed to the audio thread as a flag.
class MidiInModule
{
public:
    static constexpr int numControllers = 2;

    MidiInModule() = default;

    // Audio thread.
    void NoteOn (const juce::MidiMessage& message) noexcept;
    void ClearNote() noexcept;
    bool IsHeldNote (const juce::MidiMessage& message) const noexcept { return message.getNoteNumber() == heldNote; }
    bool HasHeldNote() const noexcept { return heldNote >= 0; }
    int GetHeldNote() const noexcept { return heldNote; }
    float GetVelocity() const noexcept { return velocity; }
    // value 0..127 of controller which (0 or 1); other which values are ignored.
    void SetCcValue (int value, int which) noexcept;
    // Applies the value resets asked for by SetCcNumber since the last call.
    void ApplyPendingResets() noexcept;
    // Takes a restart marked by MarkHostRestart: the note held now was held before it.
    void TakeHostRestart() noexcept;
    // Whether the held note was held before the host last stopped processing and started again. Its key
    // may have gone up meanwhile, and that note-off never arrives: such a note does not keep a new one
    // from starting, as the first note otherwise does.
    bool IsHeldNoteFromBeforeRestart() const noexcept { return heldBeforeRestart; }

    // Any thread: the host prepares to process again after a stop (prepareToPlay); taken by the next
    // block.
    void MarkHostRestart() noexcept { restartPending.store (true, std::memory_order_release); }

    // Any thread: choosing a new controller number also resets its value to 0.
    void SetCcNumber (int number, int which) noexcept;
    // -1 for a which other than 0 or 1.
    int GetCcNumber (int which) const noexcept;

    const float* GetVelocityAddress() const noexcept { return &velocity; }
    // Address of controller which's value, or null for a which other than 0 or 1.
    const float* GetCcValueAddress (int which) const noexcept;

private:
    static bool IsController (int which) noexcept { return which == 0 || which == 1; }

    float velocity = 0.0f;
    std::array<float, numControllers> ccValues {};
    int heldNote = -1;
    bool heldBeforeRestart = false;
    std::atomic<bool> restartPending { false };
    std::array<std::atomic<int>, numControllers> ccNumbers { { { 1 }, { 2 } } };
    std::array<std::atomic<bool>, numControllers> resetPending { { { false }, { false } } };
};
