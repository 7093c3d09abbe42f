#include "engine/CaldrinPlugin.h"

#include "engine/LibraryFileCheck.h"
#include "engine/MemoryBlockText.h"
#include "engine/MessageThreadCall.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
const juce::String sequencerName { "Caldrin" };
const juce::String sequencerMaker { "Quorvane" };

// The instance's buffer is never smaller than this, whatever block size the host announces.
constexpr int minimumBufferSamples = 256;

bool IsLv2 (int wrapperType) { return wrapperType == juce::AudioProcessor::wrapperType_LV2; }

// Audio Units exist only on Apple's systems, where an Audio Unit build hosts the Audio Unit bundle.
bool IsAudioUnit ([[maybe_unused]] int wrapperType)
{
   #if JUCE_MAC
    return wrapperType == juce::AudioProcessor::wrapperType_AudioUnit;
   #else
    return false;
   #endif
}

juce::String SiblingFileName (int wrapperType)
{
    if (IsAudioUnit (wrapperType))
        return "QV_Caldrin.component";

    return IsLv2 (wrapperType) ? "QV_Caldrin.lv2" : "QV_Caldrin.vst3";
}

// The name of the hosting format (juce::AudioPluginFormat::getName) that loads the sibling.
juce::String SiblingFormatName (int wrapperType)
{
    if (IsAudioUnit (wrapperType))
        return "AudioUnit";

    return IsLv2 (wrapperType) ? "LV2" : "VST3";
}

// The file of the binary this code runs in. The framework takes the name the binary was loaded by: for
// a program started by its bare name, found on the search path (from a terminal, or a desktop launcher),
// that is the name alone, which it reads as a file in the current folder, wherever that is. The
// program's file is then the one the system started.
juce::File OwnBinary()
{
   #if JUCE_LINUX || JUCE_BSD
    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&OwnBinary), &info) != 0 && info.dli_fname != nullptr
        && std::strchr (info.dli_fname, '/') == nullptr)
        return juce::File ("/proc/self/exe").getLinkedTarget();
   #endif

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

// The folder that holds this plug-in's own bundle. Inside a loaded plug-in the current executable is
// the plug-in's binary within its bundle (X.vst3/Contents/x86_64-linux/X.so, X.lv2/libX.so); anywhere
// else (the standalone application, a test program) it is the folder of the program itself.
juce::File FolderHoldingOwnBundle()
{
    const auto binary = OwnBinary();
    auto folder = binary.getParentDirectory();

    for (int level = 0; level < 3; ++level, folder = folder.getParentDirectory())
        if (folder.hasFileExtension ("vst3;lv2;component;vst"))
            return folder.getParentDirectory();

    return binary.getParentDirectory();
}

void ShowWarningBox (const juce::String& title, const juce::String& message)
{
    // Without a display (a render server, a headless host) JUCE crashes laying out an alert window:
    // the failure goes to the log instead.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog (title + ": " + message);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

// JUCE's MemoryBlock assignment hands memcpy a null pointer when the source is empty (undefined
// behaviour); a sequencer may well give an empty state.
void CopyState (juce::MemoryBlock& destination, const juce::MemoryBlock& source)
{
    if (source.isEmpty())
        destination.reset();
    else
        destination = source;
}
} // namespace

//==============================================================================
CaldrinPlugin::CaldrinPlugin (int wrapperTypeIn)
    : searchFolder (FolderHoldingOwnBundle()),
      wrapperType (wrapperTypeIn),
      fileName (SiblingFileName (wrapperTypeIn)),
      presentWarning (ShowWarningBox)
{
}

