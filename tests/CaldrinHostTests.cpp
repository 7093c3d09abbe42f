// The host of the sibling sequencer: finding its bundle, asynchronous creation, processing and the
// four outputs, state, editor, unloading under a running audio thread, and the whole chain from a
// built plug-in bundle, loaded as a host loads it, down to the MIDI it sends.
//
// The sequencer used here is the stand-in built from tests/fixtures/caldrin: its outputs 1..4 hold the
// values of its parameters "Out1".."Out4".

#include "BuiltPluginLoader.h"
#include "HeapInUse.h"
#include "RealtimeGuard.h"
#include "MessageLoop.h"
#include "StateTestPatch.h"
#include "TempHome.h"
#include "TestDisplay.h"
#include "TestHost.h"
#include "tests/HostParameters.h"

#include "engine/CaldrinPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using testloop::DrainMessages;
using testloop::PumpUntil;

const juce::File pluginDir { OLVARIN_PLUGIN_DIR };
const juce::File vst3Dir = pluginDir.getChildFile ("VST3");
const juce::File lv2Dir = pluginDir.getChildFile ("LV2");

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Warning
{
    int count = 0;
    juce::String title, message;
};

// Blocks played on an audio thread of its own until Stop (or the end of the scope), each one call of the
// function given, with a millisecond's rest after each where asked (as a host's period leaves one). The
// test's thread meanwhile runs its messages and waits for blocks with WaitForBlocks.
class AudioThread
{
public:
    AudioThread (std::function<void()> playBlockIn, bool restAfterEachBlock)
        : playBlock (std::move (playBlockIn)), rest (restAfterEachBlock),
          thread ([this]
                  {
                      while (! stop.load())
                      {
                          playBlock();
                          ++blocks;

                          if (rest)
                              std::this_thread::sleep_for (1ms);
                      }
                  })
    {
    }

    ~AudioThread() { Stop(); }

    void Stop()
    {
        stop = true;

        if (thread.joinable())
            thread.join();
    }

    // Runs messages until more than n further blocks have played; false when they did not in time.
    bool WaitForBlocks (int n, int limitMs = 30000)
    {
        const int before = blocks.load();
        return PumpUntil ([&] { return blocks.load() > before + n; }, limitMs);
    }

private:
    const std::function<void()> playBlock;
    const bool rest;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

// A host object pointed at the built stand-in, prepared, with failures collected instead of shown.
struct StandInHost
{
    explicit StandInHost (int wrapperType = juce::AudioProcessor::wrapperType_VST3,
                          const juce::File& folder = vst3Dir)
        : host (wrapperType)
    {
        host.SetSearchFolderForTests (folder);
        host.SetWarningPresenter ([this] (const juce::String& title, const juce::String& message)
                                  {
                                      ++warning.count;
                                      warning.title = title;
                                      warning.message = message;
                                  });
        host.Prepare (sampleRate, blockSize);
    }

    bool LoadAndWait()
    {
        host.Load();
        return PumpUntil ([this] { return host.IsLoaded() || warning.count > 0; }) && host.IsLoaded();
    }

    void SetOutput (int k, float value)
    {
        auto* parameter = testhost::FindHostParameter (*host.GetInstance(), "Out" + juce::String (k + 1));
        ASSERT_NE (parameter, nullptr);
        parameter->setValue (value);
    }

    // One block through the hosted instance; returns output k at sample 0 and at the block's last sample.
    std::pair<float, float> ProcessAndRead (int k, int numSamples = 256, bool renderingOffline = false)
    {
        block.setSize (2, numSamples, false, false, true);
        midi.clear();
        host.ProcessHostedPlugin (block, midi, nullptr, renderingOffline);
        host.ReadHostedOutputs (0);
        const float first = *host.GetOutputAddress (k);
        host.ReadHostedOutputs (numSamples - 1);
        return { first, *host.GetOutputAddress (k) };
    }

    juce::String SavedStateText()
    {
        juce::MemoryBlock state;
        bool editorOpen = true;
        EXPECT_TRUE (host.GetHostedState (state, editorOpen));
        EXPECT_FALSE (editorOpen);
        return state.toBase64Encoding();
    }

    CaldrinPlugin host;
    Warning warning;
    juce::AudioBuffer<float> block { 2, 256 };
    juce::MidiBuffer midi;
};

// The stand-in's own state with output 1 at the given value, as a loaded instance of the given
// format saves it.
juce::String StandInStateText (float output1, int wrapperType = juce::AudioProcessor::wrapperType_VST3)
{
    StandInHost standIn (wrapperType, wrapperType == juce::AudioProcessor::wrapperType_LV2 ? lv2Dir : vst3Dir);

    if (! standIn.LoadAndWait())
        return {};

    standIn.SetOutput (0, output1);
    standIn.ProcessAndRead (0);
    return standIn.SavedStateText();
}

// A patch whose only output is VCA 1 as controller 1 to the host, fed by the sequencer's first output
// (route 7 = source 25) at unit amount and zero base level, with the sequencer's state attached.
juce::MemoryBlock PatchFedBySequencer (const juce::String& sequencerState)
{
    juce::XmlElement root ("QV_OV7391_PluginPreset");
    root.setAttribute ("Version", "1.0");

    auto* output = root.createNewChildElement ("MidiOutput");
    output->setAttribute ("DeviceName", "MIDI2HOST");
    output->setAttribute ("Channel", 1);
    output->setAttribute ("Outmode", 0);
    output->setAttribute ("MsgRate", 32);

    for (int target = 0; target < 4; ++target)
    {
        auto* t = output->createNewChildElement ("MidiTarget" + juce::String (target));
        t->setAttribute ("CCMSB", target == 0 ? 1 : 2);
        t->setAttribute ("CCLSB", -1);
        t->setAttribute ("Active", target == 0 ? 1.0 : 0.0);
        t->setAttribute ("RangeMinVal", 0);
        t->setAttribute ("RangeMaxVal", 127);
    }

    auto* parameters = root.createNewChildElement ("Parameter");
    parameters->setAttribute ("VCA1:InitalGain", 0.0);
    parameters->setAttribute ("VCA1:SRCAmount1", 1.0);
    parameters->setAttribute ("VCA1:OutputOn", 1.0);

    root.createNewChildElement ("Routing")->setAttribute ("ROUTE7", 25);

    auto* caldrin = root.createNewChildElement ("Caldrin");
    caldrin->setAttribute ("CALDRA_EditorOpen", 0);
    caldrin->setAttribute ("CALDRA_State", sequencerState);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

// Value of the last message for controller 1 in the buffer, or -1.
int LastController1Value (const juce::MidiBuffer& midi)
{
    int value = -1;

    for (const auto& m : testhost::Messages (midi))
        if (m.isController() && m.getControllerNumber() == 1)
            value = m.getControllerValue();

    return value;
}

// Sequencer output 1 at 0.5 through VCA 1 at unit amount: 0.5 x 127 truncated.
constexpr float sequencerOutput = 0.5f;
constexpr int expectedController = 63;
} // namespace

//==============================================================================
TEST (CaldrinHost, LooksForTheBundleOfItsOwnFormatAndCachesTheAnswer)
{
    struct Case { int wrapperType; juce::File folder; bool available; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, vst3Dir, true },
        { juce::AudioProcessor::wrapperType_LV2, lv2Dir, true },
        { juce::AudioProcessor::wrapperType_Undefined, vst3Dir, true },
        { juce::AudioProcessor::wrapperType_VST3, lv2Dir, false },
        { juce::AudioProcessor::wrapperType_LV2, vst3Dir, false },
    };

    for (const auto& c : cases)
    {
        CaldrinPlugin host (c.wrapperType);
        host.SetSearchFolderForTests (c.folder);
        EXPECT_EQ (host.IsPluginFileAvailable(), c.available) << c.wrapperType << " in " << c.folder.getFullPathName();
    }

    // Without a bundle of its own (this test program), nothing is found beside it.
    EXPECT_FALSE (CaldrinPlugin (juce::AudioProcessor::wrapperType_VST3).IsPluginFileAvailable());

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().getChildFile ("QV_Caldrin.vst3").createDirectory());
    CaldrinPlugin host (juce::AudioProcessor::wrapperType_VST3);
    host.SetSearchFolderForTests (folder.getFile());
    EXPECT_TRUE (host.IsPluginFileAvailable());
    ASSERT_TRUE (folder.getFile().deleteRecursively());
    EXPECT_TRUE (host.IsPluginFileAvailable()) << "the answer holds for the life of the host object";
}

class CaldrinHostFormats : public ::testing::TestWithParam<int> {};

