#pragma once

#include "engine/HostMidiRoom.h"
#include "engine/LifetimeGuard.h"
#include "engine/MidiDeviceSender.h"
#include "engine/MidiOutTarget.h"
#include "engine/OrderedMidiBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

// Turns the four VCA outputs into MIDI: owns the four output targets (target n - 1 belongs to VCA n),
// knows the system's MIDI output devices, sends to one open device or to the host ("MIDI2HOST", the
// index one past the last device) and generates the messages at a fixed message rate while the audio
// thread walks its block sample by sample.
//
// Threads: the setters and getters run on the message thread or on the host thread that saves or
// restores the state; SetSampleRate and RefreshDeviceNamesOnce on the host thread that prepares playback;
// SetTargetValue, SetHostRoom, GenerateMidiForSample, GenerateMidiForValues, GenerateMidiForRun, SendsToDevice,
// SetRenderingOffline, IsTargetActive, IsAudioCvMode and FlushToDevice on the audio thread, which never
// locks, allocates or waits: every value it reads is a relaxed atomic or its own, templates are read
// through MidiOutTarget::TemplateReader and the device only through the sender's message ring.
// SelectDeviceSinkForTests as SelectDevice.
//
// The device list is read and devices are opened on the message thread. There (and on a thread holding
// the message manager's lock, or where no message manager exists) every call takes effect before it
// returns. A host thread never waits for the message thread without bound, as a host may hold its message
// thread waiting for that very thread (a project loading on a worker): opening a device is posted, and
// reading the device list waits at most deviceNamesWaitMs, once; a stored device name that cannot be
// resolved before the list arrives waits in the manager and is resolved on the message thread when it does.
// Everything posted holds only a shared lifetime token, so it does nothing once the manager is gone; the
// destructor waits at most for one such call that is running.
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

    // The longest a host thread waits for the message thread to read the device list.
    static constexpr int deviceNamesWaitMs = 300;

    //==========================================================================
    // Devices
    // Reads the device list the first time (see the threads above); later calls do nothing.
    void RefreshDeviceNamesOnce();
    // The devices' names; empty while the list has not been read (only ever so off the message thread).
    juce::StringArray GetDeviceNames();
    // Selects device `index`, the host (index = number of devices) or nothing (any other index). A stored
    // name still waiting for the device list is forgotten: the later choice wins.
    void SelectDevice (int index);
    // SelectDevice of the host, whether or not the device list has been read.
    void SelectHost();

    // What a stored device name that this computer does not have selects.
    enum class UnknownName { selectsHost, keepsSelection };
    // Selects the device of this exact name. UnknownName::selectsHost selects the host at once and keeps
    // it for a name that is not found. Before the device list is read, the name waits and is resolved when
    // the list arrives; meanwhile GetDeviceName reports it, so that a state saved then keeps it.
    void SelectDeviceNamed (const juce::String& name, UnknownName unknownName);

    // The number of devices when the host is selected, otherwise the device index (-1 for none): always
    // the selection in effect, also while a stored name waits.
    int GetDeviceIndex() const;
    // A stored name that waits for the device list, else the selected device's name, "MIDI2HOST" for the
    // host, and empty for none or audio CV.
    juce::String GetDeviceName() const;

    // Which of `names` a stored device name selects: its exact match, or -1 (an empty name selects none).
    static int IndexOfStoredDevice (const juce::String& name, const juce::StringArray& names);

    // Tests: selects a stand-in for device 0 that takes what the device would be handed.
    void SelectDeviceSinkForTests (MidiDeviceSender::Sink sink);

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
    void GenerateMidiForSample (int sampleIndex, OrderedMidiBuffer& hostBuffer) noexcept
    {
        const int counter = messageCounter.load (std::memory_order_relaxed);

        if (counter == 0)
            AddChangedTargets (sampleIndex, hostBuffer);

        AdvanceMessageCounter (counter);
    }

    // The same as SetTargetValue for every target (target k takes values[k]) followed by
    // GenerateMidiForSample, but the values are only converted on a message tick: no other sample reads them.
    void GenerateMidiForValues (int sampleIndex, const float* values, OrderedMidiBuffer& hostBuffer) noexcept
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
                             OrderedMidiBuffer& hostBuffer) noexcept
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

    // Once per block, before generating: what the host can take of the block's MIDI besides what passes
    // through. Messages for the host are added only while they fit whole; a target whose messages do not
    // fit keeps its value unsent and sends its latest one at its next tick that has room.
    void SetHostRoom (const HostMidiRoom& room) noexcept { hostRoom = room; }

    // Whether a device takes the messages: the block's start time is only needed then.
    bool SendsToDevice() const noexcept
    {
        return ! renderingOffline && sender.IsOpen() && deviceIndex.load (std::memory_order_relaxed) != -1;
    }

    // Once per block, before generating: whether the host renders it offline (an export, at any speed
    // but real time). A device times its messages by the clock, so the render's would reach it bunched
    // and out of order: it gets none. Its targets keep what it was last sent, so the first tick in real
    // time again sends every value that has changed meanwhile.
    void SetRenderingOffline (bool offline) noexcept { renderingOffline = offline; }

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

    // A waiting name taken when the list arrived, with the selection generation of that moment.
    struct PendingResolution
    {
        juce::String name;
        juce::StringArray names;
        juce::uint32 generation;
    };

    // For SelectIndex: the host, whatever the number of devices by then.
    static constexpr int hostChoice = std::numeric_limits<int>::max();

    void ReadDeviceNamesOnce();
    std::optional<PendingResolution> ReadDeviceNames();
    // Selects `index` unless another selection was made since `generation` was read (none: in any case).
    void SelectIndex (int index, std::optional<juce::uint32> generation = std::nullopt);
    void ResolvePendingName (const juce::String& name, const juce::StringArray& names, juce::uint32 generation);
    void OpenSelectedDevice (juce::uint32 generation);
    void ClearSelection();
    void ClearSelectionLocked();
    void ForgetPendingName();
    int NumDeviceNames() const;
    void UpdateSamplesPerMessage();

    // The messages of one tick: every active target whose value changed.
    void AddChangedTargets (int sampleIndex, OrderedMidiBuffer& hostBuffer) noexcept;

    void AdvanceMessageCounter (int counter) noexcept
    {
        messageCounter.store (counter + 1 >= GetSamplesPerMessage() ? 0 : counter + 1, std::memory_order_relaxed);
    }

    // Whether numMessages messages of numBytes each fit into destination (within its reserved storage and,
    // for the host, within the block's host room, which they then take).
    bool MakeRoom (const OrderedMidiBuffer& destination, int numMessages, int numBytes) noexcept;
    void AddController (MidiOutTarget&, OrderedMidiBuffer&, int sampleIndex) noexcept;
    void AddParameterNumber (MidiOutTarget&, bool nrpn, OrderedMidiBuffer&, int sampleIndex) noexcept;
    void AddSysEx (MidiOutTarget&, OrderedMidiBuffer&, int sampleIndex) noexcept;
    juce::uint8 StatusByte (int type) const noexcept;
    void MixIntoChecksum (juce::uint8 byte) noexcept;
    juce::uint8 TakeChecksumByte() noexcept;

    // Every call posted to the message thread runs only while the manager is alive.
    LifetimeGuard lifetime;
    std::atomic<int> deviceIndex { -1 };
    MidiDeviceSender sender;
    // Serialises selecting, clearing and opening (never taken by the audio thread). The generation
    // counts selections, so that a posted opening or a late name resolution gives way to a later choice.
    std::mutex selectionLock;
    std::atomic<juce::uint32> selectionGeneration { 0 };
    // Serialises reading the device list.
    std::mutex readLock;
    // The names and identifiers of the output devices, read once, and a stored name waiting for them;
    // shared by the threads that select.
    mutable std::mutex namesLock;
    juce::StringArray deviceNames;
    juce::Array<juce::MidiDeviceInfo> deviceInfos;
    std::optional<juce::String> pendingName;
    std::atomic<bool> deviceNamesRequested { false };
    std::array<TargetEntry, numTargets> targets;
    std::atomic<int> outMode { outController };
    // Messages for the open device, collected during a block (audio thread only).
    OrderedMidiBuffer deviceBuffer;
    // What the host can still take of the current block (audio thread only).
    HostMidiRoom hostRoom;
    // The host renders the current block offline (audio thread only).
    bool renderingOffline = false;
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