CaldrinPlugin::~CaldrinPlugin()
{
    // A call running on the message thread finishes first; one still on its way (a creation, say)
    // then finds nobody to deliver to.
    lifetime.End();

    // JUCE's hosting deletes an instance on the message thread only (an LV2 instance's pending updates
    // are delivered there, and must not meet its deletion on another thread). A host may delete this
    // plug-in anywhere: the instance then goes to the message thread with the manager whose format
    // made it, declared first so that the instance goes before it.
    struct Leftovers
    {
        std::shared_ptr<juce::AudioPluginFormatManager> manager;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    auto unloaded = TakeInstanceOut();

    if (unloaded == nullptr)
        return;

    auto leftovers = std::make_shared<Leftovers> (Leftovers { formatManager, std::move (unloaded) });
    MessageThreadCall::Post ([leftovers = std::move (leftovers)] {});
}

//==============================================================================
bool CaldrinPlugin::IsPluginFileAvailable()
{
    const std::lock_guard<std::mutex> lock (controlLock);

    if (! fileChecked)
    {
        fileAvailable = SiblingBundle().exists();
        fileChecked = true;
    }

    return fileAvailable;
}

void CaldrinPlugin::SetSearchFolderForTests (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (controlLock);
    searchFolder = folder;
    fileChecked = false;
}

void CaldrinPlugin::SetWarningPresenter (WarningPresenter presenter)
{
    presentWarning = std::move (presenter);
}

juce::File CaldrinPlugin::SiblingBundle() const
{
    return searchFolder.getChildFile (fileName);
}

//==============================================================================
juce::PluginDescription CaldrinPlugin::DescribeSibling() const
{
    const auto bundle = [this]
    {
        const std::lock_guard<std::mutex> lock (controlLock);
        return SiblingBundle();
    }();
    const auto formatName = SiblingFormatName (wrapperType);

    // A VST3 (or an Audio Unit) loads only from a description that a scan of its bundle produced; an
    // LV2 is known by its URI once the folder holding its bundle has been searched.
    for (auto* format : formatManager->getFormats())
    {
        if (format->getName() != formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;

        if (IsLv2 (wrapperType))
        {
            // Handed over as a folder: a search path read from text splits at ';' and trims spaces, so a
            // folder whose name holds either would not be searched.
            juce::FileSearchPath folder;
            folder.add (bundle.getParentDirectory());

            for (const auto& uri : format->searchPathsForPlugins (folder, false, false))
                format->findAllTypesForFile (found, uri);
        }
        else
        {
            format->findAllTypesForFile (found, bundle.getFullPathName());
        }

        for (const auto* description : found)
            if (description->name == sequencerName && description->manufacturerName == sequencerMaker)
                return *description;
    }

    // Nothing usable in the bundle: describe it by hand, so that the creation fails with the
    // framework's own explanation.
    juce::PluginDescription description;
    description.name = sequencerName;
    description.manufacturerName = sequencerMaker;
    description.pluginFormatName = formatName;
    description.fileOrIdentifier = bundle.getFullPathName();
    description.isInstrument = true;
    return description;
}

void CaldrinPlugin::Load()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Asked for again while an unloaded creation is still under way: it is wanted after all.
    if (loading)
        loadAbandoned = false;

    if (IsLoaded() || loading)
        return;

    // A library of the bundle cut short (an interrupted copy or download) would end the whole host the
    // moment it is loaded: refused as a creation that failed, with what to do about it.
    const auto bundle = [this]
    {
        const std::lock_guard<std::mutex> lock (controlLock);
        return SiblingBundle();
    }();

    if (const auto damaged = LibraryFileCheck::CutShortLibrariesIn (bundle); ! damaged.isEmpty())
    {
        if (presentWarning != nullptr)
            presentWarning (TRANS ("Couldn't create filter"),
                            TRANS ("The sequencer's file FILE is damaged: it ends before its own contents do "
                                   "(an interrupted copy or download). Install the sequencer again.")
                                .replace ("FILE", damaged.getFirst().getFullPathName()));
        return;
    }

    loading = true;
    formatManager = std::make_shared<juce::AudioPluginFormatManager>();
    formatManager->addDefaultFormats();

    double rate = 0.0;
    int size = 0;
    {
        const std::lock_guard<std::mutex> lock (controlLock);
        rate = sampleRate;
        size = blockSize;
    }

    formatManager->createPluginInstanceAsync (DescribeSibling(), rate, size, lifetime.Guard (
        [this, manager = formatManager] (std::unique_ptr<juce::AudioPluginInstance> created, const juce::String& error)
        {
            // The manager is held for the format that is creating the instance, which must outlive
            // the creation even when this object does not.
            juce::ignoreUnused (manager);
            OnPluginCreated (std::move (created), error);
        }));
}

void CaldrinPlugin::LoadWithCallback (ReadyCallback ready)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (IsLoaded())
        return;

    pendingCallback = std::move (ready);
    Load();
}