TEST_P (CaldrinHostFormats, LoadsProcessesAndReadsChannelsTwoFourSixEight)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    StandInHost standIn (GetParam(), lv2 ? lv2Dir : vst3Dir);

    EXPECT_FALSE (standIn.host.IsLoaded());
    EXPECT_EQ (standIn.ProcessAndRead (0), std::make_pair (0.0f, 0.0f)) << "nothing loaded reads 0";

    int readyCalls = 0;
    standIn.host.LoadWithCallback ([&] (CaldrinPlugin& loaded) { EXPECT_EQ (&loaded, &standIn.host); ++readyCalls; });
    ASSERT_TRUE (PumpUntil ([&] { return standIn.host.IsLoaded() || standIn.warning.count > 0; }))
        << standIn.warning.message;
    ASSERT_TRUE (standIn.host.IsLoaded()) << standIn.warning.message;
    EXPECT_EQ (readyCalls, 1);
    EXPECT_EQ (standIn.host.GetInstance()->getName(), "Caldrin");

    const float values[] = { 0.125f, 0.25f, 0.5f, 0.75f };

    for (int k = 0; k < 4; ++k)
        standIn.SetOutput (k, values[k]);

    standIn.ProcessAndRead (0); // parameter changes reach the instance with a block

    for (int k = 0; k < 4; ++k)
    {
        const auto [first, last] = standIn.ProcessAndRead (k);
        EXPECT_FLOAT_EQ (first, values[k]) << "output " << k + 1;
        EXPECT_FLOAT_EQ (last, values[k]) << "output " << k + 1;
    }

    standIn.host.ReadHostedOutputs (256);
    EXPECT_EQ (*standIn.host.GetOutputAddress (0), 0.0f) << "a sample past the block reads 0";

    standIn.host.LoadWithCallback ([&] (CaldrinPlugin&) { ++readyCalls; });
    DrainMessages();
    EXPECT_EQ (readyCalls, 1) << "a load with an instance present drops its callback";

    standIn.host.UnloadPlugin();
    EXPECT_FALSE (standIn.host.IsLoaded());
    EXPECT_EQ (standIn.host.GetInstance(), nullptr);
    EXPECT_EQ (standIn.ProcessAndRead (3), std::make_pair (0.0f, 0.0f));
}

// Presets are shared by every format of the plug-in, but each format's hosting keeps the sequencer's
// state in a form of its own (VST3: the framework's binary envelope; LV2: Turtle) and ignores the
// other's. A preset saved by the other format brought the sequencer up empty, and the next save lost
// its pattern; now nothing is applied, the user is told, and an unloaded sequencer's part is kept.
TEST_P (CaldrinHostFormats, AStateSavedByTheOtherFormatIsKeptAndTheUserIsTold)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    const auto ownFolder = lv2 ? lv2Dir : vst3Dir;
    const auto foreign = StandInStateText (0.75f, lv2 ? juce::AudioProcessor::wrapperType_VST3
                                                      : juce::AudioProcessor::wrapperType_LV2);
    ASSERT_TRUE (foreign.isNotEmpty());

    // Not loaded: nothing starts, and a save, from a host thread too, writes the stored part back.
    {
        StandInHost fresh (GetParam(), ownFolder);
        fresh.host.SetState (foreign);
        PumpUntil ([&] { return fresh.host.IsLoaded() || fresh.warning.count > 0; }, 5000);
        DrainMessages();

        EXPECT_FALSE (fresh.host.IsLoaded());
        EXPECT_EQ (fresh.warning.count, 1);
        EXPECT_EQ (fresh.SavedStateText(), foreign);

        auto saved = std::async (std::launch::async, [&]
                                 {
                                     juce::MemoryBlock state;
                                     bool editorOpen = true;
                                     return fresh.host.GetHostedState (state, editorOpen) ? state.toBase64Encoding() : juce::String();
                                 });
        ASSERT_TRUE (PumpUntil ([&] { return saved.wait_for (0s) == std::future_status::ready; }));
        EXPECT_EQ (saved.get(), foreign);
    }

    // Loaded: the sequencer keeps what it holds, and a save writes that.
    StandInHost loaded (GetParam(), ownFolder);
    ASSERT_TRUE (loaded.LoadAndWait()) << loaded.warning.message;
    loaded.SetOutput (0, 0.25f);
    loaded.ProcessAndRead (0);
    const auto own = loaded.SavedStateText();

    loaded.host.SetState (foreign);
    DrainMessages();
    loaded.ProcessAndRead (0);
    EXPECT_FLOAT_EQ (loaded.ProcessAndRead (0).first, 0.25f);
    EXPECT_EQ (loaded.warning.count, 1);
    EXPECT_EQ (loaded.SavedStateText(), own);

    // A state of its own format still loads as before.
    loaded.host.SetState (StandInStateText (0.5f, GetParam()));
    DrainMessages();
    loaded.ProcessAndRead (0);
    EXPECT_FLOAT_EQ (loaded.ProcessAndRead (0).first, 0.5f);
    EXPECT_EQ (loaded.warning.count, 1);
}

// A host may hand a block longer than the size it announced (JUCE allows it). The sequencer must then
// have been told of such a length, or it runs past its own buffers (the stand-in marks that with -1).
TEST_P (CaldrinHostFormats, BlocksLongerThanAnnouncedStayWithinWhatTheSequencerWasPreparedFor)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    StandInHost standIn (GetParam(), lv2 ? lv2Dir : vst3Dir);
    ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;
    standIn.SetOutput (1, 0.5f);
    standIn.ProcessAndRead (1);

    // Announced small after a larger size: then blocks of the announced size, longer, and as long as before.
    standIn.host.Prepare (sampleRate, 64);
    ASSERT_TRUE (PumpUntil ([&] { return standIn.ProcessAndRead (1, 64).first == 0.5f; }));

    for (const int length : { 64, 65, 200, 256, blockSize })
        EXPECT_EQ (standIn.ProcessAndRead (1, length), std::make_pair (0.5f, 0.5f)) << length << " samples";

    EXPECT_EQ (standIn.ProcessAndRead (1, blockSize + 1), std::make_pair (0.0f, 0.0f))
        << "longer than any size announced: skipped";
}

// A host exporting a song tells its plug-ins that it renders offline, and tells them again when it
// plays in real time: the sequencer, which runs inside our blocks, is told the same with each block, and
// works on as before.
TEST_P (CaldrinHostFormats, TheSequencerIsToldWhenTheHostRendersOffline)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    StandInHost standIn (GetParam(), lv2 ? lv2Dir : vst3Dir);
    ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;
    standIn.SetOutput (2, 0.25f);
    standIn.ProcessAndRead (2);

    for (const bool offline : { false, true, true, false, true, false })
    {
        EXPECT_EQ (standIn.ProcessAndRead (2, 256, offline), std::make_pair (0.25f, 0.25f)) << offline;
        EXPECT_EQ (standIn.host.GetInstance()->isNonRealtime(), offline);
    }
}

// A host deletes a plug-in on a thread of its own choosing, while the plug-in's message thread may be
// completing the sequencer's creation: the deletion waits for that call, which finds everything in place.
TEST_P (CaldrinHostFormats, DeletedOnAHostThreadWhileTheMessageThreadCompletesALoadWaitsForIt)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    auto standIn = std::make_unique<StandInHost> (GetParam(), lv2 ? lv2Dir : vst3Dir);
    std::atomic<bool> deleted { false };
    bool deletedWhileRunning = true, instanceThere = false;
    std::thread hostThread;

    standIn->host.LoadWithCallback ([&] (CaldrinPlugin& loaded)
    {
        hostThread = std::thread ([&]
                                  {
                                      standIn.reset();
                                      deleted = true;
                                  });
        // Long enough for a deletion that does not wait to be over.
        std::this_thread::sleep_for (300ms);
        deletedWhileRunning = deleted.load();
        instanceThere = loaded.GetInstance() != nullptr;
    });

    const bool ended = PumpUntil ([&] { return deleted.load(); });

    if (hostThread.joinable())
        hostThread.join();

    // The instance itself is deleted on this thread, the message thread.
    DrainMessages();
    ASSERT_TRUE (ended) << "the creation never completed, or the deletion never ended";
    EXPECT_FALSE (deletedWhileRunning);
    EXPECT_TRUE (instanceThere);
}

