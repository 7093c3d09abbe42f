// What the host hears while the user works the editor's knobs and switches with the mouse: every change of a
// parameter the host automates comes inside one change gesture on that parameter, each begun gesture
// ends once, and the host's own changes are never sent back to it.

#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include "engine/OlvarinAudioProcessor.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace
{
// The host's ear: gestures and value changes in order, by parameter name, with whether each value
// change came while a gesture on that parameter was open.
struct GestureEar : juce::AudioProcessorListener
{
    // Counts the change and records it when no gesture on that parameter is open; the lookup in
    // open inserts a zero count for a name first seen here.
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        const auto name = p->getParameters()[index]->getName (100);
        ++changes[name];
        if (open[name] <= 0)
            changesOutsideGesture.push_back (name);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // A begin while a gesture on the same name is already open is recorded as nested; the open
    // count still rises, so a later end pairs with it.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        const auto name = p->getParameters()[index]->getName (100);
        ++begins[name];
        if (++open[name] > 1)
            nested.push_back (name);
    }
    // An end that takes the open count below zero had no begin to close, and is recorded as
    // unmatched.
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        const auto name = p->getParameters()[index]->getName (100);
        ++ends[name];
        if (--open[name] < 0)
            unmatchedEnds.push_back (name);
    }

    // Names whose open count is above zero, that is, gestures begun and not yet ended.
    std::vector<juce::String> StillOpen() const
    {
        std::vector<juce::String> names;
        for (const auto& [name, count] : open)
            if (count > 0)
                names.push_back (name);
        return names;
    }

    // Assigns a fresh ear over this one; the object keeps its address, so the processor's
    // registration from SetUp still points at it.
    void Clear() { *this = {}; }

    // Keyed by the parameter's name of up to 100 characters; begins and ends are counted
    // separately so that a test can check they balance for each parameter.
    std::map<juce::String, int> changes, begins, ends, open;
    std::vector<juce::String> changesOutsideGesture, nested, unmatchedEnds;
};

// The panels whose knobs make host gestures, with the parameters those knobs set. The VCA panels'
// CTRL and SRC knobs set automatable parameters without gestures, as the crossfader's knobs do.
struct GesturePanel
{
    const char* panel;
    std::vector<juce::String> parameters;
};

// The parameters listed here add up to 3 + 3 + 4 + 4 + 1 + 1 + 1 = 17, the number of knobs the
// mouse tests expect to try.
const GesturePanel gesturePanels[] = {
    { "lfoPanel1", { "LFO1:Rate", "LFO1:FmAmount", "LFO1:StartAngle" } },
    { "lfoPanel3", { "LFO3:Rate", "LFO3:FmAmount", "LFO3:StartAngle" } },
    { "egPanel1", { "EG1:Attack", "EG1:Decay", "EG1:Sustain", "EG1:Release" } },
    { "egPanel4", { "EG4:Attack", "EG4:Decay", "EG4:Sustain", "EG4:Release" } },
    { "slopePanel2", { "DelaySlope2:Time" } },
    { "vcaPanel1", { "VCA1:InitalGain" } },
    { "vcaPanel3", { "VCA3:InitalGain" } },
};

