#pragma once

#include "engine/LifetimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Host of the sibling sequencer plug-in "Caldrin": finds its bundle beside this plug-in's own bundle,
// creates it asynchronously, runs it inside our audio callback on a ten-channel buffer of its own,
// exposes four of its output channels per sample as routing sources, hands out its editor and unloads it.
//
// Threads: Load, LoadWithCallback, OnPluginCreated, UnloadPlugin and editor access run on the message
// thread; Prepare, SetState and GetHostedState on whichever thread the host uses; ProcessHostedPlugin,
// ReadHostedOutputs and the output addresses on the audio thread. Every other call into the instance
// is made on the message thread, as JUCE's hosting requires. What is left for the message thread to do
// later (a creation under way, a state or a preparation from a host thread) does nothing once this object
// is gone, and the destructor, which runs on whichever thread the host deletes the plug-in on, waits for
// such a call that is running. The audio thread never locks or waits:
// it runs the instance only inside a window announced by `processing`, and whoever removes or
// re-prepares the instance first closes the door (`prepared` false) and then waits for that window.
class CaldrinPlugin
{
public:
    using ReadyCallback = std::function<void (CaldrinPlugin&)>;
    // Shows a failure to the user: title and message.
    using WarningPresenter = std::function<void (const juce::String&, const juce::String&)>;

    static constexpr int numOutputs = 4;
    static constexpr int numBufferChannels = 10;

    // wrapperType: this plug-in's juce::AudioProcessor::WrapperType; it decides which format of the
    // sibling is looked for (an LV2 build hosts the LV2 bundle, an Audio Unit build on macOS the
    // Audio Unit bundle "QV_Caldrin.component", every other build the VST3 bundle).
    explicit CaldrinPlugin (int wrapperType);
    ~CaldrinPlugin();

    // Whether the sibling bundle exists; checked once and cached.
    bool IsPluginFileAvailable();

    // Starts the asynchronous creation unless an instance exists or is already being created.
    void Load();
    // As Load, running `ready` once the next instance is ready; dropped when an instance exists already.
    // A failed creation keeps it for the next load, so whatever it captures must guard its own
    // lifetime (an editor, say, through a juce::Component::SafePointer).
    void LoadWithCallback (ReadyCallback ready);
    // Completion of the creation, on the message thread.
    void OnPluginCreated (std::unique_ptr<juce::AudioPluginInstance> created, const juce::String& error);

    // A saved state in memory-block text form: given to the instance, or kept until one has been
    // created. Damaged text is refused. From a host thread it is applied on the message thread. A state
    // saved by the other format's hosting (VST3 or LV2) is not applied and starts no load: the user is
    // told, and without an instance it is kept as KeepState keeps one.
    void SetState (const juce::String& stateText);
    // A saved state of a sequencer this computer lacks (its bundle is missing): never applied, but kept
    // as the state a save writes, so that a project opened and saved here still holds the sequencer's
    // part for the computer that has it. Damaged text is refused. Any thread.
    void KeepState (const juce::String& stateText);
    // The instance's state and whether its editor is open; without an instance, a saved state still
    // waiting for one (a creation under way or failed), else false. On the message thread (or holding
    // its lock) the state is taken from the instance. From a host thread it returns at once when
    // nothing is loaded; otherwise it asks the message thread for a fresh
    // copy, waits at most hostedStateWaitMs, and then gives the freshest copy taken there (a host
    // may save on a worker while its message thread waits for that worker).
    bool GetHostedState (juce::MemoryBlock& state, bool& editorOpen);
    static constexpr int hostedStateWaitMs = 500;
    // Whether a state of this many bytes is more than a saved patch can carry (a restore reads at most
    // limit): a save then leaves it out rather than write a patch that would not be restored, and the
    // user is told, once until a state fits again. Any thread.
    bool IsStateTooLargeToSave (size_t stateBytes, size_t limit);

    // From a host thread the instance itself is re-prepared on the message thread; the audio thread
    // skips it until then.
    void Prepare (double newSampleRate, int newBlockSize);
    // Runs the instance for the block. renderingOffline: whether our host renders this block offline
    // (an export); the instance is told the same before it runs, as a host tells its plug-ins.
    void ProcessHostedPlugin (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                              bool renderingOffline);
    void ReadHostedOutputs (int sample) noexcept;
    // Address of hosted output k (0..3) at the current sample, the routing source; stable for our lifetime.
    // ReadHostedOutputs for samples start .. start + numSamples - 1 at once: destinations[k] (where not
    // null) receives output k at each of them; the outputs are left at the last sample's. Audio thread.
    void ReadHostedRun (int start, int numSamples, float* const* destinations) noexcept;
    const float* GetOutputAddress (int k) const noexcept { return &outputs[k]; }