void CaldrinPlugin::OnPluginCreated (std::unique_ptr<juce::AudioPluginInstance> created, const juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    loading = false;

    // Unloaded while it was being created: the instance (deleted here, on the message thread) and any
    // failure are no longer of interest.
    if (std::exchange (loadAbandoned, false))
        return;

    if (created == nullptr)
    {
        if (presentWarning != nullptr)
            presentWarning (TRANS ("Couldn't create filter"), error);

        return;
    }

    // One instance only: a creation that raced another is dropped.
    if (instance != nullptr)
        return;

    created->enableAllBuses();

    // A sequencer of another build or version may want more channels than the buffer has: JUCE's hosting
    // would hand it channels beyond the buffer's (past its end, or none at all). Its buses after the
    // four outputs read here are switched off as a host switches off buses it does not use; one that
    // still does not fit is loaded but not run, and the user is told.
    if (! FitsBuffer (*created))
        FitIntoBuffer (*created);

    if (! FitsBuffer (*created) && presentWarning != nullptr)
        presentWarning (TRANS ("Caldrin"),
                        TRANS ("This version of the sequencer has more audio channels (NUM) than this plug-in can "
                               "give it (MAX). It is loaded, but it does not run and its outputs read 0.")
                            .replace ("NUM", juce::String (ChannelsWanted (*created)))
                            .replace ("MAX", juce::String (numBufferChannels)));

    if (! pendingState.isEmpty())
    {
        created->setStateInformation (pendingState.getData(), (int) pendingState.getSize());
        pendingState.reset();
    }

    {
        const std::lock_guard<std::mutex> lock (controlLock);
        EnsureBufferCapacity (blockSize);
        instance = std::move (created);
        loaded = true;
    }

    PrepareInstance();
    RefreshHostedStateCopy();

    // Taken out first: the callback opens the editor and may call back into this object.
    if (auto ready = std::exchange (pendingCallback, nullptr))
        ready (*this);
}

//==============================================================================
void CaldrinPlugin::SetState (const juce::String& stateText)
{
    juce::MemoryBlock decoded;

    if (! KeepStateCopy (stateText, decoded))
        return;

    // JUCE's hosting takes state calls on the message thread, and a load must start there, once:
    // a state from a host thread is handed over rather than racing the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        ApplyState (decoded);
    else
        juce::MessageManager::callAsync (lifetime.Guard ([this, decoded] { ApplyState (decoded); }));
}

void CaldrinPlugin::KeepState (const juce::String& stateText)
{
    juce::MemoryBlock decoded;
    KeepStateCopy (stateText, decoded);
}

bool CaldrinPlugin::KeepStateCopy (const juce::String& stateText, juce::MemoryBlock& decoded)
{
    // A saved state is untrusted text: a damaged byte count must not decide what gets allocated, and
    // the instance takes its size as an int.
    if (! MemoryBlockText::Decode (stateText, decoded, (size_t) std::numeric_limits<int>::max()))
        return false;

    // Until an instance has taken it (it may still be on its way to the message thread, or the
    // instance still being created), this is the sequencer's state that a save must keep.
    const std::lock_guard<std::mutex> lock (stateCopyLock);
    CopyState (stateCopy, decoded);
    haveStateCopy = true;

    if (! IsLoaded())
        stateCopyEditorOpen = false;

    return true;
}

bool CaldrinPlugin::IsStateOfOwnFormat (const juce::MemoryBlock& state) const
{
    // The Audio Unit's form is not told apart here; an empty state says nothing of its form.
    if (IsAudioUnit (wrapperType) || state.isEmpty())
        return true;

    // JUCE's VST3 hosting keeps the instance's state in the framework's binary XML envelope and reads
    // nothing else; its LV2 hosting keeps Turtle text, which never starts with the envelope's magic.
    const bool inEnvelope = state.getSize() >= 4 && juce::ByteOrder::littleEndianInt (state.getData()) == 0x21324356;
    return inEnvelope != IsLv2 (wrapperType);
}

