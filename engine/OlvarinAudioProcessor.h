#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>

#include "engine/GenericParameter.h"
#include "engine/HostMidiRoom.h"
#include "engine/HostTransport.h"
#include "engine/OrderedMidiBuffer.h"
#include "engine/SequencerPlayHead.h"

class LfoModule;
class EnvelopeGenerator;
class DelaySlopeModule;
class VcaModule;
class XFadeModule;
class ModuleTable;
class ModuleRuns;
class MidiOutManager;
class MidiInModule;
class ScopeBuffer;
class CaldrinPlugin;
class ModuleParameters;
namespace CoreAudio { class BezierCurveWavetable; }

// Audio CV output allowed, shared by every instance in the host process; read from the settings file
// whenever an instance is created and switched by the audio CV settings page.
extern std::atomic<bool> audioCvOutputEnabled;
// Set by the settings page while the switch holds a choice that the settings file could not take (a
// full disk, a folder that cannot be made): instances created meanwhile keep the switch as it is, rather
// than undo the user's choice with the file's older one. Cleared when a choice is stored.
extern std::atomic<bool> audioCvChoiceUnstored;

// The plug-in's processor: owns the whole patch and answers the host.
//
// Threads: the constructor and destructor run on the thread the host creates and deletes the plug-in
// on. processBlock, processBlockBypassed and TellHostMidiRoom run on the host's audio thread.
// prepareToPlay and releaseResources run on a thread of the host's choosing, never during a block;
// getStateInformation and setStateInformation on a thread of its choosing, also while blocks run.
// createEditor runs on the message thread; the other answers to the host (name, MIDI, programs,
// layouts) on any thread. OnParameterChanged runs on whichever thread set the parameter: host
// automation (its own threads or the audio thread), the interface (message thread), a state restore.
class OlvarinAudioProcessor : public juce::AudioProcessor
{
public:
    // The three builds differ only in name, kind and buses.
    enum class Build { Instrument = 0, Effect = 1, MidiEffect = 2 };

    static constexpr int numParamSlots = 156;
    static constexpr int numRoutes = 22;
    static constexpr int numUserWaveforms = 10;
    // The name of the single program in the VST3 builds; elsewhere it has none.
    static constexpr const char* vst3ProgramName = "Default";

    // Parameter block entries (see paramSlots) and the offset of each parameter inside its module.
    enum SlotBase { lfo1Slots = 0, lfo2Slots = 10, lfo3Slots = 20, eg1Slots = 30, eg2Slots = 37, eg3Slots = 44,
                    eg4Slots = 51, slope1Slots = 58, slope2Slots = 63, vca1Slots = 68, vca2Slots = 75,
                    vca3Slots = 82, vca4Slots = 89, xfadeSlots = 96, routeSlots = 100,
                    waveformSelectedSlot = 124, waveformSnapSlots = 125, viewSlots = 135 };
    enum LfoParam { lfoRate, lfoWaveform, lfoMode, lfoFmAmount, lfoStartAngle, lfoRetriggMode, lfoRetriggRate,
                    lfoRatioNum, lfoRatioDenum, numLfoParams };
    enum EnvelopeParam { egAttack, egDecay, egSustain, egRelease, egCurve, egSynced, numEnvelopeParams };
    enum SlopeParam { slopeTime, slopeCurveDirection, slopeCurveMode, slopeSyncMode, numSlopeParams };
    enum VcaParam { vcaInitalGain, vcaCtrlAmount, vcaSrcAmount1, vcaSrcAmount2, vcaGainOutMode, vcaOutputOn,
                    numVcaParams };
    enum XFadeParam { xfadeCtrlAmount, xfadeSrcMix, xfadeOutGain, numXFadeParams };

    explicit OlvarinAudioProcessor (Build build = Build::Instrument);
    ~OlvarinAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass: the patch stands still and the MIDI passes through; a key going up meanwhile
    // still releases the held note. Audio thread.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    // True in the MIDI effect build: JUCE's Standalone app opens a sound card for a plug-in without
    // channels only when it says so, and without one it never runs a block.
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    //==========================================================================
    // The change callback of every parameter: routes the change to the module that owns its meaning.
    void OnParameterChanged (juce::AudioProcessorParameter*);

    // The interface is built above the engine, so the code that creates a processor together with its
    // interface (the plug-in's entry point) hands the editor's constructor in; without one, hosts get
    // JUCE's generic editor. Message thread, before the host first asks for an editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (OlvarinAudioProcessor&);
    void SetEditorFactory (EditorFactory factory) noexcept { editorFactory = factory; }

    // The reference walk: every module stepped sample by sample, as the processor does for routes that
    // form a loop; otherwise it runs the modules over stretches with exactly the same outputs. Tests
    // compare the two. Any thread; taken at the next block.
    void WalkSampleBySample (bool always) noexcept { walkSampleBySample.store (always, std::memory_order_relaxed); }

    // LV2: the bytes the host's output sequence has left for the MIDI of the block about to run (JUCE's
    // LV2 wrapper, as mended for these builds, says so on the audio thread just before processBlock).
    // Holds for that one block; hosts and formats that say nothing keep the room they have by default.
    void TellHostMidiRoom (size_t lv2SequenceBytes) noexcept
    {
        lv2RoomTold = true;
        lv2RoomBytes = lv2SequenceBytes;
    }

    Build GetBuild() const noexcept { return build; }
    GenericParameter* GetParameter (int slot) const noexcept { return paramSlots[(size_t) slot]; }
    // The host parameter with this name, or null.
    GenericParameter* FindParameter (const juce::String& name) const;

