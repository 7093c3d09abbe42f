// A minimal LV2 host built on lilv, for testing the LV2 builds the way a strict host drives them:
// instantiate from the bundle, restore a patch through the state interface, then run blocks with a
// rolling transport (time:Position) and notes on the atom input, and check the MIDI that comes out.
//
// With "optional-unconnected" every port marked lv2:connectionOptional is left unconnected (null),
// as LV2 allows and as some hosts do; with "all-connected" every port gets a buffer; with
// "atom-unconnected" every audio and control port gets one and the atom ports (MIDI and transport in,
// MIDI out) none, as PipeWire's filter-chain does: then only the audio is checked. The patch
// (tests/hosts/host-patch.xml) sends, on channel 3, controllers 20 and 21 every 1500 samples at
// 48 kHz, both trunc(127 p) of a 1 Hz rising saw of phase p while the transport rolls and 63 once it
// stops; incoming notes come out unchanged, and audio on the main bus passes through.
//
// usage: olvarin_lv2_host LV2_FOLDER PLUGIN_URI PATCH_XML optional-unconnected|all-connected|atom-unconnected
// Between blocks the plug-in must let its threads sleep (it is checked over an idle second).
// Exit status 0 when every check passed; each failed check is printed.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32_t maxBlock = 512;
constexpr double tempo = 120.0;
constexpr int samplesPerBeat = 24000;  // at 120 BPM
constexpr int messageTick = 1500;      // 48000 / 32 messages per second
constexpr int rollingSamples = 3 * 48000;
constexpr int stoppedSamples = 24000;
constexpr uint8_t patchStatus = 0xb2;  // controller on channel 3
constexpr int stoppedValue = 63;       // trunc(127 x 0.5)

int failures = 0;