// Each test opens the editor, refreshes it once, then listens on the processor; the listener is
// removed before the fixture tears down.
class HostGestureTest : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        // The refresh runs before the ear is added, so nothing it sets is counted.
        OpenEditor();
        MainPanel().timerCallback();
        host.processor->addListener (&ear);
    }

    void TearDown() override
    {
        host.processor->removeListener (&ear);
        EditorFixture::TearDown();
    }

    // Only sliders that are showing are returned, since the mouse cannot reach a hidden knob.
    std::vector<juce::Slider*> ShownKnobs (const juce::String& panel)
    {
        std::vector<juce::Slider*> knobs;
        for (auto* c : PanelChild (panel)->getChildren())
            if (auto* knob = dynamic_cast<juce::Slider*> (c); knob != nullptr && knob->isShowing())
                knobs.push_back (knob);
        return knobs;
    }

    // The one parameter the host heard change, or an empty name.
    juce::String OnlyChangedParameter() const
    {
        // Returns "(several)" as soon as a second name with changes turns up; neither that text
        // nor the empty name is in any panel's list, so callers skip the knob in both cases.
        juce::String only;
        for (const auto& [name, count] : ear.changes)
            if (count > 0)
            {
                if (only.isNotEmpty())
                    return "(several)";
                only = name;
            }
        return only;
    }

    juce::Point<float> CentreInEditor (juce::Component& c)
    {
        // The peer takes positions in the editor's coordinates, so the knob's centre is converted
        // out of its own.
        return Editor().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // Mouse events through the editor's window as the windowing system sends them, with no
    // helper object that would send its own release when it goes.
    void Send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Each event comes 20 ms after the last; the clock starts far ahead of now and only rises,
        // so events never go back in time.
        clock += 20;
        Editor().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, clock);
    }

    void Wheel (juce::Point<float> at, float deltaY)
    {
        clock += 300;
        Editor().getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, clock,
                                              { 0.0f, deltaY, false, false, false });
    }

    // Send and Wheel go through the editor's peer, which exists only once the editor has been
    // added to the desktop.
    void PutOnDesktop()
    {
        Editor().setTopLeftPosition (0, 0);
        Editor().setVisible (true);
        Editor().addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    // The begins lookup inserts a zero entry for the parameter; the loops below accept zero
    // counts, so that entry does no harm.
    void ExpectOnlyWholeGesturesOn (const juce::String& parameter, const std::string& what)
    {
        SCOPED_TRACE (what + " on " + parameter.toStdString());
        EXPECT_TRUE (ear.StillOpen().empty());
        EXPECT_TRUE (ear.unmatchedEnds.empty());
        EXPECT_TRUE (ear.nested.empty());
        EXPECT_TRUE (ear.changesOutsideGesture.empty());
        EXPECT_EQ (ear.begins[parameter], ear.ends[parameter]);
        for (const auto& [name, count] : ear.begins)
            EXPECT_TRUE (count == 0 || name == parameter) << name;
        for (const auto& [name, count] : ear.changes)
            EXPECT_TRUE (count == 0 || name == parameter) << name;
    }

    GestureEar ear;
    juce::int64 clock = juce::Time::currentTimeMillis() + 1000000;
};
} // namespace

TEST_F (HostGestureTest, EveryMouseActionOnAnAutomatedKnobIsOneWholeGestureOnItsParameter)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    PutOnDesktop();

    struct Action
    {
        const char* name;
        std::function<void (juce::Point<float>)> run;
    };

    // Each action first moves the mouse to the centre with no button down, so the knob sees the
    // mouse arrive before the press.
    const Action actions[] = {
        { "drag", [this] (juce::Point<float> c)
          {
              Send (c, {});
              Send (c, testmouse::LeftButton());
              // Four moves of 8 px upward each, then the release at 32 px up, where the last move
              // ended.
              for (int step = 1; step <= 4; ++step)
                  Send (c.translated (0.0f, -8.0f * (float) step), testmouse::LeftButton());
              Send (c.translated (0.0f, -32.0f), {});
          } },
        { "drag released off the editor", [this] (juce::Point<float> c)
          {
              Send (c, {});
              Send (c, testmouse::LeftButton());
              Send (c.translated (0.0f, 40.0f), testmouse::LeftButton());
              // The mouse leaves the window with the button held and is released there.
              Send ({ -300.0f, 2000.0f }, testmouse::LeftButton());
              Send ({ -300.0f, 2000.0f }, {});
          } },
        { "double click", [this] (juce::Point<float> c)
          {
              Send (c, {});
              // Two press-release pairs 20 ms apart, close enough together to count as a double
              // click.
              for (int click = 0; click < 2; ++click)
              {
                  Send (c, testmouse::LeftButton());
                  Send (c, {});
              }
          } },
        { "wheel", [this] (juce::Point<float> c)
          {
              Send (c, {});
              for (const float dy : { 0.5f, -0.25f, 0.25f })
                  Wheel (c, dy);
          } },
    };

    int knobsTried = 0;

    for (const auto& panel : gesturePanels)
    {
        for (auto* knob : ShownKnobs (panel.panel))
        {
            const auto centre = CentreInEditor (*knob);
            juce::String parameter;

            for (const auto& action : actions)
            {
                clock += 2000; // no click of the last action pairs with the first of this one
                ear.Clear();
                action.run (centre);

                // The first action, a drag, tells which parameter the knob sets.
                if (parameter.isEmpty())
                    parameter = OnlyChangedParameter();

                // A knob whose drag changed nothing, changed several parameters, or changed one
                // not listed (such as the VCA panels' CTRL and SRC knobs) is dropped after its
                // first action.
                if (std::find (panel.parameters.begin(), panel.parameters.end(), parameter) == panel.parameters.end())
                    break;

                ExpectOnlyWholeGesturesOn (parameter, action.name);
            }

            // Only knobs whose parameter is in the panel's list count toward the 17.
            if (std::find (panel.parameters.begin(), panel.parameters.end(), parameter) != panel.parameters.end())
                ++knobsTried;
        }
    }

    EXPECT_EQ (knobsTried, 3 + 3 + 4 + 4 + 1 + 1 + 1);
}

