// The waveform editor page as the main panel uses it: choosing the waveform, the snap switch, and
// edits made with the mouse reaching the LFO through processBlock, the saved state and back, also
// while blocks run on another thread.

#include "ParamRecorder.h"
#include "TestHost.h"
#include "TestMouse.h"
#include "WaveformEditorMouse.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/LfoModule.h"
#include "engine/MidiOutManager.h"
#include "ui/panels/CurveHandlePoint.h"
#include "ui/panels/WaveformEditorController.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

using paramtest::Changed;
using paramtest::Recorder;
using paramtest::Report;
using wavetest::EditorMouse;

namespace
{
std::vector<float> GridLines()
{
    std::vector<float> lines;
    for (int i = 0; i <= 16; ++i)
        lines.push_back (8.0f + 35.25f * (float) i);
    return lines;
}

// A click as the mouse gives it: press and release over the button.
void Click (juce::Button& button)
{
    testmouse::ClickAt (button, testmouse::CentreOf (button));
}

// The ten processor waveforms in a controller, as the main panel sets it up.
struct Page
{
    explicit Page (OlvarinAudioProcessor& processor)
    {
        for (int i = 0; i < 10; ++i)
            controller.CreateEditor (i, processor.customWaveforms[(size_t) i].get());
        std::vector<float> grid = GridLines();
        controller.SetGridLinePositions (&grid);
        controller.AddListener (&recorder);
        controller.setBounds (91, 340, 749, 176);
    }

    WaveformEditorController controller;
    Recorder recorder;
};

class WaveformPage : public ::testing::Test
{
protected:
    WaveformPage() { host.processor->midiOutManager->SelectDevice ((int) host.processor->midiOutManager->GetDeviceNames().size()); }

    GenericParameter& Param (const juce::String& name) { return *host.processor->FindParameter (name); }
    void SelectUserWaveform (int lfo, int waveform)
    {
        auto& p = Param ("LFO" + juce::String (lfo) + ":Waveform");
        p.setValue (p.NormalisedFromInteger (LfoModule::shapeUser + waveform));
    }

    // The last value of controller 1 over a few blocks of the playing transport, or -1.
    int RunAndReadController()
    {
        int value = -1;
        for (int block = 0; block < 12; ++block)
            for (const auto& m : testhost::Messages (host.Process (512)))
                if (m.isControllerOfType (1))
                    value = m.getControllerValue();
        return value;
    }

    testhost::Host host { OlvarinAudioProcessor::Build::Instrument, 48000.0, 512 };
    Page page { *host.processor };
};
} // namespace

//==============================================================================
TEST_F (WaveformPage, WaveformButtonsShowOneEditorAndReportTheChoice)
{
    auto& c = page.controller;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_NE (c.GetEditor (i), nullptr);
        EXPECT_FALSE (c.GetEditor (i)->isVisible());
        EXPECT_EQ (c.GetEditor (i)->getBounds(), juce::Rectangle<int> (81, 0, 580, 176));
        EXPECT_EQ (c.GetWaveButton (i)->getBounds(), juce::Rectangle<int> (4, 12 + 16 * i, 16, 11));
        EXPECT_EQ (c.GetWaveButton (i)->getButtonText(), juce::String (i));
    }

    c.SetSnap (3, true);
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        Click (*c.GetWaveButton (3));
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ (c.GetEditor (i)->isVisible(), i == 3) << i;
            EXPECT_EQ (c.GetWaveButton (i)->getToggleState(), i == 3) << i;
        }
        EXPECT_EQ (c.GetSnapButton()->getBounds(), juce::Rectangle<int> (24, 60, 28, 11));
        EXPECT_TRUE (c.GetSnapButton()->getToggleState());
    }
    // The same choice again sends the same message again.
    EXPECT_EQ (page.recorder.Changes(), (std::vector<Report> { Changed (0, 3.0f), Changed (0, 3.0f) }));
}