    // Waits until a running process call of the instance has returned, then deletes it. Message thread.
    // While a creation is under way it also abandons it: the instance is dropped on arrival and the
    // pending callback is not run, unless a load is asked for again before then.
    void UnloadPlugin();

    bool IsLoaded() const noexcept { return loaded.load(); }
    // A creation has started and not completed; message thread only.
    bool IsLoading() const noexcept { return loading; }
    // The instance, or null; message thread only.
    juce::AudioPluginInstance* GetInstance() const noexcept { return instance.get(); }
    juce::AudioProcessorEditor* CreateEditorIfNeeded();

    // Tests have no bundle of their own: they name the folder that holds the sibling bundle.
    void SetSearchFolderForTests (const juce::File& folder);
    void SetWarningPresenter (WarningPresenter presenter);

private:
    // ReadHostedRun after a block the instance processed; apart, so that the run of a block without one
    // returns at once.
    [[gnu::noinline]] void ReadProcessedRun (int start, int numSamples, float* const* destinations) noexcept;
    juce::File SiblingBundle() const;
    juce::PluginDescription DescribeSibling() const;
    void ApplyState (const juce::MemoryBlock& state);
    // Gives a state to the instance there is and refreshes the copy of its state; message thread.
    void RestoreInstanceState (const juce::MemoryBlock& state);
    // Whether this build's hosting of the sequencer can read a saved state of this form (VST3 and LV2
    // each keep their own).
    bool IsStateOfOwnFormat (const juce::MemoryBlock& state) const;
    // Decodes a saved state and keeps it as the one a save writes until an instance takes it.
    bool KeepStateCopy (const juce::String& stateText, juce::MemoryBlock& decoded);
    // Message thread: the instance's state, kept as the copy that host threads fall back on.
    bool TakeHostedState (juce::MemoryBlock& state, bool& editorOpen);
    bool CopyOfHostedState (juce::MemoryBlock& state, bool& editorOpen) const;
    void RefreshHostedStateCopy();
    void ForgetHostedState();
    // The channels the sequencer's buses want of a process buffer, and whether the buffer has them.
    static int ChannelsWanted (const juce::AudioProcessor& sequencer) noexcept;
    static bool FitsBuffer (const juce::AudioProcessor& sequencer) noexcept;
    // Switches off the sequencer's buses that are not read until it fits the buffer, where it allows that.
    static void FitIntoBuffer (juce::AudioPluginInstance& sequencer);
    void PrepareInstance();
    void EnsureBufferCapacity (int numSamples);
    void WaitForProcessCallToEnd() const noexcept;
    // Closes the door to the audio thread, waits for a running process call and hands the instance out.
    std::unique_ptr<juce::AudioPluginInstance> TakeInstanceOut();

    // Audio-thread state: the current sample's outputs and what the last block left in `buffer`.
    float outputs[numOutputs] {};
    bool blockProcessed = false;
    int processedSamples = 0;

    std::atomic<bool> prepared { false };
    std::atomic<bool> processing { false };
    std::atomic<bool> loaded { false };

    // The instance's process buffer: allocated off the audio thread to `bufferCapacity` samples
    // (see EnsureBufferCapacity), filled and read by the audio thread.
    juce::AudioBuffer<float> buffer;
    std::atomic<int> bufferCapacity { 0 };

    // Guards the buffer's allocation, everything below and every change of `instance` against the
    // host thread; never taken by the audio thread, and never held while waiting for another thread
    // other than the audio thread.
    mutable std::mutex controlLock;
    bool fileAvailable = false;
    bool fileChecked = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    juce::File searchFolder;

    // Message thread. The audio thread uses `instance` only while `prepared` holds. The manager is
    // declared before the instance so that the instance, which may use its format, is deleted first;
    // a creation under way shares it, as the format that creates the instance outlives this object then.
    const int wrapperType;
    const juce::String fileName;
    std::shared_ptr<juce::AudioPluginFormatManager> formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock pendingState;
    ReadyCallback pendingCallback;
    WarningPresenter presentWarning;
    bool loading = false;
    // The user has been told that the sequencer's state was too large to save.
    std::atomic<bool> toldStateTooLarge { false };
    // The creation under way was unloaded before it completed.
    bool loadAbandoned = false;

    // The instance's state as last taken on the message thread, for saves from host threads, or the
    // last saved state given to SetState or KeepState until an instance takes it; forgotten when unloading.
    mutable std::mutex stateCopyLock;
    juce::MemoryBlock stateCopy;
    bool stateCopyEditorOpen = false;
    bool haveStateCopy = false;

    // Guards every call left for the message thread.
    LifetimeGuard lifetime;

    JUCE_DECLARE_NON_COPYABLE (CaldrinPlugin)
};
