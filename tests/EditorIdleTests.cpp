// What the open editor asks to have drawn from one refresh tick to the next: every repaint that climbs
// to the editor's top is recorded while ticks are delivered by hand, the editor being drawn in full
// between them as its window would draw it. An editor left open on a patch that does not change must
// ask for nothing; a change that shows must still be drawn at the next tick.

#include "BusyPatch.h"
#include "EditorTestSupport.h"
#include "TestDisplay.h"

#include "engine/OlvarinAudioProcessor.h"
#include "engine/ScopeBuffer.h"
#include "ui/frame/MainEditorPanel.h"
#include "ui/frame/MainMenuBar.h"

#include <dlfcn.h>
#include <functional>

namespace
{
using editortest::EditorFixture;

// Takes the editor's cached-image slot, through which every repaint of the editor or of anything
// inside it passes on its way to the window; the drawing itself is left as it was.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }
    bool invalidateAll() override { areas.add (owner.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> areas;
};

// Marks a top-level window iconic or normal the way a window manager does (Xvfb runs none), through
// Xlib looked up at run time so that no X name meets the framework's. With a null window it only
// makes sure the display knows the property: the framework looks the name up once, when it connects,
// and takes a display without a window manager's property for one that never minimises.
bool SetWindowManagerState (void* window, bool iconic)
{
    static void* const x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return false;

    auto symbol = [] (const char* name) { return dlsym (x11, name); };
    const auto open = reinterpret_cast<void* (*) (const char*)> (symbol ("XOpenDisplay"));
    const auto atom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (symbol ("XInternAtom"));
    const auto change = reinterpret_cast<int (*) (void*, unsigned long, unsigned long, unsigned long, int, int,
                                                  const unsigned char*, int)> (symbol ("XChangeProperty"));
    const auto sync = reinterpret_cast<int (*) (void*, int)> (symbol ("XSync"));
    const auto close = reinterpret_cast<int (*) (void*)> (symbol ("XCloseDisplay"));

    if (open == nullptr || atom == nullptr || change == nullptr || sync == nullptr || close == nullptr)
        return false;

    auto* display = open (nullptr);
    if (display == nullptr)
        return false;

    constexpr long normalState = 1, iconicState = 3;
    const long state[] = { iconic ? iconicState : normalState, 0 };
    const auto wmState = atom (display, "WM_STATE", 0);
    if (window != nullptr)
        change (display, (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (window), wmState, wmState, 32,
                0 /* replace */, reinterpret_cast<const unsigned char*> (state), 2);
    sync (display, 0);
    close (display);
    return true;
}

struct TickCase
{
    const char* what;
    float scale;
    // Before the editor settles (a page opened, traces shown), and between the ticks that are watched.
    std::function<void (OlvarinAudioProcessor&, OlvarinAudioProcessorEditor&)> setUp, betweenTicks;
    bool drawsEachTick;
};

class EditorIdleTest : public EditorFixture
{
protected:
    // One refresh tick, then the editor drawn whole (as the window does for what was asked).
    void TickAndDraw (OlvarinAudioProcessorEditor& editor)
    {
        editor.timerCallback();
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
};

TEST_F (EditorIdleTest, AnUnchangedPatchAsksForNoDrawingAndAChangeIsDrawnAtTheNextTick)
{
    // One tick's worth of blocks at 48 kHz.
    auto process = [this] (OlvarinAudioProcessor&, auto&) { host.Process (1920); };
    auto vcaCommand = [] (OlvarinAudioProcessorEditor& e, int n, const char* text)
    {
        auto& panel = *e.GetMainPanel();
        panel.ComponentTextParamChanged (panel.findChildWithID ("vcaPanel" + juce::String (n)), 1000, text);
    };
    auto nothing = [] (OlvarinAudioProcessor&, OlvarinAudioProcessorEditor&) {};
    // A view switched on as a restored patch does it, shown by the next tick.
    auto view = [] (const char* name)
    {
        return [name] (OlvarinAudioProcessor& p, OlvarinAudioProcessorEditor&)
        {
            p.FindParameter (name)->setValue (1.0f);
            p.fullRefreshPending = true;
        };
    };

    const TickCase cases[] = {
        { "the default patch with the transport stopped", 1.0f, nothing, nothing, false },
        { "the same at a scale of 1.28", 1.28f, nothing, nothing, false },
        { "all four traces shown", 1.0f,
          [&] (auto&, auto& e) { for (int n = 1; n <= 4; ++n) vcaCommand (e, n, "ShowOscilloscope"); }, nothing, false },
        { "the routing view shown", 1.0f, view ("ViewRouting"), nothing, false },
        { "the waveform editor shown", 1.0f, view ("ViewWaveEditor"), nothing, false },
        { "the About page open", 1.0f,
          [] (auto&, auto& e) { e.ComponentTextParamChanged (e.GetMenuBar(), 0, "About"); }, nothing, false },
        { "the settings page open", 1.0f,
          [] (auto&, auto& e) { e.ComponentTextParamChanged (e.GetMenuBar(), 0, "AudioCVSetting"); }, nothing, false },
        { "a busy patch whose blocks run while the transport is stopped", 1.0f,
          [] (auto& p, auto&) { busypatch::Build (p, busypatch::Mode::Controller7); },
          process, false },
        { "a busy patch playing", 1.0f,
          [&] (auto& p, auto&) { busypatch::Build (p, busypatch::Mode::Controller7); },
          process, true },
        { "a point stored in the shown trace's ring", 1.0f, nothing,
          [high = false] (auto& p, auto&) mutable { high = ! high;
                                                    for (int i = 0; i < 202; ++i) p.scopeBuffers[0]->Push (high ? 0.7f : 0.3f); }, true },
        { "each tick the host moving VCA1's initial gain", 1.0f, nothing,
          [] (auto& p, auto&) { auto* gain = p.FindParameter ("VCA1:InitalGain");
                                gain->setValueNotifyingHost (gain->getValue() > 0.5f ? 0.2f : 0.8f); }, true },
        { "traces switched on and off in turn", 1.0f, nothing,
          [&, shown = false] (auto&, auto& e) mutable { vcaCommand (e, 2, (shown = ! shown) ? "ShowOscilloscope" : "HideOscilloscope"); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WriteSettings ("<UiScale Factor=\"" + juce::String (c.scale) + "\"/>");
        host.playHead.playing = c.drawsEachTick && juce::String (c.what).contains ("playing");
        host.processor->prepareToPlay (48000.0, 1920);

        auto& editor = OpenEditor();
        editor.setVisible (true);
        auto* recorder = new RepaintRecorder (editor);
        editor.setCachedComponentImage (recorder);
        c.setUp (*host.processor, editor);

        for (int i = 0; i < 3; ++i)
            TickAndDraw (editor);

        const auto scope = editor.GetMainPanel()->findChildWithID ("scopeDisplay");
        ASSERT_NE (scope, nullptr);
        const auto scopeArea = editor.getLocalArea (scope, scope->getLocalBounds());

        for (int tick = 0; tick < 5; ++tick)
        {
            recorder->areas.clear();
            c.betweenTicks (*host.processor, editor);
            TickAndDraw (editor);

            if (c.drawsEachTick)
                EXPECT_TRUE (recorder->areas.containsRectangle (scopeArea)) << "tick " << tick << ": the change is not drawn";
            else
                EXPECT_TRUE (recorder->areas.isEmpty()) << "tick " << tick << ": asked to draw "
                                                        << recorder->areas.getBounds().toString() << " again";
        }

        CloseEditor();
    }
}

TEST_F (EditorIdleTest, AMinimisedWindowIsNotDrawnAndIsDrawnAgainWhenItComesBack)
{
    if (! SetWindowManagerState (nullptr, false) || ! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    host.processor->prepareToPlay (48000.0, 1920);
    busypatch::Build (*host.processor, busypatch::Mode::Controller7);

    auto& editor = OpenEditor();
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* recorder = new RepaintRecorder (editor);
    editor.setCachedComponentImage (recorder);

    for (int i = 0; i < 3; ++i)
        TickAndDraw (editor);

    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (SetWindowManagerState (peer->getNativeHandle(), true));
    if (! peer->isMinimised())
        GTEST_SKIP() << "this process met the display before the window manager's property existed there "
                        "(an earlier test in the same run); run it on its own, as ctest does";

    // The patch plays on: the oscilloscope's rings move at every tick.
    for (int tick = 0; tick < 5; ++tick)
    {
        recorder->areas.clear();
        host.Process (1920);
        TickAndDraw (editor);
        EXPECT_TRUE (recorder->areas.isEmpty()) << "tick " << tick << ": a minimised window asked to draw "
                                                << recorder->areas.getBounds().toString();
    }

    ASSERT_TRUE (SetWindowManagerState (peer->getNativeHandle(), false));
    ASSERT_FALSE (peer->isMinimised());
    recorder->areas.clear();
    host.Process (1920);
    editor.timerCallback();

    const auto* scope = editor.GetMainPanel()->findChildWithID ("scopeDisplay");
    EXPECT_TRUE (recorder->areas.containsRectangle (editor.getLocalArea (scope, scope->getLocalBounds())))
        << "the window came back with an old picture";
}
} // namespace