// The plug-ins may be installed in any folder the user names; the sequencer beside them loads from it.
TEST_P (CaldrinHostFormats, LoadsFromAFolderOfAnyName)
{
    const bool lv2 = GetParam() == juce::AudioProcessor::wrapperType_LV2;
    const auto bundle = lv2 ? lv2Dir.getChildFile ("QV_Caldrin.lv2") : vst3Dir.getChildFile ("QV_Caldrin.vst3");
    const juce::TemporaryFile parent;
    const char* const names[] = { "Plug-ins 2", "\xc3\xbc\xc3\xb1\xc3\xad \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9",
                                  "Synths; Effects", "Plug-ins " };

    for (const auto* name : names)
    {
        const auto folder = parent.getFile().getChildFile (juce::CharPointer_UTF8 (name));
        ASSERT_TRUE (bundle.copyDirectoryTo (folder.getChildFile (bundle.getFileName()))) << name;

        StandInHost standIn (GetParam(), folder);
        EXPECT_TRUE (standIn.LoadAndWait()) << "in \"" << name << "\": " << standIn.warning.message;
    }

    parent.getFile().deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (CaldrinHost, CaldrinHostFormats,
                          ::testing::Values (juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2),
                          [] (const auto& test) { return test.param == juce::AudioProcessor::wrapperType_LV2 ? "LV2" : "VST3"; });

// A musician loads and unloads the sequencer many times over a session that stays open for days. Each
// load of the LV2 sequencer makes JUCE's LV2 format afresh and searches the bundle's folder with it;
// the framework's copy of lilv lost what the search read a second time, about 30 kB a load for the rest
// of the session. What a load takes now comes back with the unload, bar caches filled by the first
// dozen or so: the allocator's per-thread caches of freed blocks count as in use, and fill over as many
// loads (with them switched off, GLIBC_TUNABLES=glibc.malloc.tcache_count=0, a load keeps nothing).
TEST (CaldrinHost, TheLv2SequencerLoadsAndUnloadsAgainAndAgainWithoutKeepingMemory)
{
    if (! heapinuse::Available())
        GTEST_SKIP() << "the allocator's count is not available under the sanitizers";

    StandInHost standIn (juce::AudioProcessor::wrapperType_LV2, lv2Dir);

    auto loadAndUnload = [&]
    {
        ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;
        standIn.ProcessAndRead (0);
        standIn.host.UnloadPlugin();
        DrainMessages();
    };

    for (int i = 0; i < 16; ++i)
        loadAndUnload();

    constexpr int loads = 8;
    constexpr long boundPerLoad = 8 * 1024;
    const long before = heapinuse::Bytes();

    for (int i = 0; i < loads; ++i)
        loadAndUnload();

    EXPECT_LT ((heapinuse::Bytes() - before) / loads, boundPerLoad) << "bytes kept per load";
}

TEST (CaldrinHost, BlockSizesFollowPrepareFromAnyThread)
{
    StandInHost standIn;
    ASSERT_TRUE (standIn.LoadAndWait());
    standIn.SetOutput (1, 0.5f);
    standIn.ProcessAndRead (1);
    EXPECT_FLOAT_EQ (standIn.ProcessAndRead (1, blockSize).first, 0.5f);
    EXPECT_EQ (standIn.ProcessAndRead (1, blockSize + 1), std::make_pair (0.0f, 0.0f))
        << "a block longer than announced would need an allocation: skipped";
    EXPECT_FLOAT_EQ (standIn.ProcessAndRead (1, 64).second, 0.5f);

    // A host preparing on its own thread: the instance is skipped until the message thread has
    // prepared it for the new size.
    std::thread ([&] { standIn.host.Prepare (sampleRate, 2 * blockSize); }).join();
    EXPECT_EQ (standIn.ProcessAndRead (1, 64), std::make_pair (0.0f, 0.0f));
    EXPECT_TRUE (PumpUntil ([&] { return standIn.ProcessAndRead (1, 2 * blockSize).second == 0.5f; }));
}

TEST (CaldrinHost, SavedStateIsAppliedToTheInstanceItStarts)
{
    const auto saved = StandInStateText (0.75f);
    ASSERT_TRUE (saved.isNotEmpty());

    // Arriving on the message thread before any instance exists: kept, and a load starts.
    StandInHost restored;
    restored.host.SetState (saved);
    ASSERT_TRUE (PumpUntil ([&] { return restored.host.IsLoaded(); }));
    EXPECT_FLOAT_EQ (restored.ProcessAndRead (0).first, 0.75f);

    // With an instance present it is applied at once.
    restored.SetOutput (0, 0.25f);
    restored.ProcessAndRead (0);
    restored.host.SetState (saved);
    restored.ProcessAndRead (0);
    EXPECT_FLOAT_EQ (restored.ProcessAndRead (0).first, 0.75f);
}

TEST (CaldrinHost, StatesFromHostThreadsStartOneInstanceWithTheLastState)
{
    const auto first = StandInStateText (0.25f);
    const auto last = StandInStateText (0.5f);
    ASSERT_TRUE (first.isNotEmpty() && last.isNotEmpty());

    StandInHost restored;
    std::thread hostThread ([&]
                            {
                                for (int n = 0; n < 4; ++n)
                                    restored.host.SetState (first);

                                restored.host.SetState (last);
                            });
    hostThread.join();

    ASSERT_TRUE (PumpUntil ([&] { return restored.host.IsLoaded(); }));
    const auto* instance = restored.host.GetInstance();
    DrainMessages();
    EXPECT_EQ (restored.host.GetInstance(), instance) << "later requests must not replace the instance";
    EXPECT_FLOAT_EQ (restored.ProcessAndRead (0).first, 0.5f);

    // With the instance present, a host thread's state reaches it through the message thread, and a
    // host thread reads the state back the same way.
    std::thread ([&] { restored.host.SetState (first); }).join();
    EXPECT_TRUE (PumpUntil ([&] { return restored.ProcessAndRead (0).first == 0.25f; }));

    auto saved = std::async (std::launch::async, [&]
                             {
                                 juce::MemoryBlock state;
                                 bool editorOpen = true;
                                 return restored.host.GetHostedState (state, editorOpen) && ! editorOpen
                                            ? state.toBase64Encoding() : juce::String();
                             });
    ASSERT_TRUE (PumpUntil ([&] { return saved.wait_for (0s) == std::future_status::ready; }));
    EXPECT_EQ (saved.get(), first);
}

TEST (CaldrinHost, DamagedStateTextIsRefused)
{
    const auto good = StandInStateText (0.75f);
    ASSERT_TRUE (good.isNotEmpty());
    const auto payload = good.fromFirstOccurrenceOf (".", false, false);

    const juce::String damaged[] = {
        "",
        "no dot at all",
        "." + payload,
        "-5." + payload,
        "4000000000." + payload,
        "99999999999999999999." + payload,
        juce::String (payload.length()) + "." + payload,  // claims more bytes than the text holds
        "12abc." + payload,
    };

    // Without an instance a refused state starts nothing.
    for (const auto& text : damaged)
    {
        StandInHost fresh;
        fresh.host.SetState (text);
        DrainMessages();
        EXPECT_FALSE (fresh.host.IsLoaded()) << text;
    }

    // With an instance the refused state leaves its state as it was.
    StandInHost loaded;
    ASSERT_TRUE (loaded.LoadAndWait());
    loaded.SetOutput (0, 0.25f);
    loaded.ProcessAndRead (0);

    for (const auto& text : damaged)
    {
        loaded.host.SetState (text);
        loaded.ProcessAndRead (0);
        EXPECT_FLOAT_EQ (loaded.ProcessAndRead (0).first, 0.25f) << text;
    }
}

TEST (CaldrinHost, FailedCreationWarnsAndKeepsTheCallbackForTheNextLoad)
{
    // A bundle folder of the right name with nothing loadable inside.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().getChildFile ("QV_Caldrin.vst3").createDirectory());

    StandInHost standIn (juce::AudioProcessor::wrapperType_VST3, folder.getFile());
    ASSERT_TRUE (standIn.host.IsPluginFileAvailable());

    int readyCalls = 0;
    standIn.host.LoadWithCallback ([&] (CaldrinPlugin&) { ++readyCalls; });
    ASSERT_TRUE (PumpUntil ([&] { return standIn.warning.count > 0; }));

    EXPECT_EQ (standIn.warning.count, 1);
    EXPECT_EQ (standIn.warning.title, "Couldn't create filter");
    EXPECT_TRUE (standIn.warning.message.isNotEmpty()) << "the framework's reason is shown";
    EXPECT_FALSE (standIn.host.IsLoaded());
    EXPECT_EQ (readyCalls, 0);
    EXPECT_EQ (standIn.ProcessAndRead (0), std::make_pair (0.0f, 0.0f));

    standIn.warning = {};
    standIn.host.SetSearchFolderForTests (vst3Dir);
    ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;
    EXPECT_EQ (readyCalls, 1);
}

// Something else where the sequencer is looked for (another plug-in, a file that is no plug-in, a
// bundle whose library is damaged): nothing is loaded or run, and the user is told why.
TEST (CaldrinHost, SomethingElseWhereTheSequencerIsLookedForIsRefusedAndTheUserTold)
{
    const auto cutShort = [] (const juce::File& library)
    {
        // Its headers kept, its first loadable part cut (a fraction of the file could leave every loadable
        // part whole where debugging sections fill the rest).
        juce::MemoryBlock bytes;
        return library.loadFileAsData (bytes) && bytes.getSize() > 8192 && library.replaceWithData (bytes.getData(), 4096);
    };

    struct Case
    {
        const char* what;
        int wrapperType;
        std::function<bool (const juce::File& bundle)> make;
    };

    const auto vst3 = juce::AudioProcessor::wrapperType_VST3, lv2 = juce::AudioProcessor::wrapperType_LV2;
    const Case cases[] = {
        { "another plug-in", vst3, [] (const juce::File& bundle) { return vst3Dir.getChildFile ("Olvarin7391.vst3").copyDirectoryTo (bundle); } },
        { "another plug-in", lv2, [] (const juce::File& bundle) { return lv2Dir.getChildFile ("Olvarin7391.lv2").copyDirectoryTo (bundle); } },
        { "a text file", vst3, [] (const juce::File& bundle) { return bundle.replaceWithText ("not a plug-in"); } },
        { "a text file", lv2, [] (const juce::File& bundle) { return bundle.replaceWithText ("not a plug-in"); } },
        { "a library cut short", vst3, [&] (const juce::File& bundle)
          {
              return vst3Dir.getChildFile ("QV_Caldrin.vst3").copyDirectoryTo (bundle)
                     && cutShort (bundle.getChildFile ("Contents/x86_64-linux/QV_Caldrin.so"));
          } },
        { "a library cut short", lv2, [&] (const juce::File& bundle)
          {
              return lv2Dir.getChildFile ("QV_Caldrin.lv2").copyDirectoryTo (bundle) && cutShort (bundle.getChildFile ("libQV_Caldrin.so"));
          } },
    };

    for (const auto& c : cases)
    {
        // The plug-ins themselves are built only where the plug-in bundles are (not under the sanitizers).
        if (! OLVARIN_HOSTING_TESTS && juce::String (c.what) == "another plug-in")
            continue;

        SCOPED_TRACE (juce::String (c.what) + (c.wrapperType == lv2 ? " (LV2)" : " (VST3)"));
        const juce::TemporaryFile folder;
        ASSERT_TRUE (folder.getFile().createDirectory());
        ASSERT_TRUE (c.make (folder.getFile().getChildFile (c.wrapperType == lv2 ? "QV_Caldrin.lv2" : "QV_Caldrin.vst3")));

        StandInHost standIn (c.wrapperType, folder.getFile());
        EXPECT_TRUE (standIn.host.IsPluginFileAvailable());
        EXPECT_FALSE (standIn.LoadAndWait());
        EXPECT_EQ (standIn.warning.count, 1);
        EXPECT_EQ (standIn.warning.title, "Couldn't create filter");
        EXPECT_TRUE (standIn.warning.message.isNotEmpty());
        EXPECT_EQ (standIn.ProcessAndRead (0), std::make_pair (0.0f, 0.0f));
        folder.getFile().deleteRecursively();
    }
}

// The LV2 sequencer is the one beside the plug-in's own bundle, as the VST3 one is: another copy in one
// of the usual LV2 folders (an older one, one cut short by an interrupted copy) is never taken instead,
// neither where nothing is beside the bundle nor in place of the sequencer that is.
TEST (CaldrinHost, TheLv2SequencerIsTakenOnlyFromBesideTheBundle)
{
    const auto standIn = lv2Dir.getChildFile ("QV_Caldrin.lv2");

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& bundle)> makeBeside;
        bool cutShortElsewhere;
        bool loads;
    };

    const Case cases[] = {
        { "nothing beside, a whole copy elsewhere", [] (const juce::File&) { return true; }, false, false },
        { "a text file beside, a whole copy elsewhere", [] (const juce::File& bundle) { return bundle.replaceWithText ("not a plug-in"); },
          false, false },
        { "the sequencer beside, a copy cut short elsewhere", [&] (const juce::File& bundle) { return standIn.copyDirectoryTo (bundle); },
          true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const testhome::TempHome home;
        const auto elsewhere = home.folder.getChildFile (".lv2/QV_Caldrin.lv2");
        ASSERT_TRUE (standIn.copyDirectoryTo (elsewhere));

        if (c.cutShortElsewhere)
        {
            // Its headers kept, its first loadable part cut (as in the refusal test above).
            const auto library = elsewhere.getChildFile ("libQV_Caldrin.so");
            juce::MemoryBlock bytes;
            ASSERT_TRUE (library.loadFileAsData (bytes) && bytes.getSize() > 8192 && library.replaceWithData (bytes.getData(), 4096));
        }

        const juce::TemporaryFile folder;
        ASSERT_TRUE (folder.getFile().createDirectory());
        ASSERT_TRUE (c.makeBeside (folder.getFile().getChildFile ("QV_Caldrin.lv2")));

        StandInHost host (juce::AudioProcessor::wrapperType_LV2, folder.getFile());
        EXPECT_EQ (host.LoadAndWait(), c.loads);

        if (c.loads)
        {
            EXPECT_EQ (host.warning.count, 0);
            host.SetOutput (0, 0.25f);
            host.ProcessAndRead (0); // parameter changes reach the instance with a block
            EXPECT_FLOAT_EQ (host.ProcessAndRead (0).second, 0.25f);
        }
        else
        {
            EXPECT_EQ (host.warning.count, 1);
            EXPECT_EQ (host.warning.title, "Couldn't create filter");
            EXPECT_EQ (host.ProcessAndRead (0), std::make_pair (0.0f, 0.0f));
        }

        host.host.UnloadPlugin();
        DrainMessages();
        folder.getFile().deleteRecursively();
    }
}

