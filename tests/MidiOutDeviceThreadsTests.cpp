// The MIDI output's devices when a host prepares and restores on a worker thread while its message
// thread waits for that worker, as a host may do when it loads a project: nothing waits for the message
// thread without bound, a stored device name survives until the device list arrives, and what was
// posted to the message thread is harmless once the processor is gone.

#include "MessageLoop.h"
#include "StateTestPatch.h"
#include "TestHost.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

constexpr const char* absentDevice = "Olvarin absent port 7391";

// Runs work on a worker while this thread (the message thread) waits for it without dispatching
// anything. False when the worker did not finish within the limit; it is then let finish with the
// message loop running, so that the test fails rather than hangs.
bool RunOnWorkerWhileMessageThreadWaits (const std::function<void()>& work)
{
    auto running = std::async (std::launch::async, work);

    if (running.wait_for (10s) == std::future_status::ready)
        return true;

    ADD_FAILURE() << "the worker did not return while the message thread waited for it";
    testloop::PumpUntil ([&] { return running.wait_for (0s) == std::future_status::ready; }, 120000);
    return false;
}

std::unique_ptr<juce::XmlElement> Document (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::String DeviceName (const juce::MemoryBlock& blob)
{
    const auto xml = Document (blob);
    const auto* output = xml != nullptr ? xml->getChildByName ("MidiOutput") : nullptr;
    return output != nullptr ? output->getStringAttribute ("DeviceName") : "(no MidiOutput)";
}

// The saved document without the device's name and index.
juce::String WithoutDevice (const juce::MemoryBlock& blob)
{
    auto xml = Document (blob);

    if (xml == nullptr)
        return "(no document)";

    if (auto* output = xml->getChildByName ("MidiOutput"))
    {
        output->removeAttribute ("DeviceName");
        output->removeAttribute ("DeviceId");
    }

    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// The edited patch, naming `device` as its MIDI output.
juce::MemoryBlock CurrentFormNaming (const juce::String& device)
{
    testhost::Host source;
    statetest::EditEverything (*source.processor);
    auto xml = Document (statetest::Save (*source.processor));
    xml->getChildByName ("MidiOutput")->setAttribute ("DeviceName", device);
    return statetest::Envelope (*xml);
}

juce::MemoryBlock LegacyFormNaming (const juce::String& device)
{
    const auto text = statetest::DataFile ("state-legacy.xml").loadFileAsString();
    return statetest::Envelope (text.replace ("midiout_deviceName=\"\"", "midiout_deviceName=\"" + device + "\""));
}
} // namespace

TEST (MidiOutDeviceThreads, RestoreOnAWorkerWhileTheMessageThreadWaitsKeepsTheStoredDevice)
{
    const struct
    {
        const char* label;
        juce::MemoryBlock state;
        juce::String wanted;
        // What is in effect while the name waits: the host for the current form, the selection before
        // (none) for the old one.
        bool hostMeanwhile;
    } cases[] = {
        { "a device this computer lacks", CurrentFormNaming (absentDevice), absentDevice, true },
        { "the host", CurrentFormNaming (MidiOutManager::hostDeviceName), MidiOutManager::hostDeviceName, true },
        { "the old form, a device this computer lacks", LegacyFormNaming (absentDevice), absentDevice, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        // What the same state gives when restored on the message thread.
        testhost::Host reference;
        statetest::Restore (*reference.processor, c.state);
        const auto referenceSaved = statetest::Save (*reference.processor);

        // A processor the host has neither prepared nor restored yet: the device list is still unread.
        auto processor = std::make_unique<OlvarinAudioProcessor> (OlvarinAudioProcessor::Build::Instrument);
        juce::MemoryBlock savedMeanwhile;
        int indexMeanwhile = -2, hostIndexMeanwhile = -2;

        ASSERT_TRUE (RunOnWorkerWhileMessageThreadWaits ([&]
                                                         {
                                                             processor->prepareToPlay (48000.0, 512);
                                                             statetest::Restore (*processor, c.state);
                                                             savedMeanwhile = statetest::Save (*processor);
                                                             auto& manager = *processor->midiOutManager;
                                                             indexMeanwhile = manager.GetDeviceIndex();
                                                             hostIndexMeanwhile = manager.GetDeviceNames().size();
                                                         }));

        // Saved before the message thread could list the devices: the stored name, and all the rest.
        EXPECT_EQ (DeviceName (savedMeanwhile), c.wanted);
        EXPECT_EQ (WithoutDevice (savedMeanwhile), WithoutDevice (referenceSaved));
        EXPECT_EQ (indexMeanwhile, c.hostMeanwhile ? hostIndexMeanwhile : -1);

        // Once the message thread runs again the name is resolved as on the message thread itself.
        testloop::DrainMessages();
        EXPECT_EQ (statetest::Save (*processor), referenceSaved);
        statetest::ExpectSamePatch (*reference.processor, *processor);
    }
}

// Whatever a worker left posted for the message thread runs after the processor is gone, which must do
// nothing (shown by the address sanitizer build).
TEST (MidiOutDeviceThreads, AProcessorDeletedBeforeItsPostedDeviceCallsRunIsSafe)
{
    const auto state = CurrentFormNaming (absentDevice);
    auto processor = std::make_unique<OlvarinAudioProcessor> (OlvarinAudioProcessor::Build::Instrument);

    ASSERT_TRUE (RunOnWorkerWhileMessageThreadWaits ([&]
                                                     {
                                                         processor->prepareToPlay (48000.0, 512);
                                                         statetest::Restore (*processor, state);
                                                         processor.reset();
                                                     }));

    testloop::DrainMessages();

    // A processor made afterwards lists the devices and restores normally.
    testhost::Host host;
    statetest::Restore (*host.processor, state);
    EXPECT_EQ (host.processor->midiOutManager->GetDeviceName(), MidiOutManager::hostDeviceName);
}