TEST_F (HostGestureTest, ClosingTheEditorDuringADragEndsTheGesture)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    PutOnDesktop();
    int knobsTried = 0;

    for (const auto& panel : gesturePanels)
    {
        // ShownKnobs is asked again on every pass, because closing and reopening the editor builds
        // new knobs and the earlier pointers no longer refer to them.
        for (size_t k = 0; k < ShownKnobs (panel.panel).size(); ++k)
        {
            const auto centre = CentreInEditor (*ShownKnobs (panel.panel)[k]);
            ear.Clear();
            Send (centre, {});
            Send (centre, testmouse::LeftButton());
            // One move of 20 px upward with the button still down, which leaves a gesture open.
            Send (centre.translated (0.0f, -20.0f), testmouse::LeftButton());
            const auto parameter = OnlyChangedParameter();

            if (std::find (panel.parameters.begin(), panel.parameters.end(), parameter) == panel.parameters.end())
            {
                // A knob not under test is released before the next one is tried.
                Send (centre, {});
                continue;
            }

            ASSERT_EQ (ear.begins[parameter], 1) << parameter;

            // The host closes the window while the button is still down.
            CloseEditor();
            // Closing must end the open gesture, so the ear balances without any release being
            // sent.
            ExpectOnlyWholeGesturesOn (parameter, "editor closed mid-drag");
            ++knobsTried;
            // The SetUp steps again for the new editor; the ear listens on the processor and so
            // stays registered.
            OpenEditor();
            MainPanel().timerCallback();
            PutOnDesktop();
        }
    }

    EXPECT_EQ (knobsTried, 3 + 3 + 4 + 4 + 1 + 1 + 1);
}

TEST_F (HostGestureTest, HostChangesWhileTheUserHoldsAKnobAreNotSentBack)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    PutOnDesktop();

    for (const auto& panel : gesturePanels)
    {
        for (const auto& name : panel.parameters)
        {
            auto& parameter = Param (name);

            // Every parameter of the panel is moved while each shown knob is held in turn, so the
            // held knob is sometimes the one whose parameter moves and sometimes another.
            for (auto* knob : ShownKnobs (panel.panel))
            {
                const auto centre = CentreInEditor (*knob);
                clock += 2000;
                ear.Clear();
                Send (centre, {});
                Send (centre, testmouse::LeftButton());

                // The host's automation plays on while the button is held still; the refresh shows it.
                for (const float value : { 0.2f, 0.7f, 0.4f })
                {
                    // setValue changes the parameter without notifying listeners, so anything the
                    // ear hears comes from the editor answering the refresh.
                    parameter.setValue (value);
                    MainPanel().timerCallback();
                }

                // The knob is released without having moved, so the press and release alone must
                // change nothing.
                Send (centre, {});
                EXPECT_EQ (OnlyChangedParameter(), juce::String()) << name;
                EXPECT_TRUE (ear.StillOpen().empty());
                EXPECT_TRUE (ear.unmatchedEnds.empty());
            }
        }
    }
}