TEST (CaldrinHost, FailedCreationWithoutADisplayIsLoggedNotShown)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is present: the warning would open a window";

    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } logger;

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().getChildFile ("QV_Caldrin.vst3").createDirectory());

    {
        CaldrinPlugin host (juce::AudioProcessor::wrapperType_VST3); // with its own warning presenter
        host.SetSearchFolderForTests (folder.getFile());
        juce::Logger::setCurrentLogger (&logger);
        host.Load();
        const bool reported = PumpUntil ([&] { return ! logger.messages.isEmpty(); });
        juce::Logger::setCurrentLogger (nullptr);

        ASSERT_TRUE (reported);
        EXPECT_TRUE (logger.messages[0].startsWith ("Couldn't create filter: ")) << logger.messages[0];
        EXPECT_FALSE (host.IsLoaded());
    }
}

TEST (CaldrinHost, CompletionAfterTheHostIsGoneIsDropped)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().getChildFile ("QV_Caldrin.lv2").createDirectory());

    {
        // An LV2 bundle without a plug-in: the failure is delivered by a message that cannot be withdrawn.
        StandInHost failing (juce::AudioProcessor::wrapperType_LV2, folder.getFile());
        failing.host.Load();
        StandInHost loading;
        loading.host.Load();
    }

    DrainMessages();
    SUCCEED();
}

TEST (CaldrinHost, EditorAndViewParametersOfTheInstance)
{
    StandInHost standIn;
    EXPECT_EQ (standIn.host.CreateEditorIfNeeded(), nullptr);
    ASSERT_TRUE (standIn.LoadAndWait());

    auto& instance = *standIn.host.GetInstance();
    EXPECT_NE (testhost::FindHostParameter (instance, "OvUIScale"), nullptr);
    EXPECT_NE (testhost::FindHostParameter (instance, "OvExtWindow"), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (standIn.host.CreateEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (standIn.host.CreateEditorIfNeeded(), editor.get()) << "one editor per instance";
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 600);

    juce::MemoryBlock state;
    bool editorOpen = false;
    ASSERT_TRUE (standIn.host.GetHostedState (state, editorOpen));
    EXPECT_TRUE (editorOpen);

    editor.reset();
    standIn.host.UnloadPlugin();
}

TEST (CaldrinHost, UnloadingAndReloadingWhileTheAudioThreadProcesses)
{
    StandInHost standIn;
    ASSERT_TRUE (standIn.LoadAndWait());
    standIn.SetOutput (2, 0.5f);

    std::atomic<int> strayValues { 0 };
    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;

    AudioThread audio ([&]
                       {
                           standIn.host.ProcessHostedPlugin (block, midi, nullptr, false);

                           for (int i = 0; i < block.getNumSamples(); ++i)
                           {
                               standIn.host.ReadHostedOutputs (i);
                               const float v = *standIn.host.GetOutputAddress (2);

                               if (v != 0.0f && v != 0.5f)
                                   ++strayValues;
                           }
                       },
                       false);

    for (int cycle = 0; cycle < 5; ++cycle)
    {
        ASSERT_TRUE (audio.WaitForBlocks (20));
        standIn.host.UnloadPlugin();
        EXPECT_FALSE (standIn.host.IsLoaded());
        ASSERT_TRUE (standIn.LoadAndWait());
        standIn.SetOutput (2, 0.5f);
    }

    audio.Stop();
    EXPECT_EQ (strayValues.load(), 0);
}

//==============================================================================
// The processor's side: availability, and the sequencer's outputs as routing sources.

TEST (CaldrinHost, ProcessorWithoutTheBundleKeepsTheModuleOff)
{
    testhost::Host host;
    auto& caldrin = *host.processor->caldrinHost;
    EXPECT_FALSE (caldrin.IsPluginFileAvailable());

    // A state that carries a sequencer state does not start a load when the bundle is missing.
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));
    host.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    DrainMessages();
    host.Process (blockSize);
    EXPECT_FALSE (caldrin.IsLoaded());

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (*caldrin.GetOutputAddress (k), 0.0f);

    // A project opened and saved on a computer without the sequencer keeps the sequencer's part for the
    // computer that has it, also through a second save and restore here.
    const auto sequencerStateIn = [] (const juce::MemoryBlock& state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        const auto* sequencer = xml != nullptr ? xml->getChildByName ("Caldrin") : nullptr;
        return sequencer != nullptr ? sequencer->getStringAttribute ("CALDRA_State") : juce::String();
    };

    juce::MemoryBlock saved;
    host.processor->getStateInformation (saved);
    EXPECT_EQ (sequencerStateIn (saved), StandInStateText (sequencerOutput));

    testhost::Host reopened;
    reopened.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    DrainMessages();
    juce::MemoryBlock savedAgain;
    reopened.processor->getStateInformation (savedAgain);
    EXPECT_EQ (sequencerStateIn (savedAgain), StandInStateText (sequencerOutput));
    EXPECT_FALSE (reopened.processor->caldrinHost->IsLoaded());
}