    double GetSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double GetLastBpm() const noexcept { return lastBpm.load (std::memory_order_relaxed); }
    double GetLastTimeSigDenominator() const noexcept { return lastTimeSigDenominator.load (std::memory_order_relaxed); }

    //==========================================================================
    // Modules and owned objects, in the order of the parameter block. Declaration order is also the
    // reverse order of destruction: the hosted sequencer goes first, the first LFO last.
    std::unique_ptr<LfoModule> lfo1;
    // Entry k of the parameter block: the parameter with that number, or null where the block holds a
    // module or another owned object (reached through the members below).
    std::array<GenericParameter*, numParamSlots> paramSlots {};
    std::unique_ptr<LfoModule> lfo2, lfo3;
    std::unique_ptr<EnvelopeGenerator> eg1, eg2, eg3, eg4;
    std::unique_ptr<DelaySlopeModule> delaySlope1, delaySlope2;
    std::unique_ptr<VcaModule> vca1, vca2, vca3, vca4;
    std::unique_ptr<XFadeModule> xfade;
    std::unique_ptr<ModuleTable> moduleTable;
    std::array<std::unique_ptr<GenericParameter>, numRoutes> routeParams;
    std::unique_ptr<MidiOutManager> midiOutManager;
    std::unique_ptr<MidiInModule> midiIn;
    std::array<std::unique_ptr<CoreAudio::BezierCurveWavetable>, numUserWaveforms> customWaveforms;
    std::array<std::unique_ptr<ScopeBuffer>, 4> scopeBuffers;
    std::unique_ptr<CaldrinPlugin> caldrinHost;

    // Set when a state has been loaded or the main panel is built: the interface then copies every value.
    std::atomic<bool> fullRefreshPending { false };

    // Convenience views of the modules above, for loops.
    std::array<LfoModule*, 3> lfos {};
    std::array<EnvelopeGenerator*, 4> envelopes {};
    std::array<DelaySlopeModule*, 2> delaySlopes {};
    std::array<VcaModule*, 4> vcas {};

private:
    static BusesProperties BusesFor (Build);
    void InitModules();
    void CheckTempo (double bpm, double denominator);
    // The channels of the four VCA buses (1..4) within the block's buffer that the audio CV writes, each
    // bus's past the one before; a count of 0 where a bus is missing or lies beyond the buffer, or its
    // target is off.
    struct CvChannels
    {
        int first[4] {};
        int count[4] {};

        bool AnyWritten() const noexcept { return count[0] + count[1] + count[2] + count[3] > 0; }
    };
    // audioCvMode: the block's output mode is audio CV; cvChannels: where it writes (none when it may not).
    void ProcessSamples (juce::AudioBuffer<float>&, juce::MidiBuffer&, double ppq, double ppqPerSample,
                         double bpm, double denominator, bool isPlaying, bool audioCvMode, const CvChannels& cvChannels);
    // Only while audio CV output is allowed and selected, once per block: the channels the audio CV writes.
    CvChannels FindCvChannels (const juce::AudioBuffer<float>&) const;
    // Writes the VCA values of samples start .. start + length - 1 (vcaValues[k][i] for VCA k at sample
    // start + i) into the channels as -1..1; every sample of the block is written once. vcaValues never
    // point into the buffer.
    void WriteAudioCv (juce::AudioBuffer<float>&, int start, int length, const float* const* vcaValues,
                       const CvChannels&);
    // Silences the output channels that carry no input, but for those the audio CV writes.
    void ClearCvBuses (juce::AudioBuffer<float>&, const CvChannels& written);
    // What the host can take of this block's MIDI out, as told for it or as the format's wrapper allows.
    HostMidiRoom TakeHostMidiRoom() noexcept;
    // One incoming event at sample position: passed on to the outgoing buffer there and handled.
    void TakeEvent (const juce::MidiMessageMetadata&, int position);

    const Build build;
    std::unique_ptr<ModuleParameters> moduleParameters;
    std::unique_ptr<ModuleRuns> moduleRuns;
    std::atomic<bool> walkSampleBySample { false };
    EditorFactory editorFactory = nullptr;
    std::atomic<double> lastBpm { 0.0 };
    std::atomic<double> lastTimeSigDenominator { 0.0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 256 };

    // The host's transport, carried on through blocks in which the play head reports nothing.
    HostTransport hostTransport;
    // That transport as the hosted sequencer is told it (audio thread).
    SequencerPlayHead sequencerPlayHead;

    // The VCA values of up to cvChunkSize samples on their way to the audio CV channels (audio thread).
    static constexpr int cvChunkSize = 256;
    std::array<std::array<float, (size_t) cvChunkSize>, 4> cvChunk {};

    // The VCA values of one stretch of the walk module by module, non-finite values made 0 (audio thread).
    static constexpr int maxStretch = 128;
    std::array<std::array<float, (size_t) maxStretch>, 4> finiteVcaValues {};

    // The room told for the next block (audio thread).
    bool lv2RoomTold = false;
    size_t lv2RoomBytes = 0;

    // Outgoing MIDI of one block; its storage is reserved in prepareToPlay so that the block never allocates.
    OrderedMidiBuffer outgoingMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OlvarinAudioProcessor)
};

// Handles one incoming MIDI event at its sample: notes trigger the envelopes, the delay slopes and
// the LFOs' note retrigger; a host's panic (All Notes Off, All Sound Off) releases the held note as its
// note-off does; the chosen controllers update their values. Audio thread.
void HandleMidiInput (OlvarinAudioProcessor& processor, const juce::MidiMessage& message);