void Check (bool condition, const std::string& what)
{
    if (! condition)
    {
        std::printf ("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

//==============================================================================
class UridMap
{
public:
    LV2_URID Map (const char* uri)
    {
        const auto found = ids.find (uri);

        if (found != ids.end())
            return found->second;

        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* Unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->Map (uri); } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->Unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// JUCE's memory-block text form (juce::MemoryBlock::toBase64Encoding): the byte count, a full stop,
// then six bits per character, least significant first.
std::string MemoryBlockText (const std::string& bytes)
{
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const size_t numBits = bytes.size() * 8;
    std::string text = std::to_string (bytes.size()) + ".";

    for (size_t bit = 0; bit < numBits; bit += 6)
    {
        int value = 0;

        for (size_t b = 0; b < 6 && bit + b < numBits; ++b)
            if ((uint8_t) bytes[(bit + b) / 8] & (1u << ((bit + b) % 8)))
                value |= 1 << b;

        text += alphabet[value];
    }

    return text;
}

// The plug-in's state blob (juce::AudioProcessor::copyXmlToBinary) around the patch document.
std::string StateBlob (std::string xml)
{
    if (const auto declaration = xml.find ("?>"); xml.rfind ("<?xml", 0) == 0 && declaration != std::string::npos)
        xml.erase (0, declaration + 2);

    std::string blob;
    const auto put = [&blob] (uint32_t v) { for (int i = 0; i < 4; ++i) blob += (char) ((v >> (8 * i)) & 0xff); };
    put (0x21324356u);
    put ((uint32_t) xml.size());
    blob += xml;
    blob += '\0';
    return blob;
}

// Voluntary context switches of every thread of this process so far: each is a thread going to sleep,
// so the count grows with every wake-up. This host has no threads of its own; the plug-in's are all.
long long ProcessWakeUps()
{
    long long total = 0;

    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* task = readdir (tasks))
        {
            if (task->d_name[0] == '.')
                continue;

            std::ifstream status (std::string ("/proc/self/task/") + task->d_name + "/status");

            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    total += std::stoll (line.substr (line.find (':') + 1));
        }

        closedir (tasks);
    }

    return total;
}

struct MidiEvent
{
    long frame;
    std::vector<uint8_t> bytes;
};

//==============================================================================
struct Port
{
    enum class Kind { audio, atom, control, other } kind = Kind::other;
    bool isInput = false;
    bool optional = false;
    bool connected = false;
    std::vector<float> audio;
    std::vector<uint64_t> atom;  // 64-bit words keep the sequence aligned
    float control = 0.0f;
};

// Which ports the host connects.
enum class Connection { requiredOnly, all, audioAndControlOnly };

class Lv2Host
{
public:
    Lv2Host (const std::string& folder, const std::string& uri, const std::string& patchText, Connection connection)
    {
        // lilv takes absolute folders only.
        const std::unique_ptr<char, decltype (&std::free)> absolute (realpath (folder.c_str(), nullptr), &std::free);
        setenv ("LV2_PATH", absolute != nullptr ? absolute.get() : folder.c_str(), 1);
        world = lilv_world_new();
        lilv_world_load_all (world);

        LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);

        if (plugin == nullptr)
        {
            Check (false, "no plug-in " + uri + " in " + folder);
            return;
        }

        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.Map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.Map (LV2_ATOM__Int), &maxBlockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.Map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.Map (LV2_ATOM__Int), &minBlockLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);

        if (instance == nullptr)
        {
            Check (false, "instantiation of " + uri + " failed");
            return;
        }

        ConnectPorts (connection);
        RestorePatch (uri, patchText);
        lv2_atom_forge_init (&forge, &urids.mapFeatureData);
        lilv_instance_activate (instance);
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        lilv_world_free (world);
    }

    bool IsRunning() const { return instance != nullptr; }
    int NumConnectedAudioPorts (bool input) const
    {
        return (int) std::count_if (ports.begin(), ports.end(), [input] (const Port& p)
                                    { return p.kind == Port::Kind::audio && p.isInput == input && p.connected; });
    }
    int NumAudioPorts() const
    {
        return (int) std::count_if (ports.begin(), ports.end(), [] (const Port& p) { return p.kind == Port::Kind::audio; });
    }

    // Runs one block at the given song position; notes (frame, status, key) go in with it. Returns the
    // MIDI events that came out, with absolute frames.
    std::vector<MidiEvent> Run (int numSamples, bool rolling, const std::vector<std::array<int, 3>>& notes)
    {
        FillInputs (numSamples, rolling, notes);
        lilv_instance_run (instance, (uint32_t) numSamples);
        auto events = ReadOutputs();
        CheckAudio (numSamples);
        frame += numSamples;
        return events;
    }

    long Frame() const { return frame; }
    bool AudioPassedThrough() const { return audioOk; }

private:
    void ConnectPorts (Connection connection)
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* optionalProperty = lilv_new_uri (world, LV2_CORE__connectionOptional);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        ports.resize (numPorts);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* lilvPort = lilv_plugin_get_port_by_index (plugin, i);
            auto& port = ports[i];
            port.isInput = lilv_port_is_a (plugin, lilvPort, inputClass);
            port.optional = lilv_port_has_property (plugin, lilvPort, optionalProperty);
            port.kind = lilv_port_is_a (plugin, lilvPort, audioClass)     ? Port::Kind::audio
                      : lilv_port_is_a (plugin, lilvPort, atomClass)      ? Port::Kind::atom
                      : lilv_port_is_a (plugin, lilvPort, controlClass)   ? Port::Kind::control
                                                                          : Port::Kind::other;
            port.connected = connection == Connection::audioAndControlOnly
                               ? port.kind == Port::Kind::audio || port.kind == Port::Kind::control
                               : connection == Connection::all || ! port.optional;
            void* data = nullptr;

            if (port.connected)
            {
                switch (port.kind)
                {
                    case Port::Kind::audio:   port.audio.assign (maxBlock, 0.0f); data = port.audio.data(); break;
                    case Port::Kind::atom:    port.atom.assign (8192, 0); data = port.atom.data(); break;
                    case Port::Kind::control: port.control = DefaultValue (lilvPort); data = &port.control; break;
                    case Port::Kind::other:   break;
                }
            }

            // Unconnected ports are announced as null, as LV2 hosts do.
            lilv_instance_connect_port (instance, i, data);
        }

        for (auto* node : { audioClass, atomClass, controlClass, inputClass, optionalProperty })
            lilv_node_free (node);
    }

    float DefaultValue (const LilvPort* port) const
    {
        LilvNode* defaultValue = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
        const float value = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
        lilv_node_free (defaultValue);
        return value;
    }

    void RestorePatch (const std::string& uri, const std::string& patchText)
    {
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

        if (state == nullptr)
        {
            Check (false, "no state interface");
            return;
        }

        stateText = MemoryBlockText (StateBlob (patchText));
        stateKey = urids.Map ((uri + ":StateString").c_str());
        stringType = urids.Map (LV2_ATOM__String);

        const auto status = state->restore (lilv_instance_get_handle (instance),
                                            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                            {
                                                auto& self = *static_cast<Lv2Host*> (handle);

                                                if (key != self.stateKey)
                                                    return nullptr;

                                                *size = self.stateText.size() + 1;
                                                *type = self.stringType;
                                                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                                return self.stateText.c_str();
                                            },
                                            this, 0, features);
        Check (status == LV2_STATE_SUCCESS, "state restore");
    }

    void FillInputs (int numSamples, bool rolling, const std::vector<std::array<int, 3>>& notes)
    {
        const double beat = (double) frame / samplesPerBeat;

        for (auto& port : ports)
        {
            if (! port.connected || ! port.isInput)
                continue;

            if (port.kind == Port::Kind::audio)
            {
                // A signal that no block repeats, to tell passed-through input from stale buffers.
                for (int s = 0; s < numSamples; ++s)
                    port.audio[(size_t) s] = (float) std::sin (0.001 * (double) (frame + s) + (double) (&port - ports.data()));
            }
            else if (port.kind == Port::Kind::atom)
            {
                lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (port.atom.data()), port.atom.size() * sizeof (uint64_t));
                LV2_Atom_Forge_Frame sequence;
                lv2_atom_forge_sequence_head (&forge, &sequence, 0);

                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame position;
                lv2_atom_forge_object (&forge, &position, 0, urids.Map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__frame));
                lv2_atom_forge_long (&forge, frame);
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, rolling ? 1.0f : 0.0f);
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__bar));
                lv2_atom_forge_long (&forge, (int64_t) (beat / 4.0));
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__barBeat));
                lv2_atom_forge_float (&forge, (float) std::fmod (beat, 4.0));
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__beat));
                lv2_atom_forge_double (&forge, beat);
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__beatUnit));
                lv2_atom_forge_int (&forge, 4);
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__beatsPerBar));
                lv2_atom_forge_float (&forge, 4.0f);
                lv2_atom_forge_key (&forge, urids.Map (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, (float) tempo);
                lv2_atom_forge_pop (&forge, &position);

                for (const auto& note : notes)
                {
                    const uint8_t bytes[] = { (uint8_t) note[1], (uint8_t) note[2], 100 };
                    lv2_atom_forge_frame_time (&forge, note[0]);
                    lv2_atom_forge_atom (&forge, sizeof (bytes), urids.Map (LV2_MIDI__MidiEvent));
                    lv2_atom_forge_write (&forge, bytes, sizeof (bytes));
                }

                lv2_atom_forge_pop (&forge, &sequence);
            }
        }

        // Output sequences announce their capacity, as the atom extension asks of hosts.
        for (auto& port : ports)
        {
            if (port.connected && ! port.isInput && port.kind == Port::Kind::atom)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (port.atom.data());
                sequence->atom.type = 0;
                sequence->atom.size = (uint32_t) (port.atom.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            }
        }
    }

    std::vector<MidiEvent> ReadOutputs() const
    {
        std::vector<MidiEvent> events;
        const auto midiType = const_cast<UridMap&> (urids).Map (LV2_MIDI__MidiEvent);

        for (const auto& port : ports)
        {
            if (! port.connected || port.isInput || port.kind != Port::Kind::atom)
                continue;

            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (port.atom.data());

            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            {
                if (event->body.type != midiType)
                    continue;

                const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
                events.push_back ({ frame + (long) event->time.frames, std::vector<uint8_t> (bytes, bytes + event->body.size) });
            }
        }

        return events;
    }

    // The main bus (the first audio outputs, as many as there are inputs) carries the input through:
    // the host's signal where the input is connected, silence where it is not.
    void CheckAudio (int numSamples)
    {
        std::vector<const Port*> inputs, outputs;

        for (const auto& port : ports)
            if (port.kind == Port::Kind::audio)
                (port.isInput ? inputs : outputs).push_back (&port);

        for (size_t c = 0; c < inputs.size() && c < outputs.size(); ++c)
        {
            if (! outputs[c]->connected)
                continue;

            for (int s = 0; s < numSamples; ++s)
            {
                const float expected = inputs[c]->connected ? inputs[c]->audio[(size_t) s] : 0.0f;

                if (outputs[c]->audio[(size_t) s] != expected)
                    audioOk = false;
            }
        }
    }

    UridMap urids;
    int32_t maxBlockLength = maxBlock, minBlockLength = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeatureData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<Port> ports;
    LV2_Atom_Forge forge {};
    long frame = 0;
    bool audioOk = true;

    std::string stateText;
    LV2_URID stateKey = 0, stringType = 0;
};