TEST (CaldrinHost, ProcessorRoutesTheSequencerIntoItsMidiOutputAndSavesItsState)
{
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));

    testhost::Host host;
    host.processor->caldrinHost->SetSearchFolderForTests (vst3Dir);
    host.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (PumpUntil ([&] { return host.processor->caldrinHost->IsLoaded(); }));

    int value = -1;

    for (int n = 0; n < 20 && value != expectedController; ++n)
        if (const int v = LastController1Value (host.Process (blockSize)); v >= 0)
            value = v;

    EXPECT_EQ (value, expectedController);

    // Saved with the sequencer loaded: the state names it, and restores it with its own state.
    juce::MemoryBlock saved;
    host.processor->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* caldrin = xml->getChildByName ("Caldrin");
    ASSERT_NE (caldrin, nullptr);
    EXPECT_TRUE (caldrin->getStringAttribute ("CALDRA_State").isNotEmpty());

    testhost::Host restored;
    restored.processor->caldrinHost->SetSearchFolderForTests (vst3Dir);
    restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (PumpUntil ([&] { return restored.processor->caldrinHost->IsLoaded(); }));
    restored.Process (blockSize);
    EXPECT_FLOAT_EQ (*restored.processor->caldrinHost->GetOutputAddress (0), sequencerOutput);
}

TEST (CaldrinHost, ProcessorTellsTheSequencerWhenTheHostRendersOffline)
{
    testhost::Host host;
    host.processor->caldrinHost->SetSearchFolderForTests (vst3Dir);
    host.processor->caldrinHost->Load();
    ASSERT_TRUE (PumpUntil ([&] { return host.processor->caldrinHost->IsLoaded(); }));

    // The host switches between blocks, as at the start and the end of an export.
    for (const bool offline : { false, true, true, false })
    {
        host.processor->setNonRealtime (offline);
        host.Process (blockSize);
        EXPECT_EQ (host.processor->caldrinHost->GetInstance()->isNonRealtime(), offline);
    }
}

TEST (CaldrinHost, ARouteToTheSequencerMadeWhileThePatchPlaysFeedsItFromTheNextBlock)
{
    // VCA 1's source first disconnected while the patch plays, then moved onto the sequencer's first
    // output between two blocks: the patch, run a stretch at a time, must read the sequencer from then on.
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));

    testhost::Host host;
    auto& processor = *host.processor;
    processor.caldrinHost->SetSearchFolderForTests (vst3Dir);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (PumpUntil ([&] { return processor.caldrinHost->IsLoaded(); }));

    const auto route7From = [&processor] (int source)
    {
        auto& route = *processor.routeParams[7];
        route.setValue (route.NormalisedFromInteger (source));
    };

    // Nothing feeds the VCA: it stays at its initial gain 0, which sends nothing new.
    route7From (0);
    int value = -1;

    for (int n = 0; n < 4; ++n)
        if (const int v = LastController1Value (host.Process (blockSize)); v >= 0)
            value = v;

    EXPECT_LE (value, 0);

    route7From (25);

    for (int n = 0; n < 20 && value != expectedController; ++n)
        if (const int v = LastController1Value (host.Process (blockSize)); v >= 0)
            value = v;

    EXPECT_EQ (value, expectedController);
}

namespace
{
// The transport as hosts tell it: in every block, only in the block where it starts rolling (LV2
// hosts such as jalv and Ardour, between transport changes), in samples and tempo without a position in
// beats (LV2 hosts' reports as JUCE's wrapper passes them on), or only as samples played, never that
// anything plays (JUCE's Standalone player, under which the patch runs a transport of its own).
class HostPlayHead : public juce::AudioPlayHead
{
public:
    enum class Tells { everyBlock, onlyWhenItStarts, withoutQuarterNotes, onlySamplesPlayed };

    explicit HostPlayHead (Tells tellsIn) : tells (tellsIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (tells == Tells::onlyWhenItStarts && blocks > 0)
            return {};

        PositionInfo info;
        info.setTimeInSamples (samples);

        if (tells != Tells::onlySamplesPlayed)
        {
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);

            if (tells != Tells::withoutQuarterNotes)
                info.setPpqPosition ((double) samples * 2.0 / sampleRate);
        }

        return info;
    }

    void Advance (int numSamples)
    {
        ++blocks;
        samples += numSamples;
    }

private:
    const Tells tells;
    int blocks = 0;
    juce::int64 samples = 0;
};
} // namespace

// A sequencer runs with the transport the patch runs with, also where the host tells it only now and then.
TEST (CaldrinHost, TheSequencerIsToldTheTransportThePatchRunsWith)
{
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));
    using Tells = HostPlayHead::Tells;

    for (const auto tells : { Tells::everyBlock, Tells::onlyWhenItStarts, Tells::withoutQuarterNotes, Tells::onlySamplesPlayed })
    {
        SCOPED_TRACE ((int) tells);

        if (tells == Tells::onlySamplesPlayed)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

        testhost::Host host;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        HostPlayHead playHead (tells);
        host.processor->setPlayHead (&playHead);

        auto& caldrin = *host.processor->caldrinHost;
        caldrin.SetSearchFolderForTests (vst3Dir);
        host.processor->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (PumpUntil ([&] { return caldrin.IsLoaded(); }));
        testhost::FindHostParameter (*caldrin.GetInstance(), "FollowTransport")->setValue (1.0f);

        int value = -1;

        for (int n = 0; n < 20; ++n)
        {
            if (const int v = LastController1Value (host.Process (blockSize)); v >= 0)
                value = v;

            playHead.Advance (blockSize);
        }

        EXPECT_EQ (value, expectedController);
    }
}

//==============================================================================
// Saving from a host thread while the message thread waits for that thread, as a host may do when
// it saves its project on a worker: the save returns, and what it wrote restores.

namespace
{
// Runs getStateInformation on a worker while this thread (the message thread) waits for it without
// dispatching anything. Returns the blob, or an empty one when the worker did not finish within the
// limit (it is then let finish, so that the test fails rather than hangs).
juce::MemoryBlock SaveOnWorkerWhileMessageThreadWaits (juce::AudioProcessor& processor)
{
    auto saving = std::async (std::launch::async, [&processor]
                              {
                                  juce::MemoryBlock blob;
                                  processor.getStateInformation (blob);
                                  return blob;
                              });

    if (saving.wait_for (10s) != std::future_status::ready)
    {
        ADD_FAILURE() << "the save did not return while the message thread waited for it";
        PumpUntil ([&] { return saving.wait_for (0s) == std::future_status::ready; });
        return {};
    }

    return saving.get();
}

// A host of this plug-in made as the wrapper of the given format makes it (undefined: as the other
// tests make it, hosting the VST3 sequencer), looking for the sequencer where the tests built it.
std::unique_ptr<testhost::Host> HostMadeAs (int wrapperType, int maxBlock = blockSize)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin ((juce::AudioProcessor::WrapperType) wrapperType);
    auto host = std::make_unique<testhost::Host> (OlvarinAudioProcessor::Build::Instrument, sampleRate, maxBlock);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    host->processor->caldrinHost->SetSearchFolderForTests (wrapperType == juce::AudioProcessor::wrapperType_LV2 ? lv2Dir : vst3Dir);
    return host;
}

float SequencerOutputAfterRestoring (const juce::MemoryBlock& blob, int wrapperType = juce::AudioProcessor::wrapperType_Undefined)
{
    const auto restored = HostMadeAs (wrapperType);
    restored->processor->setStateInformation (blob.getData(), (int) blob.getSize());

    if (! PumpUntil ([&] { return restored->processor->caldrinHost->IsLoaded(); }))
        return -1.0f;

    restored->Process (blockSize);
    return *restored->processor->caldrinHost->GetOutputAddress (0);
}
} // namespace

TEST (CaldrinHost, SaveFromAHostThreadWithNothingHostedDoesNotWait)
{
    testhost::Host host;
    statetest::EditEverything (*host.processor);

    const auto saved = SaveOnWorkerWhileMessageThreadWaits (*host.processor);
    ASSERT_FALSE (saved.isEmpty());
    EXPECT_EQ (saved, statetest::Save (*host.processor));

    // The blob round-trips.
    testhost::Host restored;
    statetest::Restore (*restored.processor, saved);
    statetest::ExpectSamePatch (*host.processor, *restored.processor);
    EXPECT_EQ (statetest::Save (*restored.processor), saved);
}