TEST_F (HostGestureTest, TheOutputSwitchOfEachVcaIsOneWholeGesturePerClick)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    PutOnDesktop();

    for (int n = 1; n <= 4; ++n)
    {
        const juce::String parameter = "VCA" + juce::String (n) + ":OutputOn";
        // Found by its component ID "power" inside that VCA's panel.
        auto* power = PanelChild ("vcaPanel" + juce::String (n))->findChildWithID ("power");
        ASSERT_NE (power, nullptr);
        const auto centre = CentreInEditor (*power);

        // Two clicks per VCA turn the switch over and back, leaving it as it was found.
        for (int click = 0; click < 2; ++click)
        {
            const bool wasOn = Param (parameter).getValue() > 0.5f;
            clock += 2000;
            ear.Clear();
            Send (centre, {});
            Send (centre, testmouse::LeftButton());
            Send (centre, {});

            // Each click flips the value and opens exactly one gesture.
            EXPECT_NE (Param (parameter).getValue() > 0.5f, wasOn) << parameter;
            EXPECT_EQ (ear.begins[parameter], 1) << parameter;
            ExpectOnlyWholeGesturesOn (parameter, "click on the output switch");
        }
    }
}

TEST_F (HostGestureTest, SwitchesThatSetSeveralValuesSendEachChangeOnceInsideAGesture)
{
    // A switch of the sync mode brings the other knob into view with the value it kept: the host
    // hears that time parameter change as a gesture of its own, once, and nothing that did not move.
    auto findSwitch = [this] (const juce::String& panel, const juce::String& text) -> juce::Button*
    {
        // Returns the first toggle button in the panel whose text matches, or null if there is
        // none.
        for (auto* c : PanelChild (panel)->getChildren())
            if (auto* b = dynamic_cast<juce::ToggleButton*> (c); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    };
    auto modeBox = [this] (const juce::String& panel) -> juce::ComboBox*
    {
        for (auto* c : PanelChild (panel)->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (c); box != nullptr && box->getNumItems() == 3
                                                                  && box->getItemText (2) == "FREE")
                return box;
        return nullptr;
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool movesATime; // whether the knob coming into view kept another value than the one going
    };

    ASSERT_NE (modeBox ("lfoPanel1"), nullptr);
    ASSERT_NE (modeBox ("lfoPanel2"), nullptr);

    // The cases run in order on one editor, so each starts from the state the last one left: EG1
    // sync and slope 1 sync are each turned on and then off again.
    const Case cases[] = {
        { "EG1 sync on", [&] { findSwitch ("egPanel1", "SYNC")->triggerClick(); }, true },
        { "EG1 sync off", [&] { findSwitch ("egPanel1", "SYNC")->triggerClick(); }, true },
        { "EG3 sync on", [&] { findSwitch ("egPanel3", "SYNC")->triggerClick(); }, false },
        { "slope 1 sync on", [&] { findSwitch ("slopePanel1", "SYNC")->triggerClick(); }, true },
        { "slope 1 sync off", [&] { findSwitch ("slopePanel1", "SYNC")->triggerClick(); }, true },
        { "LFO1 SYNC", [&] { modeBox ("lfoPanel1")->setSelectedId (1, juce::sendNotificationSync); }, false },
        { "LFO1 FREE", [&] { modeBox ("lfoPanel1")->setSelectedId (3, juce::sendNotificationSync); }, false },
        { "LFO2 SYNC", [&] { modeBox ("lfoPanel2")->setSelectedId (1, juce::sendNotificationSync); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ear.Clear();
        c.act();
        // The click's own message and the knobs' later change reports.
        testloop::PumpMessages (100);

        for (const auto& name : ear.changesOutsideGesture)
            ADD_FAILURE() << "without a gesture: " << name;
        // No parameter may be heard more than once per switch.
        for (const auto& [name, count] : ear.changes)
            EXPECT_LE (count, 1) << name;
        EXPECT_TRUE (ear.StillOpen().empty());
        EXPECT_TRUE (ear.unmatchedEnds.empty());
        // changes gains a name only when a change is heard, so it is non-empty exactly when
        // something changed.
        EXPECT_EQ (! ear.changes.empty(), c.movesATime);
    }
}