TEST_F (WaveformPage, SnapSwitchActsOnTheShownWaveformOnly)
{
    auto& c = page.controller;

    // Nothing shown: the switch flips and nothing is sent.
    Click (*c.GetSnapButton());
    EXPECT_TRUE (c.GetSnapButton()->getToggleState());
    EXPECT_TRUE (page.recorder.Changes().empty());

    c.ShowEditor (3);
    EXPECT_FALSE (c.GetSnapButton()->getToggleState());  // editor 3's flag
    Click (*c.GetSnapButton());
    Click (*c.GetSnapButton());
    Click (*c.GetSnapButton());
    EXPECT_EQ (page.recorder.Changes(), (std::vector<Report> { Changed (4, 1.0f), Changed (4, 0.0f), Changed (4, 1.0f) }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (c.GetEditor (i)->IsSnapEnabled(), i == 3) << i;

    // SetSnap neither moves the switch nor reports; the switch shows it at the next ShowEditor.
    page.recorder.messages.clear();
    c.SetSnap (3, false);
    EXPECT_TRUE (c.GetSnapButton()->getToggleState());
    c.ShowEditor (3);
    EXPECT_FALSE (c.GetSnapButton()->getToggleState());
    EXPECT_TRUE (page.recorder.Changes().empty());

    // Indices outside 0..9 are ignored.
    c.ShowEditor (10);
    c.SetSnap (-1, true);
    c.ReloadEditor (12);
    c.CreateEditor (10, host.processor->customWaveforms[0].get());
    EXPECT_TRUE (c.GetEditor (3)->isVisible());
}

TEST_F (WaveformPage, EditorsKeepTheGridPositionsAfterTheGridHasGone)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (page.controller.GetEditor (i)->GetGridLinePositions(), GridLines()) << i;

    // An editor created later gets them too.
    page.controller.CreateEditor (5, host.processor->customWaveforms[5].get());
    EXPECT_EQ (page.controller.GetEditor (5)->GetGridLinePositions(), GridLines());
}

//==============================================================================
// LFO 1 plays user waveform 3 into VCA 1 (route 7 is LFO 1 by default): VCA output = 0.5 + 0.5 x LFO,
// sent to the host as controller 1.
TEST_F (WaveformPage, TheLfoPlaysTheEditedWaveformAndTheStateKeepsIt)
{
    host.Set ("VCA1:InitalGain", 0.5f);
    host.Set ("VCA1:SRCAmount1", 0.5f);
    SelectUserWaveform (1, 3);
    page.controller.ShowEditor (3);
    auto& editor = *page.controller.GetEditor (3);
    EditorMouse mouse (editor);

    EXPECT_EQ (RunAndReadController(), 63);  // the flat default plays 0

    mouse.Drag (editor, { 300.0f, 100.0f }, { 300.0f, 0.0f });  // the whole line to the top: +1
    EXPECT_EQ (RunAndReadController(), 127);
    EXPECT_DOUBLE_EQ (host.processor->lfo1->GetOutput(), 1.0);

    mouse.Drag (editor, { 300.0f, 100.0f }, { 300.0f, 300.0f });  // to the bottom: -1
    EXPECT_EQ (RunAndReadController(), 0);
    EXPECT_DOUBLE_EQ (host.processor->lfo1->GetOutput(), -1.0);

    // A peak in the middle of the cycle: at the start of the cycle -1, halfway +1.
    mouse.DoubleClick (editor, { 290.0f, 4.0f });
    const auto* table = host.processor->customWaveforms[3]->GetTable();
    EXPECT_NEAR (CoreAudio::BezierCurveWavetable::ReadEntry (table, 512), 1.0, 0.01);
    EXPECT_DOUBLE_EQ (CoreAudio::BezierCurveWavetable::ReadEntry (table, 0), -1.0);

    // Saved and restored into another instance: the same points and the same table.
    juce::MemoryBlock state;
    host.processor->getStateInformation (state);
    testhost::Host other;
    other.processor->setStateInformation (state.getData(), (int) state.getSize());
    const auto& edited = *host.processor->customWaveforms[3];
    const auto& restored = *other.processor->customWaveforms[3];
    EXPECT_EQ (restored.GetNumPoints(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (restored.GetCurveData().points[(size_t) k], edited.GetCurveData().points[(size_t) k]) << k;
    for (int i = 0; i < 1024; ++i)
        ASSERT_DOUBLE_EQ (CoreAudio::BezierCurveWavetable::ReadEntry (restored.GetTable(), i),
                          CoreAudio::BezierCurveWavetable::ReadEntry (table, i)) << i;

    // The restored instance's page shows the same curve.
    Page otherPage (*other.processor);
    auto& shown = *otherPage.controller.GetEditor (3);
    ASSERT_EQ (shown.GetNumHandles (0), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (shown.GetPointHandle (0, k)->getPosition(), editor.GetPointHandle (0, k)->getPosition()) << k;

    // Loading the default state back into the first instance, the open page follows on reload.
    other.processor->customWaveforms[3]->SetFlatDefaultCurve();
    other.processor->getStateInformation (state);
    host.processor->setStateInformation (state.getData(), (int) state.getSize());
    page.controller.ReloadEditor (3);
    EXPECT_EQ (editor.GetNumHandles (0), 2);
    EXPECT_EQ (RunAndReadController(), 63);
}

//==============================================================================
// Blocks run on their own thread and a host thread saves the state while the mouse edits the
// waveform the LFO plays. Meant for ThreadSanitizer; elsewhere it checks that everything stays sane.
TEST_F (WaveformPage, EditingWhileBlocksRunAndTheHostSaves)
{
    auto& processor = *host.processor;
    SelectUserWaveform (1, 0);
    SelectUserWaveform (2, 0);
    page.controller.ShowEditor (0);
    auto& editor = *page.controller.GetEditor (0);
    EditorMouse mouse (editor);

    std::atomic<bool> done { false };
    std::atomic<bool> sane { true };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 14);

        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            const float out = processor.lfo1->GetOutput();
            if (! std::isfinite (out) || std::abs (out) > 1.0f)
                sane = false;
            ++blocks;
        }
    });

    // The host saves the whole state on its own thread; each saved waveform must be one whole curve,
    // its points in ascending x, never a mix of two edits.
    std::thread saver ([&]
    {
        while (! done.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            const auto curve = ModuleParams::BezierCurveParameter::ParsePresetXml (
                xml != nullptr ? xml->getChildByName ("CustomWaveforms0") : nullptr, 50);

            if (! curve.has_value() || curve->numPoints < 2)
            {
                sane = false;
                continue;
            }

            for (int k = 1; k < curve->numPoints; ++k)
                if (curve->points[(size_t) k].x < curve->points[(size_t) k - 1].x)
                    sane = false;
        }
    });

    juce::Random random (7);

    for (int round = 0; round < 60; ++round)
    {
        const float x = 20.0f + random.nextFloat() * 540.0f;
        mouse.DoubleClick (editor, { x, random.nextFloat() * 176.0f });

        if (editor.GetNumHandles (0) > 2)
        {
            const int k = 1 + random.nextInt (editor.GetNumHandles (0) - 2);
            auto& point = *editor.GetPointHandle (0, k);
            mouse.Drag (point, EditorMouse::CentreOf (point), { random.nextFloat() * 580.0f, random.nextFloat() * 176.0f });
        }

        mouse.Drag (editor, { 300.0f, 80.0f }, { 300.0f, 80.0f + (random.nextFloat() - 0.5f) * 60.0f });
        editor.SetSnapEnabled (round % 2 == 0);

        if (round % 3 == 2 && editor.GetNumHandles (0) > 2)
        {
            auto& point = *editor.GetPointHandle (0, 1);
            mouse.DoubleClick (point, EditorMouse::CentreOf (point));
        }

        if (round % 20 == 19)
            page.controller.ReloadEditor (0);
    }

    // Let some blocks run after the last edit, then stop.
    for (const long seen = blocks.load(); blocks.load() < seen + 4;)
        std::this_thread::yield();
    done = true;
    audio.join();
    saver.join();

    EXPECT_TRUE (sane.load());

    // What the editor shows is stored, in order, and the table is its full rendering.
    const auto data = processor.customWaveforms[0]->GetCurveData();
    ASSERT_EQ (data.numPoints, editor.GetNumHandles (0));
    for (int k = 0; k < data.numPoints; ++k)
    {
        EXPECT_EQ (data.points[(size_t) k].x, editor.GetPointHandle (0, k)->getX()) << k;
        if (k > 0)
        {
            EXPECT_LE (data.points[(size_t) k - 1].x, data.points[(size_t) k].x) << k;
        }
    }

    CoreAudio::BezierCurveWavetable fresh (50, 1024, 564, 160);
    fresh.SetCurveData (data);
    fresh.RenderWavetable();
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (CoreAudio::BezierCurveWavetable::ReadEntry (processor.customWaveforms[0]->GetTable(), i),
                     CoreAudio::BezierCurveWavetable::ReadEntry (fresh.GetTable(), i), 1e-9) << i;
}
