#include "engine/MidiDeviceSender.h"

#include <cstring>

namespace
{
// How long the sender thread sleeps between looks at the ring. The device's own thread sends at the
// messages' time stamps, so this only adds to the latency of a block, not to its timing inside.
constexpr int pollIntervalMs = 1;
constexpr int stopTimeoutMs = 2000;
} // namespace

MidiDeviceSender::MidiDeviceSender()
    : juce::Thread ("MIDI output sender"), records ((size_t) capacity)
{
    batch.ensureSize ((size_t) capacity * 8);
}

MidiDeviceSender::~MidiDeviceSender()
{
    Close();
}

void MidiDeviceSender::Open (std::unique_ptr<juce::MidiOutput> newDevice)
{
    OpenWith (std::move (newDevice), nullptr);
}

void MidiDeviceSender::OpenSinkForTests (Sink newSink)
{
    OpenWith (nullptr, std::move (newSink));
}

void MidiDeviceSender::OpenWith (std::unique_ptr<juce::MidiOutput> newDevice, Sink newSink)
{
    const std::lock_guard<std::mutex> control (controlLock);
    CloseWhileControlling();

    if (newDevice == nullptr && newSink == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (deviceLock);
        device = std::move (newDevice);
        sink = std::move (newSink);

        if (device != nullptr)
            device->startBackgroundThread();

        generation.fetch_add (1, std::memory_order_relaxed);
    }

    open.store (true, std::memory_order_relaxed);
    startThread (juce::Thread::Priority::high);
}

void MidiDeviceSender::Close()
{
    const std::lock_guard<std::mutex> control (controlLock);
    CloseWhileControlling();
}

void MidiDeviceSender::CloseWhileControlling()
{
    // From here the audio thread queues nothing more; what it queued is dropped by the generation check
    // or by the device going away.
    open.store (false, std::memory_order_relaxed);
    stopThread (stopTimeoutMs);

    const std::lock_guard<std::mutex> lock (deviceLock);

    if (device != nullptr)
    {
        device->clearAllPendingMessages();
        device->stopBackgroundThread();
        device.reset();
    }

    sink = nullptr;
}

void MidiDeviceSender::Push (const juce::MidiBuffer& block, double blockStartMs, double sampleRate) noexcept
{
    const auto currentGeneration = generation.load (std::memory_order_relaxed);

    for (const auto metadata : block)
    {
        if (metadata.numBytes <= 0 || metadata.numBytes > maxMessageBytes)
            continue;

        if (fifo.getFreeSpace() == 0)
            return;

        fifo.write (1).forEach ([&] (int index)
        {
            auto& record = records[(size_t) index];
            record.blockStartMs = blockStartMs;
            record.sampleRate = sampleRate;
            record.samplePosition = metadata.samplePosition;
            record.numBytes = metadata.numBytes;
            record.generation = currentGeneration;
            std::memcpy (record.bytes, metadata.data, (size_t) metadata.numBytes);
        });
    }
}

void MidiDeviceSender::run()
{
    while (! threadShouldExit())
    {
        SendQueued();
        wait (pollIntervalMs);
    }
}

void MidiDeviceSender::SendQueued()
{
    const int ready = fifo.getNumReady();

    if (ready == 0)
        return;

    const std::lock_guard<std::mutex> lock (deviceLock);
    const auto currentGeneration = generation.load (std::memory_order_relaxed);
    double batchStart = 0.0, batchRate = 0.0;

    // One hand-over per block, so that the device times each message from its own block's start.
    auto sendBatch = [&]
    {
        if (! batch.isEmpty())
        {
            if (device != nullptr)
                device->sendBlockOfMessages (batch, batchStart, batchRate);
            else if (sink)
                sink (batch, batchStart, batchRate);
        }

        batch.clear();
    };

    fifo.read (ready).forEach ([&] (int index)
    {
        const auto& record = records[(size_t) index];

        if (record.generation != currentGeneration)
            return;

        if (record.blockStartMs != batchStart || record.sampleRate != batchRate)
        {
            sendBatch();
            batchStart = record.blockStartMs;
            batchRate = record.sampleRate;
        }

        batch.addEvent (record.bytes, record.numBytes, record.samplePosition);
    });

    sendBatch();
}
