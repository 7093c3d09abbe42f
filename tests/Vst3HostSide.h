#pragma once

// The host's side of a VST3 plug-in that JUCE's hosting loaded, for tests that call it as a host does:
// its component and the interfaces a host asks that for, the playing context hosts hand over, and an
// event list of a host's. Test thread.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <cstring>
#include <vector>

namespace vst3host
{
// The plug-in's interface of the given kind, with a reference the caller releases; null when it has none.
template <class Interface>
Interface* Query (juce::AudioPluginInstance& plugin)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);

    Interface* found = nullptr;

    if (visitor.component == nullptr
        || visitor.component->queryInterface (Interface::iid, (void**) &found) != Steinberg::kResultOk)
        return nullptr;

    return found;
}

// 120 bpm in 4/4, playing or stopped.
inline Steinberg::Vst::ProcessContext Context (double sampleRate, bool playing)
{
    using Steinberg::Vst::ProcessContext;
    ProcessContext context {};
    context.state = (playing ? (Steinberg::uint32) ProcessContext::kPlaying : 0u) | ProcessContext::kTempoValid
                    | ProcessContext::kTimeSigValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    return context;
}

// A process call of numSamples with no audio, only events in and out, in the context given (which must
// outlive the call).
inline Steinberg::Vst::ProcessData EventsOnlyCall (int numSamples, Steinberg::Vst::IEventList& in,
                                                   Steinberg::Vst::IEventList& out,
                                                   Steinberg::Vst::ProcessContext& context)
{
    Steinberg::Vst::ProcessData data {};
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = numSamples;
    data.inputEvents = &in;
    data.outputEvents = &out;
    data.processContext = &context;
    return data;
}

// A host's event list: what is added is copied, data events with their bytes, into room of its own, so
// that nothing is allocated while the plug-in processes (what allocates on the audio thread is then the
// plug-in's). An event beyond its room is refused as a host refuses it.
class EventList : public Steinberg::Vst::IEventList
{
public:
    using Event = Steinberg::Vst::Event;

    void Clear() { count = 0; used = 0; }
    int Size() const { return count; }
    const Event& operator[] (int index) const { return events[(size_t) index]; }

    void Add (Event e) { addEvent (e); }

    void AddSysEx (const std::vector<Steinberg::uint8>& bytes, Steinberg::int32 sampleOffset)
    {
        Event e {};
        e.type = Event::kDataEvent;
        e.sampleOffset = sampleOffset;
        e.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
        e.data.size = (Steinberg::uint32) bytes.size();
        e.data.bytes = bytes.data();
        addEvent (e);
    }

    // The bytes of every SysEx data event, in order.
    std::vector<std::vector<Steinberg::uint8>> SysEx() const
    {
        std::vector<std::vector<Steinberg::uint8>> found;

        for (int i = 0; i < count; ++i)
            if (IsSysEx (events[(size_t) i]))
                found.emplace_back (events[(size_t) i].data.bytes, events[(size_t) i].data.bytes + events[(size_t) i].data.size);

        return found;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;

        if (FUnknownPrivate::iidEqual (iid, Vst::IEventList::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return count; }

    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Event& e) override
    {
        if (index < 0 || index >= count)
            return Steinberg::kInvalidArgument;

        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addEvent (Event& e) override
    {
        if (count == (Steinberg::int32) events.size())
            return Steinberg::kOutOfMemory;

        Event stored = e;

        if (e.type == Event::kDataEvent)
        {
            if (e.data.bytes == nullptr || used + e.data.size > bytes.size())
                return Steinberg::kOutOfMemory;

            std::memcpy (bytes.data() + used, e.data.bytes, e.data.size);
            stored.data.bytes = bytes.data() + used;
            used += e.data.size;
        }

        events[(size_t) count++] = stored;
        return Steinberg::kResultOk;
    }

private:
    static bool IsSysEx (const Event& e)
    {
        return e.type == Event::kDataEvent && e.data.type == Steinberg::Vst::DataEvent::kMidiSysEx;
    }

    std::array<Event, 2048> events {};
    std::array<Steinberg::uint8, 1 << 16> bytes {};
    Steinberg::int32 count = 0;
    size_t used = 0;
};
// The audio buses a host hands over with each process call: every bus of the plug-in's side of the
// given direction, each channel with room of the host's own (inputs holding 0.25, outputs 0).
class HostBuses
{
public:
    HostBuses (juce::AudioPluginInstance& plugin, bool isInput, int numSamples)
    {
        for (int bus = 0; bus < plugin.getBusCount (isInput); ++bus)
            for (int channel = 0; channel < plugin.getChannelCountOfBus (isInput, bus); ++channel)
                samples.emplace_back ((size_t) numSamples, isInput ? 0.25f : 0.0f);

        for (auto& channel : samples)
            pointers.push_back (channel.data());

        size_t first = 0;

        for (int bus = 0; bus < plugin.getBusCount (isInput); ++bus)
        {
            Steinberg::Vst::AudioBusBuffers buffers {};
            buffers.numChannels = plugin.getChannelCountOfBus (isInput, bus);
            buffers.channelBuffers32 = pointers.data() + first;
            first += (size_t) buffers.numChannels;
            buses.push_back (buffers);
        }
    }

    // The buses point into this object's own lists.
    HostBuses (const HostBuses&) = delete;
    HostBuses& operator= (const HostBuses&) = delete;

    Steinberg::Vst::AudioBusBuffers* Data() noexcept { return buses.data(); }
    Steinberg::int32 Count() const noexcept { return (Steinberg::int32) buses.size(); }

private:
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    std::vector<Steinberg::Vst::AudioBusBuffers> buses;
};

} // namespace vst3host