TEST (CaldrinHost, SaveFromAHostThreadWithTheSequencerHostedWaitsBoundedAndTakesTheFreshestCopy)
{
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));

    testhost::Host host;
    auto& caldrin = *host.processor->caldrinHost;
    caldrin.SetSearchFolderForTests (vst3Dir);
    host.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (PumpUntil ([&] { return caldrin.IsLoaded(); }));
    DrainMessages();

    // The copy taken on the message thread when the state was applied is what a blocked save gets.
    const auto start = std::chrono::steady_clock::now();
    const auto saved = SaveOnWorkerWhileMessageThreadWaits (*host.processor);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE (saved.isEmpty());
    EXPECT_GE (waited, std::chrono::milliseconds (CaldrinPlugin::hostedStateWaitMs));

    // The sequencer changes on the message thread; the request the blocked save left behind runs
    // once the message thread is free again and refreshes the copy for the next blocked save.
    auto* out1 = testhost::FindHostParameter (*caldrin.GetInstance(), "Out1");
    ASSERT_NE (out1, nullptr);
    out1->setValue (0.25f);
    DrainMessages();
    const auto savedAgain = SaveOnWorkerWhileMessageThreadWaits (*host.processor);

    EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (saved), sequencerOutput);
    EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (savedAgain), 0.25f);

    // With the message thread free, a save from a host thread gets the state fresh from the instance.
    out1->setValue (0.75f);
    auto saving = std::async (std::launch::async, [&]
                              {
                                  juce::MemoryBlock fresh;
                                  host.processor->getStateInformation (fresh);
                                  return fresh;
                              });
    ASSERT_TRUE (PumpUntil ([&] { return saving.wait_for (0s) == std::future_status::ready; }));
    EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (saving.get()), 0.75f);

    // Once the sequencer is unloaded, a save from a host thread carries no sequencer state.
    caldrin.UnloadPlugin();
    const auto withoutSequencer = SaveOnWorkerWhileMessageThreadWaits (*host.processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (withoutSequencer.getData(), (int) withoutSequencer.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Caldrin"), nullptr);
}

TEST (CaldrinHost, SavedWhileTheSequencerIsStillLoadingKeepsItsState)
{
    // A host restoring a project often saves (or compares states) before its message loop has
    // turned: the restored sequencer is then still being created.
    const auto blob = PatchFedBySequencer (StandInStateText (sequencerOutput));
    const auto hasSequencer = [] (const juce::MemoryBlock& saved)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return xml != nullptr && xml->getChildByName ("Caldrin") != nullptr;
    };

    for (const bool unloadMeanwhile : { false, true })
    {
        SCOPED_TRACE (unloadMeanwhile ? "unloaded while loading" : "still loading");
        testhost::Host host;
        auto& caldrin = *host.processor->caldrinHost;
        caldrin.SetSearchFolderForTests (vst3Dir);
        host.processor->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_FALSE (caldrin.IsLoaded());

        if (unloadMeanwhile)
            caldrin.UnloadPlugin();

        juce::MemoryBlock saved;
        host.processor->getStateInformation (saved);
        const auto savedOnWorker = SaveOnWorkerWhileMessageThreadWaits (*host.processor);
        DrainMessages();

        // The user's unload wins over the restored sequencer; otherwise its state is kept.
        EXPECT_EQ (hasSequencer (saved), ! unloadMeanwhile);
        EXPECT_EQ (hasSequencer (savedOnWorker), ! unloadMeanwhile);

        if (! unloadMeanwhile)
        {
            EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (saved), sequencerOutput);
            EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (savedOnWorker), sequencerOutput);
        }
    }
}

//==============================================================================
// The built plug-in, loaded from its bundle the way a host loads it; it finds the stand-in beside
// its own bundle and runs it on its own message thread.

namespace
{
std::unique_ptr<juce::AudioPluginInstance> LoadBuiltPlugin (juce::AudioPluginFormatManager& formats,
                                                             const juce::String& formatName = "VST3")
{
    juce::String error;
    auto plugin = builtplugin::Load (formats, pluginDir, formatName, sampleRate, blockSize, error, "Olvarin7391", false);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Processes blocks (with the transport rolling) until controller 1 carries the expected value.
int RunUntilController (juce::AudioPluginInstance& plugin, testhost::TestPlayHead& playHead, int expected)
{
    juce::AudioBuffer<float> audio (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    int value = -1;

    PumpUntil ([&]
               {
                   audio.clear();
                   midi.clear();
                   plugin.processBlock (audio, midi);
                   playHead.ppq += blockSize * playHead.bpm / 60.0 / sampleRate;

                   if (const int v = LastController1Value (midi); v >= 0)
                       value = v;

                   return value == expected;
               });

    return value;
}

// The built plug-in of a format as a host runs it: loaded, every bus on, prepared for blocks of up to
// maxBlock samples with room for midiBytes of MIDI, the host's play head given; blocks are played one
// at a time, each counting what it allocated.
struct BuiltPluginRig
{
    BuiltPluginRig (const char* formatName, int maxBlock, int midiBytes)
        : lv2 (juce::String (formatName) == "LV2"), plugin (LoadBuiltPlugin (formats, formatName))
    {
        if (plugin == nullptr)
            return;

        plugin->setPlayHead (&playHead);
        plugin->enableAllBuses();
        plugin->prepareToPlay (sampleRate, maxBlock);
        audio.setSize (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), maxBlock);
        midi.ensureSize ((size_t) midiBytes);
    }

    ~BuiltPluginRig()
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        plugin.reset();
        DrainMessages();
    }

    // The patch (our processor's state) as the format's host keeps it, given to the plug-in.
    void Restore (const juce::MemoryBlock& patch)
    {
        const auto state = lv2 ? builtplugin::AsLv2HostState (*plugin, patch) : builtplugin::AsVst3HostState (patch);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // One block of length samples, its MIDI left in midi; the play head moves on by it. Returns the
    // allocations the block made.
    long Play (int length)
    {
        audio.setSize (audio.getNumChannels(), length, false, false, true);
        audio.clear();
        midi.clear();
        long allocations = 0;

        {
            realtime::Guard guard;
            plugin->processBlock (audio, midi);
            allocations = guard.Get().allocations;
        }

        playHead.ppq += length * playHead.bpm / 60.0 / sampleRate;
        testloop::PumpMessages (1);
        return allocations;
    }

    const bool lv2;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    testhost::TestPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
} // namespace

TEST (CaldrinHost, BuiltPluginLoadsTheSequencerBesideItAndSendsItsOutput)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto blob = builtplugin::AsVst3HostState (PatchFedBySequencer (StandInStateText (sequencerOutput)));

    juce::AudioPluginFormatManager formats;
    auto plugin = LoadBuiltPlugin (formats);
    ASSERT_NE (plugin, nullptr) << "Olvarin7391.vst3 not built in " << vst3Dir.getFullPathName();

    testhost::TestPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (sampleRate, blockSize);
    plugin->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (RunUntilController (*plugin, playHead, expectedController), expectedController);

    // Its saved state brings the sequencer back, with the sequencer's own state, in a new instance.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin->releaseResources();
    plugin.reset();

    auto reloaded = LoadBuiltPlugin (formats);
    ASSERT_NE (reloaded, nullptr);
    testhost::TestPlayHead playHead2;
    reloaded->setPlayHead (&playHead2);
    reloaded->prepareToPlay (sampleRate, blockSize);
    reloaded->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (RunUntilController (*reloaded, playHead2, expectedController), expectedController);
    reloaded->releaseResources();
}

TEST (CaldrinHost, BuiltLv2PluginLoadsTheLv2SequencerBesideIt)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto patch = PatchFedBySequencer (StandInStateText (sequencerOutput, juce::AudioProcessor::wrapperType_LV2));

    juce::AudioPluginFormatManager formats;
    auto plugin = LoadBuiltPlugin (formats, "LV2");
    ASSERT_NE (plugin, nullptr) << "Olvarin7391.lv2 not built in " << lv2Dir.getFullPathName();

    testhost::TestPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto state = builtplugin::AsLv2HostState (*plugin, patch);
    ASSERT_FALSE (state.isEmpty());
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (RunUntilController (*plugin, playHead, expectedController), expectedController);
    plugin->releaseResources();
}

//==============================================================================
// Sequencers of other builds or versions that do something odd but possible; the stand-in does what
// QV_CALDRIN_STANDIN_ODDITY names (see tests/fixtures/caldrin).

namespace
{
// The stand-ins made while this lives do what `oddity` asks.
class OddSequencer
{
public:
    explicit OddSequencer (const juce::String& oddity) { setenv ("QV_CALDRIN_STANDIN_ODDITY", oddity.toRawUTF8(), 1); }
    ~OddSequencer() { unsetenv ("QV_CALDRIN_STANDIN_ODDITY"); }
};
} // namespace

// A sequencer with buses beyond the main pair and the four outputs read here (the process buffer has
// ten channels) crashed the host: JUCE's hosting handed it channels from past the buffer's end. Those
// buses are now switched off and its first four outputs run as ever; one that cannot switch them off
// is loaded but not run, and the user is told.
TEST (CaldrinHost, BuiltPluginRunsASequencerWithMoreBusesOnItsFirstFourOutputs)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    for (const int buses : { 2, 5, 8 })
    {
        SCOPED_TRACE (juce::String (buses) + " buses beside the main one");
        const OddSequencer odd ("controlbuses=" + juce::String (buses));
        const auto blob = builtplugin::AsVst3HostState (PatchFedBySequencer (StandInStateText (sequencerOutput)));

        juce::AudioPluginFormatManager formats;
        auto plugin = LoadBuiltPlugin (formats);
        ASSERT_NE (plugin, nullptr);

        testhost::TestPlayHead playHead;
        plugin->setPlayHead (&playHead);
        plugin->prepareToPlay (sampleRate, blockSize);
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (RunUntilController (*plugin, playHead, expectedController), expectedController);
        plugin->releaseResources();
    }
}

