#pragma once

// The host's side of a VST3 plug-in that JUCE's hosting loaded, for tests that call it as a host does:
// its component and the interfaces a host asks that for, the playing context hosts hand over, and an
// event list of a host's, its automation and its audio buses. Test thread.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <cstring>
#include <utility>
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

// A host's automation of one block: a queue per parameter, its points handed over in the order they
// were added (in time order, as hosts must). Its room is fixed when it is made, so that adding and
// reading points allocates nothing while the plug-in processes; a queue or a point beyond it is refused
// as a host refuses it.
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    using Points = std::vector<std::pair<Steinberg::int32, double>>;

    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue (int maxPoints) { points.reserve ((size_t) maxPoints); }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= (Steinberg::int32) points.size())
                return Steinberg::kResultFalse;

            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override
        {
            if (points.size() == points.capacity())
                return Steinberg::kResultFalse;

            index = (Steinberg::int32) points.size();
            points.emplace_back (offset, value);
            return Steinberg::kResultTrue;
        }

        Steinberg::Vst::ParamID id = 0;
        Points points;
    };

    explicit ParameterChanges (int maxQueues = 32, int maxPointsPerQueue = 16)
    {
        queues.reserve ((size_t) maxQueues);
        for (int i = 0; i < maxQueues; ++i)
            queues.emplace_back (maxPointsPerQueue);
    }

    void Clear() { count = 0; }

    // A queue of the parameter holding the points given (added to the points it has), also with none.
    void Add (Steinberg::Vst::ParamID id, const Points& points)
    {
        Steinberg::int32 index = 0;
        if (auto* queue = addParameterData (id, index))
            for (const auto& [offset, value] : points)
                queue->addPoint (offset, value, index);
    }

    // One point, added without allocating (on a host's audio thread).
    void Add (Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value)
    {
        Steinberg::int32 index = 0;
        if (auto* queue = addParameterData (id, index))
            queue->addPoint (offset, value, index);
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                    Steinberg::int32& index) override
    {
        for (Steinberg::int32 i = 0; i < count; ++i)
            if (queues[(size_t) i].id == id)
                return &queues[(size_t) (index = i)];

        if (count == (Steinberg::int32) queues.size())
            return nullptr;

        index = count++;
        queues[(size_t) index].id = id;
        queues[(size_t) index].points.clear();
        return &queues[(size_t) index];
    }

private:
    std::vector<Queue> queues;
    Steinberg::int32 count = 0;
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
