#pragma once

#include "engine/MidiDeviceSender.h"
#include "engine/MidiOutTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// Turns the four VCA outputs into MIDI: owns the four output targets (target n - 1 belongs to VCA n),
// knows the system's MIDI output devices, sends to one open device or to the host ("MIDI2HOST", the
// index one past the last device) and generates the messages at a fixed message rate while the audio
// thread walks its block sample by sample.
//
// Threads: the setters and getters run on the message thread or on the host thread that saves or
// restores the state; SetSampleRate and RefreshDeviceNamesOnce on the host thread that prepares playback;
// SetTargetValue, GenerateMidiForSample, GenerateMidiForValues, IsTargetActive, IsAudioCvMode and
// FlushToDevice on the audio thread, which never locks, allocates or waits: every value it reads is a
// relaxed atomic, templates are read through MidiOutTarget::TemplateReader and the device only through the
// sender's message ring.
class MidiOutManager
{
public:
    enum OutMode { outController = 0, outSysEx = 1, outAudioCv = 2 };
    // SetEventType with this type derives all four targets' types from the output mode.
    static constexpr int eventTypeFromOutMode = 5;
    static constexpr int numTargets = 4;
    // The message rates the interface offers run from 7 to 500 per second.
    static constexpr int minMsgRate = 7;
    static constexpr int maxMsgRate = 500;
    static constexpr const char* hostDeviceName = "MIDI2HOST";
    // The storage a buffer given to GenerateMidiForSample must have reserved; messages that would take
    // a buffer beyond it are dropped rather than let it grow on the audio thread. Far more than a block
    // of messages at the highest rate needs.
    static constexpr int midiBufferReserveBytes = 1 << 16;

    explicit MidiOutManager (double sampleRate);
    ~MidiOutManager();

    //==========================================================================
    // Devices
    void RefreshDeviceNamesOnce();
    juce::StringArray GetDeviceNames();
    // Selects device `index`, the host (index = number of devices) or nothing (any other index).
    void SelectDevice (int index);
    // The number of devices when the host is selected, otherwise the device index (-1 for none).
    int GetDeviceIndex() const;
    juce::String GetDeviceName() const;

    //==========================================================================
    // Output mode, channel, message rate
    void SetOutMode (int mode);
    int GetOutMode() const noexcept { return outMode.load (std::memory_order_relaxed); }
    bool IsAudioCvMode() const noexcept { return GetOutMode() == outAudioCv; }
    void SetEventType (int type, int target);

    // Clamped into 1..16: any other number would turn the status byte into another message type.
    void SetChannel (int newChannel);
    int GetChannel() const noexcept { return channel.load (std::memory_order_relaxed); }

    // A rate of 0 or less (only a damaged state holds one) falls back to the default; any other rate is
    // kept within the rates the interface offers, so it can neither divide by zero nor flood the port.
    void SetMsgRate (int rate);
    int GetMsgRate() const noexcept { return msgRate.load (std::memory_order_relaxed); }
    static int GetDefaultMsgRate() noexcept { return 32; }
    int GetSamplesPerMessage() const noexcept { return samplesPerMessage.load (std::memory_order_relaxed); }
    // Restarts the message counter; a rate that is not positive and finite is ignored.
    void SetSampleRate (double newSampleRate);

    //==========================================================================
    // Targets by number 0..3 (note the argument orders); an unknown target number does nothing.
    void SetTargetValue (int target, float value) noexcept
    {
        if (auto* t = GetTarget (target))
            t->SetValue (value);
    }
    void SetTargetSysEx (const juce::String& text, int target);
    juce::String GetTargetSysEx (int target) const;
    bool IsTargetSysExValid (int target) const;
    void SetTargetCcMsb (int number, int target);
    void SetTargetCcLsb (int number, int target);
    int GetTargetCcMsb (int target) const;
    int GetTargetCcLsb (int target) const;
    void SetTargetRangeMin (int value, int target);
    int GetTargetRangeMin (int target) const;
    void SetTargetRangeMax (int value, int target);
    int GetTargetRangeMax (int target) const;
    void SetTargetName (const juce::String& name, int target);
    juce::String GetTargetName (int target) const;
    void SetTargetActive (int target, float value);
    float GetTargetActive (int target) const;
    bool IsTargetActive (int target) const noexcept
    {
        return juce::isPositiveAndBelow (target, numTargets) && targets[(size_t) target].active.load (std::memory_order_relaxed);
    }
    // The target itself, for the interface and the tests; null for an unknown number.
    MidiOutTarget* GetTarget (int target) const noexcept
    {
        return juce::isPositiveAndBelow (target, numTargets) ? targets[(size_t) target].target.get() : nullptr;
    }