TEST (CaldrinHost, ASequencerWhoseBusesCannotBeFittedIsLoadedButNotRunAndTheUserIsTold)
{
    // Its four outputs have four channels each: with the main pair, 18.
    const OddSequencer odd ("quadbuses=1");
    StandInHost standIn;
    ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;
    standIn.SetOutput (0, 0.5f);

    for (int block = 0; block < 3; ++block)
        EXPECT_EQ (standIn.ProcessAndRead (0), std::make_pair (0.0f, 0.0f));

    EXPECT_EQ (standIn.warning.count, 1);
    EXPECT_EQ (standIn.warning.title, "Caldrin");
    EXPECT_TRUE (standIn.warning.message.contains ("(18)")) << standIn.warning.message;
}

// A sequencer whose state is larger than a restore reads: a saved patch with it came back without the
// sequencer, and beyond the blob's limit (a sequencer state of about 18 MB and up) came back not at all,
// the project opening with the default patch. The sequencer is now saved without its state, the rest
// of the patch with it, and the user is told once.
TEST (CaldrinHost, ASequencerStateTooLargeForASavedPatchIsLeftOutAndTheRestIsRestored)
{
    struct Case { juce::int64 stateBytes; bool stateKept; };

    for (const auto& c : { Case { 1 << 20, true }, Case { 20 << 20, false } })
    {
        SCOPED_TRACE (juce::String (c.stateBytes) + " bytes of state");
        const OddSequencer odd ("statebytes=" + juce::String (c.stateBytes));
        Warning warning;

        testhost::Host host;
        auto& caldrin = *host.processor->caldrinHost;
        caldrin.SetSearchFolderForTests (vst3Dir);
        caldrin.SetWarningPresenter ([&] (const juce::String& title, const juce::String& message)
                                     {
                                         ++warning.count;
                                         warning.title = title;
                                         warning.message = message;
                                     });
        caldrin.Load();
        ASSERT_TRUE (PumpUntil ([&] { return caldrin.IsLoaded(); }));
        testhost::FindHostParameter (*caldrin.GetInstance(), "Out1")->setValue (0.75f);
        host.Set ("LFO1:Rate", 0.3f);
        host.Process (blockSize);

        juce::MemoryBlock saved;
        host.processor->getStateInformation (saved);
        host.processor->getStateInformation (saved);
        DrainMessages();
        EXPECT_EQ (warning.count, c.stateKept ? 0 : 1) << warning.message;

        testhost::Host restored;
        restored.processor->caldrinHost->SetSearchFolderForTests (vst3Dir);
        restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (PumpUntil ([&] { return restored.processor->caldrinHost->IsLoaded(); }, 5000));
        restored.Process (blockSize);
        restored.Process (blockSize);

        EXPECT_FLOAT_EQ (testhost::FindHostParameter (*restored.processor, "LFO1:Rate")->getValue(), 0.3f);
        EXPECT_FLOAT_EQ (*restored.processor->caldrinHost->GetOutputAddress (0), c.stateKept ? 0.75f : 0.0f);
    }
}

// An LV2 plug-in may not take a state while it runs (unless it declares that it may), and JUCE's hosting
// leaves keeping them apart to whoever runs the plug-in: a preset or project loaded while the patch plays
// had the sequencer restore its state in the middle of its own processing (the stand-in, slow to take a
// state, marks a block run meanwhile with -2). The sequencer now sits out those blocks; the audio thread
// waits for nothing.
TEST (CaldrinHost, TheLv2SequencerTakesAStateOnlyBetweenItsBlocks)
{
    const auto lv2 = juce::AudioProcessor::wrapperType_LV2;
    const juce::String states[] = { StandInStateText (0.25f, lv2), StandInStateText (0.75f, lv2) };
    ASSERT_TRUE (states[0].isNotEmpty() && states[1].isNotEmpty());

    const OddSequencer odd ("stateloadms=100");
    StandInHost standIn (lv2, lv2Dir);
    ASSERT_TRUE (standIn.LoadAndWait()) << standIn.warning.message;

    std::atomic<int> blocksDuringRestore { 0 };
    std::atomic<double> longestCallMs { 0.0 };
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    AudioThread audio ([&]
                       {
                           midi.clear();
                           const auto start = juce::Time::getMillisecondCounterHiRes();
                           standIn.host.ProcessHostedPlugin (block, midi, nullptr, false);
                           longestCallMs = std::max (longestCallMs.load(), juce::Time::getMillisecondCounterHiRes() - start);
                           standIn.host.ReadHostedOutputs (0);

                           if (*standIn.host.GetOutputAddress (0) == -2.0f)
                               ++blocksDuringRestore;
                       },
                       true);

    for (const auto& state : states)
    {
        ASSERT_TRUE (audio.WaitForBlocks (10));
        standIn.host.SetState (state);
    }

    audio.WaitForBlocks (10);
    audio.Stop();

    EXPECT_EQ (blocksDuringRestore.load(), 0);
    EXPECT_LT (longestCallMs.load(), 50.0) << "the audio thread waited for the restore";
    EXPECT_FLOAT_EQ (standIn.ProcessAndRead (0).first, 0.75f);
}

// A host saves the patch while it plays (an autosave, an undo point), and an LV2 plug-in may save its
// state beside its processing. JUCE's LV2 hosting read the sequencer's control port values for that
// state while the processing wrote them (a data race ThreadSanitizer reports). The sequencer plays on
// through every save, which carries its state as it was given and brings it back.
TEST (CaldrinHost, ThePatchSavedWhileTheLv2SequencerPlaysBringsItBack)
{
    const auto lv2 = juce::AudioProcessor::wrapperType_LV2;
    const auto sequencerState = StandInStateText (sequencerOutput, lv2);
    ASSERT_TRUE (sequencerState.isNotEmpty());
    const auto blob = PatchFedBySequencer (sequencerState);

    const auto host = HostMadeAs (lv2);
    auto& caldrin = *host->processor->caldrinHost;
    host->processor->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (PumpUntil ([&] { return caldrin.IsLoaded(); })) << "the LV2 stand-in did not load";
    DrainMessages();

    std::atomic<int> blocksWithoutTheSequencer { 0 };

    AudioThread audio ([&]
                       {
                           host->Process (blockSize);

                           if (*caldrin.GetOutputAddress (0) != sequencerOutput)
                               ++blocksWithoutTheSequencer;
                       },
                       true);

    std::vector<juce::MemoryBlock> saves;

    for (int n = 0; n < 24; ++n)
    {
        if (! audio.WaitForBlocks (2, 10000))
            break;

        host->processor->getStateInformation (saves.emplace_back());
    }

    audio.Stop();

    ASSERT_EQ (saves.size(), 24u) << "the audio thread stalled";
    EXPECT_EQ (blocksWithoutTheSequencer.load(), 0);

    for (const auto& saved : saves)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        const auto* sequencer = xml->getChildByName ("Caldrin");
        ASSERT_NE (sequencer, nullptr);
        EXPECT_EQ (sequencer->getStringAttribute ("CALDRA_State"), sequencerState);
    }

    EXPECT_FLOAT_EQ (SequencerOutputAfterRestoring (saves.back(), lv2), sequencerOutput);
}