//==============================================================================
// The controller messages of the patch, (frame, value) per controller.
std::map<int, std::vector<std::pair<long, int>>> PatchControllers (const std::vector<MidiEvent>& events)
{
    std::map<int, std::vector<std::pair<long, int>>> controllers;

    for (const auto& e : events)
        if (e.bytes.size() == 3 && e.bytes[0] == patchStatus)
            controllers[e.bytes[1]].emplace_back (e.frame, e.bytes[2]);

    return controllers;
}

void CheckRolling (const std::vector<MidiEvent>& events)
{
    auto controllers = PatchControllers (events);
    const auto& cc20 = controllers[20];
    const auto& cc21 = controllers[21];

    // One message per tick, every tick.
    const int expectedTicks = rollingSamples / messageTick;
    Check (std::abs ((int) cc20.size() - expectedTicks) <= 1,
           "controller 20 sent " + std::to_string (cc20.size()) + " times while rolling, expected about " + std::to_string (expectedTicks));
    Check (cc20 == cc21, "controllers 20 and 21 differ while rolling (both VCAs carry the same saw)");

    int wraps = 0;

    for (size_t k = 1; k < cc20.size(); ++k)
    {
        const long gap = cc20[k].first - cc20[k - 1].first;
        const int step = cc20[k].second - cc20[k - 1].second;
        Check (gap == messageTick, "gap of " + std::to_string (gap) + " samples between ticks at frame " + std::to_string (cc20[k].first));

        // 1/32 of a cycle per tick: 127/32 = 3.97 steps, truncated to 3 or 4; a wrap starts again near 0.
        if (step < 0)
            ++wraps, Check (cc20[k].second <= 4, "wrap of the saw to " + std::to_string (cc20[k].second));
        else
            Check (step == 3 || step == 4, "step of " + std::to_string (step) + " at frame " + std::to_string (cc20[k].first));
    }

    Check (wraps >= 2 && wraps <= 3, "the 1 Hz saw wrapped " + std::to_string (wraps) + " times in 3 s");
}