void CaldrinPlugin::ApplyState (const juce::MemoryBlock& state)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Presets are shared by every format of the plug-in, but the sequencer's part of one saved by the
    // LV2 version cannot be read by the VST3 version's hosting (the Standalone's included), nor the
    // other way round: the hosting ignores it, and the sequencer would come up empty, its pattern
    // gone from the patch at the next save. Nothing is applied: a sequencer that is running keeps what
    // it holds, and one that is not stays unloaded with the stored part kept for the next save.
    if (! IsStateOfOwnFormat (state))
    {
        if (instance != nullptr)
            RefreshHostedStateCopy();

        if (presentWarning != nullptr)
            presentWarning (TRANS ("Caldrin"),
                            TRANS ("The sequencer's part of this patch was saved by the plug-in in another format "
                                   "(VST3 and the standalone application, or LV2), which this one cannot read.")
                                + (instance != nullptr ? TRANS (" The sequencer keeps what it holds.")
                                                       : TRANS (" The sequencer was not loaded, and its part is kept "
                                                                "with the patch when it is saved.")));
        return;
    }

    if (instance != nullptr)
    {
        RestoreInstanceState (state);
        return;
    }

    // A later state replaces one still waiting for the instance.
    CopyState (pendingState, state);
    Load();
}

void CaldrinPlugin::RestoreInstanceState (const juce::MemoryBlock& state)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // An LV2 plug-in's state restore may not run while the plug-in processes, unless the plug-in declares
    // it may, which JUCE's hosting does not tell; the hosting leaves that to whoever runs the plug-in.
    // The audio thread skips the instance meanwhile, as while it is prepared. A VST3 plug-in takes its
    // state on the message thread while it processes.
    if (! IsLv2 (wrapperType))
    {
        instance->setStateInformation (state.getData(), (int) state.getSize());
        RefreshHostedStateCopy();
        return;
    }

    const std::lock_guard<std::mutex> lock (controlLock);
    const bool wasPrepared = prepared.exchange (false);
    WaitForProcessCallToEnd();
    instance->setStateInformation (state.getData(), (int) state.getSize());
    // The copy of what it now holds is taken before it runs again: JUCE's LV2 hosting reads the
    // instance's port values for it, which its processing writes.
    RefreshHostedStateCopy();
    prepared = wasPrepared;
}

bool CaldrinPlugin::GetHostedState (juce::MemoryBlock& state, bool& editorOpen)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        return TakeHostedState (state, editorOpen);

    // Nothing hosted: nothing to wait for; a state still waiting for its instance is the one to save.
    if (! IsLoaded())
        return CopyOfHostedState (state, editorOpen);

    // A request that is not answered in time still refreshes the copy when the message thread gets
    // to it, for the next save.
    MessageThreadCall::RunWithin (lifetime.Guard ([this] { RefreshHostedStateCopy(); }), hostedStateWaitMs);

    return IsLoaded() && CopyOfHostedState (state, editorOpen);
}

bool CaldrinPlugin::IsStateTooLargeToSave (size_t stateBytes, size_t limit)
{
    if (stateBytes <= limit)
    {
        toldStateTooLarge = false;
        return false;
    }

    // Hosts save often (autosaves, undo points): told once.
    if (toldStateTooLarge.exchange (true))
        return true;

    const auto megabytes = [] (size_t bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0), 1); };
    const auto message = TRANS ("The sequencer's state (NUM MB) is larger than a saved patch can carry (MAX MB). "
                                "The patch was saved without it: restored, it brings the sequencer back with "
                                "the sequencer's own defaults.")
                             .replace ("NUM", megabytes (stateBytes))
                             .replace ("MAX", megabytes (limit));

    juce::MessageManager::callAsync (lifetime.Guard ([this, message]
                                                     {
                                                         if (presentWarning != nullptr)
                                                             presentWarning (TRANS ("Caldrin"), message);
                                                     }));
    return true;
}