// JUCE's LV2 hosting hands everything the sequencer sends to a queue for a plug-in window, which the
// message thread empties about 60 times a second. Hosts hold their message thread for seconds (opening a
// project, scanning plug-ins) while the audio runs on, and an open LV2 editor of the plug-in runs its
// messages on the host's: the queue then grew on the audio thread with every block of a busy pattern,
// window or not, for as long as the stall lasted. Blocks now allocate nothing there, and the pattern
// plays on through the stall. With the window open and the message thread running, the window's updates
// read the sequencer's output port values while its processing wrote them (a data race ThreadSanitizer
// reports); they now read a copy taken after each block.
TEST (CaldrinHost, ABusyLv2SequencerPlaysWithoutAllocatingWhateverTheMessageThreadDoes)
{
    // Sixteen tracks of sixteenth notes at 120 BPM, each step a note on, a controller and a note off.
    constexpr int patternEventsPerSecond = 16 * 8 * 3;
    constexpr double seconds = 3.0;

    struct Case { int blockSamples; bool sequencerWindowOpen; bool messageThreadStalls; };

    for (const auto& c : { Case { 512, false, true }, Case { 8192, false, true }, Case { 512, true, true },
                           Case { 512, true, false } })
    {
        SCOPED_TRACE (juce::String (c.blockSamples) + " samples a block, sequencer window "
                      + (c.sequencerWindowOpen ? "open" : "closed") + ", message thread "
                      + (c.messageThreadStalls ? "stalled" : "running"));
        const OddSequencer odd ("midiout=" + juce::String (patternEventsPerSecond));
        const auto host = HostMadeAs (juce::AudioProcessor::wrapperType_LV2, c.blockSamples);
        auto& caldrin = *host->processor->caldrinHost;
        caldrin.Load();
        ASSERT_TRUE (PumpUntil ([&] { return caldrin.IsLoaded(); })) << "the LV2 stand-in did not load";

        // The sequencer's window as a host shows it: on screen, where JUCE's LV2 editor makes its view.
        juce::Component holder;
        std::unique_ptr<juce::AudioProcessorEditor> window;

        if (c.sequencerWindowOpen)
        {
            if (! testdisplay::HasDisplay())
                continue;

            window.reset (caldrin.CreateEditorIfNeeded());
            ASSERT_NE (window, nullptr);
            holder.setSize (window->getWidth(), window->getHeight());
            holder.addAndMakeVisible (*window);
            holder.addToDesktop (0);
            holder.setVisible (true);
            ASSERT_TRUE (PumpUntil ([&] { return window->getNumChildComponents() > 0 && window->getChildComponent (0)->isShowing(); }))
                << "the sequencer's view did not open";
            testdisplay::IgnoreXErrors();
        }

        DrainMessages();

        // The test's thread is the message thread: while the blocks run it only waits, or it runs its
        // messages (the window's 60 Hz updates among them).
        const int numBlocks = (int) (seconds * sampleRate) / c.blockSamples + 1;
        long allocations = 0;
        int notesOut = 0;
        std::atomic<bool> done { false };

        std::thread audio ([&]
                           {
                               juce::AudioBuffer<float> block (juce::jmax (1, host->processor->getTotalNumOutputChannels()),
                                                               c.blockSamples);
                               juce::MidiBuffer midi;
                               midi.ensureSize (1 << 16);

                               for (int n = 0; n < numBlocks; ++n)
                               {
                                   block.clear();
                                   midi.clear();

                                   {
                                       realtime::Guard guard;
                                       host->processor->processBlock (block, midi);
                                       allocations += guard.Get().allocations;
                                   }

                                   for (const auto metadata : midi)
                                       notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;

                                   if (! c.messageThreadStalls)
                                       std::this_thread::sleep_for (1ms);
                               }

                               done = true;
                           });

        if (! c.messageThreadStalls)
            PumpUntil ([&] { return done.load(); }, 120000);

        audio.join();

        if (realtime::Available())
            EXPECT_EQ (allocations, 0);

        // The pattern played: otherwise this proves nothing.
        EXPECT_GE (notesOut, (int) (seconds * patternEventsPerSecond / 3));

        window.reset();
        DrainMessages();
        testdisplay::IgnoreXErrors();
        caldrin.UnloadPlugin();
    }
}

// The built plug-in playing the sequencer of its own format, a busy pattern or its plain output, while
// the host starts, stops, loops and retimes its transport and sends blocks of every length up to the
// prepared one, empty ones among them: once the sequencer plays, no block allocates.
TEST (CaldrinHost, BuiltPluginPlaysTheSequencerWithoutAllocatingWhateverTheHostDoes)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    struct Case { const char* format; bool busyPattern; };

    for (const auto& c : { Case { "VST3", false }, Case { "VST3", true }, Case { "LV2", false }, Case { "LV2", true } })
    {
        SCOPED_TRACE (juce::String (c.format) + (c.busyPattern ? ", busy pattern" : ", plain output"));
        // Sixteen tracks of sixteenth notes at 120 BPM when busy.
        const OddSequencer odd (c.busyPattern ? "midiout=384" : "");
        BuiltPluginRig rig (c.format, blockSize, 1 << 16);
        ASSERT_NE (rig.plugin, nullptr);
        rig.Restore (PatchFedBySequencer (StandInStateText (sequencerOutput, rig.lv2 ? juce::AudioProcessor::wrapperType_LV2
                                                                                     : juce::AudioProcessor::wrapperType_VST3)));
        auto& playHead = rig.playHead;
        ASSERT_EQ (RunUntilController (*rig.plugin, playHead, expectedController), expectedController) << "the sequencer did not play";

        const int lengths[] = { blockSize, 1, 129, 0, blockSize - 1, 64, blockSize, 0, 2, 384 };
        long allocations = 0;
        int controllersOut = 0, notesOut = 0;

        for (int n = 0; n < 200; ++n)
        {
            const int length = lengths[n % (int) std::size (lengths)];
            playHead.playing = n % 23 < 19;
            playHead.bpm = 90.0 + 10.0 * (n % 7);
            playHead.numerator = 3 + n % 4;
            playHead.denominator = n % 5 == 0 ? 8 : 4;

            if (n % 17 == 16)
                playHead.ppq = 0.0; // a loop's jump back to its start

            // The first blocks may still settle what the host side holds.
            const long made = rig.Play (length);
            allocations += n >= 10 ? made : 0;

            controllersOut += LastController1Value (rig.midi) >= 0 ? 1 : 0;
            for (const auto metadata : rig.midi)
                notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_GT (controllersOut, 0) << "the patch sent nothing: the blocks did not run";
        // The busy pattern's notes pass on to the host: the sequencer played.
        EXPECT_TRUE (! c.busyPattern || notesOut > 0) << "the sequencer's pattern did not play";
    }
}

// A sequencer loaded while the host plays (its page opened, a project or preset that holds it) joins
// the running blocks at once: neither the block it first plays in nor those after allocate. The host's
// own side is settled first by the same patch at a base level without the sequencer, so that only the
// sequencer's arrival is counted.
TEST (CaldrinHost, ASequencerLoadedWhileTheHostPlaysAllocatesNothingInItsFirstBlocks)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    for (const char* format : { "VST3", "LV2" })
    {
        SCOPED_TRACE (format);
        BuiltPluginRig rig (format, blockSize, 1 << 16);
        ASSERT_NE (rig.plugin, nullptr);
        const auto patch = PatchFedBySequencer (StandInStateText (sequencerOutput, rig.lv2 ? juce::AudioProcessor::wrapperType_LV2
                                                                                           : juce::AudioProcessor::wrapperType_VST3));
        auto alone = juce::AudioProcessor::getXmlFromBinary (patch.getData(), (int) patch.getSize());
        ASSERT_NE (alone, nullptr);
        alone->removeChildElement (alone->getChildByName ("Caldrin"), true);
        alone->getChildByName ("Parameter")->setAttribute ("VCA1:InitalGain", 0.25);
        juce::MemoryBlock alonePatch;
        juce::AudioProcessor::copyXmlToBinary (*alone, alonePatch);

        // Runs one block; the controller 1 value it put out, or -1.
        const auto runBlock = [&] (long& allocations)
        {
            allocations += rig.Play (blockSize);
            return LastController1Value (rig.midi);
        };

        for (const auto& [state, expected] : { std::pair<const juce::MemoryBlock*, int> { &alonePatch, 31 }, std::pair<const juce::MemoryBlock*, int> { &patch, expectedController } })
        {
            rig.Restore (*state);
            long allocations = 0;
            int value = -1;

            for (int n = 0; n < 2000 && value != expected; ++n)
                if (const int v = runBlock (allocations); v >= 0)
                    value = v;

            ASSERT_EQ (value, expected) << (state == &patch ? "the sequencer did not play" : "the patch alone did not play");

            // A few more blocks with the sequencer playing.
            for (int n = 0; n < 8; ++n)
                runBlock (allocations);

            if (state == &patch)
            {
                EXPECT_EQ (allocations, 0) << "blocks from the sequencer's loading to its playing allocated";
            }
        }
    }
}

// A sequencer's MIDI comes in bursts: a host that changes its block size (a longer buffer chosen, an
// export at its own size) hands it a block holding many more of its events than any block before. The
// first such block allocates no more than the others do.
TEST (CaldrinHost, ALongerBlockOfTheSequencersMidiAllocatesNothing)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    constexpr int longestBlock = 8192;
    // Sixteen tracks of sixteenth notes at 120 BPM.
    const OddSequencer odd ("midiout=384");

    for (const char* format : { "VST3", "LV2" })
    {
        SCOPED_TRACE (format);
        BuiltPluginRig rig (format, longestBlock, 1 << 18);
        ASSERT_NE (rig.plugin, nullptr);
        rig.Restore (PatchFedBySequencer (StandInStateText (sequencerOutput, rig.lv2 ? juce::AudioProcessor::wrapperType_LV2
                                                                                     : juce::AudioProcessor::wrapperType_VST3)));
        ASSERT_EQ (RunUntilController (*rig.plugin, rig.playHead, expectedController), expectedController) << "the sequencer did not play";

        // Short blocks first, then the host's longer ones: the events each block carries, and whether
        // it allocated.
        struct Phase { int length, blocks; };

        for (const auto& phase : { Phase { 64, 200 }, Phase { 2048, 20 }, Phase { longestBlock, 20 } })
        {
            long allocations = 0;
            int mostEvents = 0;

            for (int n = 0; n < phase.blocks; ++n)
            {
                allocations += rig.Play (phase.length);
                mostEvents = juce::jmax (mostEvents, rig.midi.getNumEvents());
            }

            EXPECT_GT (mostEvents, phase.length / 256) << "blocks of " << phase.length << ": the sequencer's pattern did not play";

            // The first short blocks may still settle what the host side holds.
            if (phase.length != 64)
            {
                EXPECT_EQ (allocations, 0) << "blocks of " << phase.length << " with up to " << mostEvents << " events";
            }
        }
    }
}