    //==========================================================================
    // Audio thread
    // One call per sample, after that sample's SetTargetValue calls. On a message tick, every active
    // target whose value changed adds its messages at sampleIndex: to the device buffer when a device is
    // open, otherwise to hostBuffer when the host is selected (see midiBufferReserveBytes).
    void GenerateMidiForSample (int sampleIndex, juce::MidiBuffer& hostBuffer) noexcept
    {
        const int counter = messageCounter.load (std::memory_order_relaxed);

        if (counter == 0)
            AddChangedTargets (sampleIndex, hostBuffer);

        AdvanceMessageCounter (counter);
    }

    // The same as SetTargetValue for every target (target k takes values[k]) followed by
    // GenerateMidiForSample, but the values are only converted on a message tick: no other sample reads them.
    void GenerateMidiForValues (int sampleIndex, const float* values, juce::MidiBuffer& hostBuffer) noexcept
    {
        const int counter = messageCounter.load (std::memory_order_relaxed);

        if (counter == 0)
        {
            for (int k = 0; k < numTargets; ++k)
                targets[(size_t) k].target->SetValue (values[k]);

            AddChangedTargets (sampleIndex, hostBuffer);
        }

        AdvanceMessageCounter (counter);
    }
    // GenerateMidiForValues for numSamples samples from sampleIndex: target k takes values[k][i] at sample
    // sampleIndex + i. Only the samples of message ticks are visited.
    void GenerateMidiForRun (int sampleIndex, int numSamples, const float* const* values,
                             juce::MidiBuffer& hostBuffer) noexcept
    {
        const int every = GetSamplesPerMessage();
        int counter = messageCounter.load (std::memory_order_relaxed);
        int i = 0;

        for (;;)
        {
            if (counter == 0)
            {
                for (int k = 0; k < numTargets; ++k)
                    targets[(size_t) k].target->SetValue (values[k][i]);

                AddChangedTargets (sampleIndex + i, hostBuffer);
            }

            // Samples until the counter is back at 0, as AdvanceMessageCounter moves it.
            const int toTick = counter + 1 >= every ? 1 : every - counter;

            if (i + toTick >= numSamples)
            {
                const int steps = numSamples - i;
                counter = steps == toTick ? 0 : counter + steps;
                break;
            }

            i += toTick;
            counter = 0;
        }

        messageCounter.store (counter, std::memory_order_relaxed);
    }

    // Whether a device takes the messages: the block's start time is only needed then.
    bool SendsToDevice() const noexcept { return sender.IsOpen() && deviceIndex.load (std::memory_order_relaxed) != -1; }

    // Queues the block's device messages for the open device, timed from startTimeMs (the millisecond
    // counter at the block's first sample; NaN when the block began without a device, which then takes
    // the time now), and empties the device buffer.
    void FlushToDevice (double startTimeMs) noexcept;

private:
    struct TargetEntry
    {
        std::unique_ptr<MidiOutTarget> target;
        std::atomic<bool> active { false };
    };

    void ReadDeviceNames();
    void OpenSelectedDevice();
    void ClearSelection();
    int NumDeviceNames() const;
    void UpdateSamplesPerMessage();

    // The messages of one tick: every active target whose value changed.
    void AddChangedTargets (int sampleIndex, juce::MidiBuffer& hostBuffer) noexcept;

    void AdvanceMessageCounter (int counter) noexcept
    {
        messageCounter.store (counter + 1 >= GetSamplesPerMessage() ? 0 : counter + 1, std::memory_order_relaxed);
    }

    void AddController (MidiOutTarget&, juce::MidiBuffer&, int sampleIndex) noexcept;
    void AddParameterNumber (MidiOutTarget&, bool nrpn, juce::MidiBuffer&, int sampleIndex) noexcept;
    void AddSysEx (MidiOutTarget&, juce::MidiBuffer&, int sampleIndex) noexcept;
    juce::uint8 StatusByte (int type) const noexcept;
    void MixIntoChecksum (juce::uint8 byte) noexcept;
    juce::uint8 TakeChecksumByte() noexcept;

    std::atomic<int> deviceIndex { -1 };
    MidiDeviceSender sender;
    // The names and identifiers of the output devices, read once; shared by the threads that select.
    mutable std::mutex namesLock;
    juce::StringArray deviceNames;
    juce::Array<juce::MidiDeviceInfo> deviceInfos;
    std::array<TargetEntry, numTargets> targets;
    std::atomic<int> outMode { outController };
    // Messages for the open device, collected during a block (audio thread only).
    juce::MidiBuffer deviceBuffer;
    std::atomic<bool> sendToHost { false };
    // SysEx checksum state, audio thread only; the mode carries over from message to message.
    juce::uint8 checksum = 0;
    int checksumMode = 1;
    std::atomic<int> messageCounter { 0 };
    std::atomic<int> msgRate { GetDefaultMsgRate() };
    std::atomic<int> samplesPerMessage { 1 };
    std::atomic<int> channel { 1 };
    std::atomic<double> sampleRate;
    std::atomic<bool> deviceNamesRead { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutManager)
};