bool CaldrinPlugin::TakeHostedState (juce::MemoryBlock& state, bool& editorOpen)
{
    // Without an instance the copy holds only a state that waits for one (unloading forgets it).
    if (instance == nullptr)
        return CopyOfHostedState (state, editorOpen);

    instance->getStateInformation (state);
    editorOpen = instance->getActiveEditor() != nullptr;

    const std::lock_guard<std::mutex> lock (stateCopyLock);
    CopyState (stateCopy, state);
    stateCopyEditorOpen = editorOpen;
    haveStateCopy = true;
    return true;
}

bool CaldrinPlugin::CopyOfHostedState (juce::MemoryBlock& state, bool& editorOpen) const
{
    const std::lock_guard<std::mutex> lock (stateCopyLock);

    if (! haveStateCopy)
        return false;

    CopyState (state, stateCopy);
    editorOpen = stateCopyEditorOpen;
    return true;
}

void CaldrinPlugin::RefreshHostedStateCopy()
{
    juce::MemoryBlock taken;
    bool editorOpen = false;
    TakeHostedState (taken, editorOpen);
}

void CaldrinPlugin::ForgetHostedState()
{
    const std::lock_guard<std::mutex> lock (stateCopyLock);
    stateCopy.reset();
    haveStateCopy = false;
}

//==============================================================================
void CaldrinPlugin::EnsureBufferCapacity (int numSamples)
{
    // Allocated off the audio thread only; the audio thread then just fits it to each block within
    // this capacity, which never reallocates. It grows only in the first Prepare or OnPluginCreated
    // (before any audio) or in a later Prepare, which hosts never run concurrently with processing.
    // Only the capacity is consulted here, as the buffer's own fields change with each block.
    const int wanted = juce::jmax (numSamples, minimumBufferSamples);

    if (bufferCapacity.load() >= wanted)
        return;

    buffer.setSize (numBufferChannels, wanted);
    bufferCapacity = wanted;
}

void CaldrinPlugin::Prepare (double newSampleRate, int newBlockSize)
{
    {
        const std::lock_guard<std::mutex> lock (controlLock);
        sampleRate = newSampleRate;
        blockSize = newBlockSize;

        // The audio thread skips the instance until it has been prepared for the new settings.
        prepared = false;
        WaitForProcessCallToEnd();
        EnsureBufferCapacity (newBlockSize);
    }

    // JUCE's hosting prepares an instance on the message thread only (it takes the message manager's
    // lock), so a host thread must not wait for it here while holding anything.
    if (juce::MessageManager::existsAndIsCurrentThread())
        PrepareInstance();
    else
        juce::MessageManager::callAsync (lifetime.Guard ([this] { PrepareInstance(); }));
}

void CaldrinPlugin::PrepareInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const std::lock_guard<std::mutex> lock (controlLock);

    if (instance == nullptr || sampleRate <= 0.0)
        return;

    prepared = false;
    WaitForProcessCallToEnd();
    // The instance gets every block that fits the buffer, also one longer than the host announced
    // (JUCE lets a host do that): it is told the longest, or it would run past buffers of its own
    // that it sized for a shorter one.
    instance->prepareToPlay (sampleRate, bufferCapacity.load());
    prepared = true;
}

void CaldrinPlugin::ProcessHostedPlugin (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                                         bool renderingOffline)
{
    blockProcessed = false;

    if (! prepared.load())
        return;

    // Announce the process call, then look again: an unload that closed the door in between either
    // sees this announcement and waits, or is seen here (both are sequentially consistent).
    processing = true;

    const int numSamples = block.getNumSamples();

    // A block longer than the host announced would need an allocation here: it is skipped instead, as
    // is every block of a sequencer that wants more channels than the buffer has (its layout may also
    // change once it runs).
    if (prepared.load() && numSamples <= bufferCapacity.load (std::memory_order_relaxed) && FitsBuffer (*instance))
    {
        buffer.setSize (numBufferChannels, numSamples, false, false, true);
        buffer.clear();
        instance->setPlayHead (playHead);

        // JUCE's hosting passes the flag on with each block (a VST3 plug-in's processing mode, an LV2
        // plug-in's freewheeling port). Only the flag itself is set: the LV2 instance's own override
        // wants the message thread.
        if (instance->isNonRealtime() != renderingOffline)
            instance->juce::AudioProcessor::setNonRealtime (renderingOffline);

        instance->processBlock (buffer, midi);
        processedSamples = numSamples;
        blockProcessed = true;
    }

    processing = false;
}

