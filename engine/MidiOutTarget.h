#pragma once

#include "engine/SysExTemplate.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <vector>

// Turns one VCA's value (0..1) into the numbers a MIDI message needs: a 7-bit or 14-bit controller
// value, an RPN/NRPN value or the value byte of a SysEx template. Keeps the values last sent, so that the
// output manager only sends what changed.
//
// Threads: the setters run on the message thread (interface, state restore); SetValue, the change test,
// the mark operations and the template reader run on the audio thread. Every number both sides touch is
// a relaxed atomic; the SysEx template is an immutable object published by pointer (see TemplateReader).
class MidiOutTarget
{
public:
    enum EventType { eventController = 1, eventSysEx = 2, eventRpn = 3, eventNrpn = 4 };

    // The largest value a 14-bit message can carry; ranges are kept inside 0..maxValue.
    static constexpr int maxValue = 16383;

    MidiOutTarget();
    ~MidiOutTarget();

    // Replaces the template. Returns whether the new template can be sent (see SysExTemplate): a text
    // that does not end in "f7" leaves the target without template; one that ends in "f7" but holds a
    // token that is not a 7-bit byte, or produces too long a body, is kept (so it is shown and stored as
    // typed) but sends nothing.
    bool ParseSysExTemplate (const juce::String& text);
    bool IsSysExValid() const;
    juce::String GetSysExText() const;
    juce::StringArray GetSysExTokens() const;

    void SetCcMsb (int number);
    // -1 (or any negative number) switches the LSB controller off. Switching it on from off makes the
    // range the full 14-bit range; changing one LSB number to another keeps the range.
    void SetCcLsb (int number);
    bool HasCcLsb() const noexcept { return ccLsb.load (std::memory_order_relaxed) >= 0; }
    int GetCcMsb() const noexcept { return ccMsb.load (std::memory_order_relaxed); }
    int GetCcLsb() const noexcept { return ccLsb.load (std::memory_order_relaxed); }

    // Both bounds are clamped into 0..maxValue; a minimum above the maximum inverts the output.
    void SetRangeMin (int value);
    void SetRangeMax (int value);
    int GetRangeMin() const noexcept { return rangeMin.load (std::memory_order_relaxed); }
    int GetRangeMax() const noexcept { return rangeMax.load (std::memory_order_relaxed); }
    bool Is14Bit() const noexcept { return is14Bit.load (std::memory_order_relaxed); }

    void SetEventType (int type) noexcept { eventType.store (type, std::memory_order_relaxed); }
    int GetEventType() const noexcept { return eventType.load (std::memory_order_relaxed); }

    // The output name; code points that are no characters (lone surrogates) are kept as U+FFFD.
    void SetName (const juce::String& newName);
    juce::String GetName() const;

    //==========================================================================
    // Audio thread
    // Inline: the processor sets every target at every sample.
    void SetValue (float x) noexcept
    {
        // Written so that NaN lands on 0 as well.
        x = x > 0.0f ? juce::jmin (x, 1.0f) : 0.0f;

        const int low = rangeMin.load (std::memory_order_relaxed);
        const float span = (float) (rangeMax.load (std::memory_order_relaxed) - low);
        const int v = low + (int) (x * span);

        switch (eventType.load (std::memory_order_relaxed))
        {
            case eventRpn:
            case eventNrpn:
                value14.store (v, std::memory_order_relaxed);
                return;

            case eventController:
                if (HasCcLsb())
                {
                    const int msb = v / 128; // v is never negative: both bounds are within 0..maxValue
                    msbValue.store (msb, std::memory_order_relaxed);
                    lsbValue.store (v - 128 * msb, std::memory_order_relaxed);
                    return;
                }
                break;

            default:
                break;
        }

        lsbValue.store (0, std::memory_order_relaxed);
        lastSentLsb.store (0, std::memory_order_relaxed);
        msbValue.store (v, std::memory_order_relaxed);
    }

    // Whether the value in the form this target's kind of message sends differs from the one last sent.
    // The other kinds' values are left out: they are neither set nor marked while this kind is chosen,
    // and one left unsent under an earlier kind would otherwise count as changed at every tick.
    bool HasChanged() const noexcept;
    // Each returns the current value and records it as sent: sending and marking are one step.
    int MarkMsbSent() noexcept;
    int MarkLsbSent() noexcept;
    int MarkValue14Sent() noexcept;

    int GetMsbValue() const noexcept { return msbValue.load (std::memory_order_relaxed); }
    int GetLsbValue() const noexcept { return lsbValue.load (std::memory_order_relaxed); }
    int GetValue14() const noexcept { return value14.load (std::memory_order_relaxed); }

    // Gives the audio thread the current template for as long as the reader lives. The message thread
    // never frees a template a reader holds, and the reader never waits for the message thread: it
    // announces the template it is about to read and re-checks that it is still the published one.
    // One reader at a time (the audio thread).
    class TemplateReader
    {
    public:
        explicit TemplateReader (MidiOutTarget& owner) noexcept;
        ~TemplateReader() noexcept;
        const SysExTemplate& Get() const noexcept { return *held; }

    private:
        MidiOutTarget& target;
        const SysExTemplate* held;
        JUCE_DECLARE_NON_COPYABLE (TemplateReader)
    };

private:
    void Publish (std::unique_ptr<const SysExTemplate> fresh);
    void FreeUnreadTemplates();

    std::atomic<int> msbValue { 0 }, lsbValue { 0 }, value14 { 0 };
    std::atomic<int> lastSentMsb { 0 }, lastSentLsb { 0 }, lastSent14 { 0 };
    std::atomic<int> ccMsb { -1 }, ccLsb { -1 };
    std::atomic<int> rangeMin { 0 }, rangeMax { 127 };
    std::atomic<bool> is14Bit { false };
    std::atomic<int> eventType { eventController };

    // Message side: the template objects and the name, shared by the interface and state save/restore
    // (possibly on a host thread); never taken by the audio thread.
    mutable juce::SpinLock messageSideLock;
    std::unique_ptr<const SysExTemplate> currentTemplate;
    std::vector<std::unique_ptr<const SysExTemplate>> retiredTemplates;
    juce::String name;

    // The template the audio thread reads, and the one it is reading right now (null when none).
    std::atomic<const SysExTemplate*> publishedTemplate { nullptr };
    std::atomic<const SysExTemplate*> templateInUse { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutTarget)
};