void CheckStopped (const std::vector<MidiEvent>& events)
{
    auto controllers = PatchControllers (events);

    for (const int cc : { 20, 21 })
    {
        const auto& values = controllers[cc];
        Check (! values.empty() && values.size() <= 2 && values.back().second == stoppedValue,
               "controller " + std::to_string (cc) + " after the stop: expected one last " + std::to_string (stoppedValue));
    }
}

void CheckNotes (const std::vector<MidiEvent>& events, const std::vector<MidiEvent>& sent)
{
    std::vector<MidiEvent> received;

    for (const auto& e : events)
        if (! e.bytes.empty() && (e.bytes[0] & 0xe0) == 0x80)
            received.push_back (e);

    bool same = received.size() == sent.size();

    for (size_t k = 0; same && k < sent.size(); ++k)
        same = received[k].frame == sent[k].frame && received[k].bytes == sent[k].bytes;

    Check (same, "notes sent in (" + std::to_string (sent.size()) + ") come out unchanged (" + std::to_string (received.size()) + " came out)");
}
} // namespace

int main (int argc, char** argv)
{
    const std::map<std::string, Connection> modes { { "optional-unconnected", Connection::requiredOnly },
                                                    { "all-connected", Connection::all },
                                                    { "atom-unconnected", Connection::audioAndControlOnly } };

    if (argc != 5 || modes.count (argv[4]) == 0)
    {
        std::fprintf (stderr, "usage: %s LV2_FOLDER PLUGIN_URI PATCH_XML optional-unconnected|all-connected|atom-unconnected\n", argv[0]);
        return 2;
    }

    std::ifstream patchFile (argv[3]);
    std::stringstream patch;
    patch << patchFile.rdbuf();

    if (! patchFile || patch.str().empty())
    {
        std::fprintf (stderr, "cannot read %s\n", argv[3]);
        return 2;
    }

    const auto connection = modes.at (argv[4]);
    Lv2Host host (argv[1], argv[2], patch.str(), connection);

    if (! host.IsRunning())
        return 1;

    std::printf ("%s, %s: %d audio ports, %d inputs and %d outputs of them connected\n", argv[2], argv[4],
                 host.NumAudioPorts(), host.NumConnectedAudioPorts (true), host.NumConnectedAudioPorts (false));

    // Blocks of the largest size the host announced, and now and then a shorter one.
    std::vector<MidiEvent> rollingOut, stoppedOut, notesIn;
    int blockCount = 0;

    const auto runFor = [&] (int numSamples, bool rolling, std::vector<MidiEvent>& out)
    {
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (numSamples - done, ++blockCount % 7 == 0 ? 129 : maxBlock);
            std::vector<std::array<int, 3>> notes;

            // A note on every beat, off half a beat later.
            for (int s = 0; s < n; ++s)
            {
                const long at = host.Frame() + s;

                if (at % samplesPerBeat == 100)
                    notes.push_back ({ s, 0x90, 60 });
                else if (at % samplesPerBeat == 100 + samplesPerBeat / 2)
                    notes.push_back ({ s, 0x80, 60 });
            }

            for (const auto& note : notes)
                notesIn.push_back ({ host.Frame() + note[0], { (uint8_t) note[1], (uint8_t) note[2], 100 } });

            const auto events = host.Run (n, rolling, notes);
            out.insert (out.end(), events.begin(), events.end());
            done += n;
        }
    };

    runFor (rollingSamples, true, rollingOut);
    const auto notesWhileRolling = notesIn;
    notesIn.clear();
    runFor (stoppedSamples, false, stoppedOut);

    // Without atom ports no MIDI goes in or out: what is checked then is that the plug-in runs at all.
    if (connection != Connection::audioAndControlOnly)
    {
        CheckRolling (rollingOut);
        CheckStopped (stoppedOut);
        CheckNotes (rollingOut, notesWhileRolling);
        CheckNotes (stoppedOut, notesIn);
    }

    Check (host.AudioPassedThrough(), "the main bus carries the input (silence where the input is unconnected)");

    // Between blocks the plug-in's threads sleep: a message thread polling every millisecond wakes
    // about a thousand times a second, one that waits for events hardly at all. The bound is far from
    // both, so that a busy machine cannot flip the answer.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto before = ProcessWakeUps();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto idleWakeUps = ProcessWakeUps() - before;
    Check (idleWakeUps < 200, "the plug-in's threads woke " + std::to_string (idleWakeUps) + " times in an idle second");

    std::printf ("%s, %s: %zu MIDI events out while rolling, %zu after the stop, %lld wake-ups in an idle second; %s\n",
                 argv[2], argv[4], rollingOut.size(), stoppedOut.size(), idleWakeUps, failures == 0 ? "all checks passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