void CaldrinPlugin::ReadHostedOutputs (int sample) noexcept
{
    if (blockProcessed && sample >= 0 && sample < processedSamples)
    {
        for (int k = 0; k < numOutputs; ++k)
            outputs[k] = buffer.getSample (2 + 2 * k, sample);
    }
    else
    {
        std::fill (std::begin (outputs), std::end (outputs), 0.0f);
    }
}

void CaldrinPlugin::ReadHostedRun (int start, int numSamples, float* const* destinations) noexcept
{
    // Nothing ran this block (no plug-in loaded, or none ready): every output reads 0.
    if (! blockProcessed)
    {
        for (int k = 0; k < numOutputs; ++k)
            if (float* const out = destinations[k])
                std::fill_n (out, numSamples, 0.0f);

        std::fill (std::begin (outputs), std::end (outputs), 0.0f);
        return;
    }

    ReadProcessedRun (start, numSamples, destinations);
}

void CaldrinPlugin::ReadProcessedRun (int start, int numSamples, float* const* destinations) noexcept
{
    const int count = processedSamples;

    for (int k = 0; k < numOutputs; ++k)
    {
        const auto valueAt = [&] (int sample)
        {
            return sample >= 0 && sample < count ? buffer.getSample (2 + 2 * k, sample) : 0.0f;
        };

        if (float* const out = destinations[k])
            for (int i = 0; i < numSamples; ++i)
                out[i] = valueAt (start + i);

        outputs[k] = valueAt (start + numSamples - 1);
    }
}

int CaldrinPlugin::ChannelsWanted (const juce::AudioProcessor& sequencer) noexcept
{
    return juce::jmax (sequencer.getTotalNumInputChannels(), sequencer.getTotalNumOutputChannels());
}

bool CaldrinPlugin::FitsBuffer (const juce::AudioProcessor& sequencer) noexcept
{
    return ChannelsWanted (sequencer) <= numBufferChannels;
}

void CaldrinPlugin::FitIntoBuffer (juce::AudioPluginInstance& sequencer)
{
    // First the output buses after the main one and the four read, then its inputs as well (nothing
    // is ever fed into them).
    auto layout = sequencer.getBusesLayout();

    for (int bus = 1 + numOutputs; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

    if (sequencer.setBusesLayout (layout) && FitsBuffer (sequencer))
        return;

    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();

    sequencer.setBusesLayout (layout);
}

void CaldrinPlugin::WaitForProcessCallToEnd() const noexcept
{
    while (processing.load())
        std::this_thread::yield();
}

void CaldrinPlugin::UnloadPlugin()
{
    // An unload while the instance is still being created wins over the load: the instance is
    // dropped when it arrives, and nothing is shown for it.
    if (loading)
    {
        loadAbandoned = true;
        pendingCallback = nullptr;
    }

    TakeInstanceOut();
}

std::unique_ptr<juce::AudioPluginInstance> CaldrinPlugin::TakeInstanceOut()
{
    std::unique_ptr<juce::AudioPluginInstance> unloaded;
    {
        const std::lock_guard<std::mutex> lock (controlLock);

        prepared = false;
        WaitForProcessCallToEnd();
        unloaded = std::move (instance);
        loaded = false;
    }

    ForgetHostedState();
    return unloaded;
}

juce::AudioProcessorEditor* CaldrinPlugin::CreateEditorIfNeeded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return instance != nullptr ? instance->createEditorIfNeeded() : nullptr;
}
