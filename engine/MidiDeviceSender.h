#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Owns the open MIDI output device and feeds it from the audio thread without letting the audio thread
// touch it: the audio thread copies each block's messages into a fixed ring of message records, and a
// sender thread hands them to the device, whose own background thread sends each at its time stamp.
// Opening and closing (message thread or a host thread) only synchronise with the sender thread, never
// with the audio thread, so a device can be deleted while audio runs.
class MidiDeviceSender : private juce::Thread
{
public:
    // The longest message queued: a SysEx message of 32 body bytes with its F0 and F7.
    static constexpr int maxMessageBytes = 34;
    static constexpr int capacity = 4096;

    MidiDeviceSender();
    ~MidiDeviceSender() override;

    // Closes the current device and sends to this one from now on (null closes only).
    void Open (std::unique_ptr<juce::MidiOutput> device);
    // What a device is handed, block by block: the messages with their sample positions, the block's
    // start on the millisecond counter and the sample rate (as juce::MidiOutput::sendBlockOfMessages).
    using Sink = std::function<void (const juce::MidiBuffer&, double blockStartMs, double sampleRate)>;
    // Tests: sends to `sink` as to an open device (a machine without a MIDI system has no device to open).
    void OpenSinkForTests (Sink sink);
    // Drops pending messages, stops the device's thread and deletes it.
    void Close();
    bool IsOpen() const noexcept { return open.load (std::memory_order_relaxed); }

    // Audio thread: queues every message of one block, to be sent at blockStartMs + 1000 x position /
    // sampleRate milliseconds. Never blocks or allocates; messages that find the ring full are dropped.
    void Push (const juce::MidiBuffer& block, double blockStartMs, double sampleRate) noexcept;

private:
    struct Record
    {
        double blockStartMs;
        double sampleRate;
        int samplePosition;
        int numBytes;
        juce::uint32 generation;
        juce::uint8 bytes[maxMessageBytes];
    };

    void run() override;
    void SendQueued();
    void CloseWhileControlling();
    // Open and OpenSinkForTests: closes the current device, then sends to the new device or sink.
    void OpenWith (std::unique_ptr<juce::MidiOutput> device, Sink sink);

    juce::AbstractFifo fifo { capacity };
    std::vector<Record> records;

    // Serialises Open and Close, which may come from the message thread and a host thread at once.
    std::mutex controlLock;
    // Guards the device between the sender thread and whoever opens or closes it.
    std::mutex deviceLock;
    std::unique_ptr<juce::MidiOutput> device;
    Sink sink;
    // Raised with every device, so records queued for an earlier one are never sent to a later one.
    std::atomic<juce::uint32> generation { 0 };
    std::atomic<bool> open { false };

    // The sender thread's batch for the device (only touched by the sender thread).
    juce::MidiBuffer batch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceSender)
};
