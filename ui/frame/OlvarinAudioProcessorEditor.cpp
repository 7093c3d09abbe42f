#include "ui/frame/OlvarinAudioProcessorEditor.h"

#include "engine/CaldrinPlugin.h"
#include "engine/CustomSettingsFile.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/MainEditorPanel.h"
#include "ui/frame/MainMenuBar.h"
#include "ui/frame/MainSplashScreen.h"
#include "ui/frame/QV_LookAndFeel_V1.h"
#include "ui/frame/ScaledCornerResizer.h"
#include "ui/frame/UIMainBackground.h"
#include "ui/frame/VX8Component.h"
#include "ui/frame/VX8Window.h"
#include "ui/panels/UIVX8Module.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const juce::String pluginVersion { OLVARIN_VERSION_STRING };

constexpr float menuBarHeight = 24.0f;
// Without a display (a headless host or test) the resizer stops at twice the design size.
constexpr float headlessMaximumScale = 2.0f;

// The look-and-feels of the editors that are open in this process, oldest first. Each new editor
// makes its own the process default; when the default's editor closes, an open editor's look-and-feel
// takes over, so that popup menus and message boxes of the remaining editors keep their look and no
// deleted look-and-feel is ever left as the default. Message thread only.
std::vector<juce::LookAndFeel*>& OpenEditorLookAndFeels()
{
    static std::vector<juce::LookAndFeel*> lookAndFeels;
    return lookAndFeels;
}

enum CaldrinModuleState { moduleUnavailable = 0, moduleAvailable = 1, moduleLoaded = 2, moduleWindowShown = 3 };
} // namespace

OlvarinAudioProcessorEditor::OlvarinAudioProcessorEditor (OlvarinAudioProcessor* p)
    : juce::AudioProcessorEditor (p)
{
    SetUpConstrainer();
    setResizable (true, false);
    // Hosts ask the editor's constrainer which size they may give it (a VST3 host before it resizes
    // the window): the same one as the resizer's, so a host's resize keeps the design's proportions.
    setConstrainer (&constrainer);

    lookAndFeel = std::make_unique<QV_LookAndFeel_V1>();
    setLookAndFeel (lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    OpenEditorLookAndFeels().push_back (lookAndFeel.get());

    contentComponent = std::make_unique<juce::Component> ("new component");
    addAndMakeVisible (*contentComponent);

    mainBackground = std::make_unique<UIMainBackground>();
    contentComponent->addAndMakeVisible (*mainBackground);
    mainPanel = std::make_unique<MainEditorPanel> (p);
    mainPanel->setComponentID ("mainPanel");
    contentComponent->addAndMakeVisible (*mainPanel);
    menuBar = std::make_unique<MainMenuBar> (p);
    menuBar->setComponentID ("menuBar");
    contentComponent->addAndMakeVisible (*menuBar);

    versionLabel = std::make_unique<juce::Label> ("new label");
    versionLabel->setComponentID ("versionLabel");
    contentComponent->addAndMakeVisible (*versionLabel);
    versionLabel->setJustificationType (juce::Justification::centredLeft);
    versionLabel->setEditable (false, false, false);
    versionLabel->setColour (juce::Label::textColourId, juce::Colour (0x48ffffff));
    versionLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    versionLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    // Popup menus look for this ID to place themselves inside the scaled design.
    contentComponent->setComponentID ("mainRescaleComp");

    resizer = std::make_unique<ScaledCornerResizer> (this, &constrainer);
    contentComponent->addAndMakeVisible (*resizer);
    resizer->addMouseListener (this, true);

    // Stays above the pages opened later: it is always on top among its siblings.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (contentComponent.get());

    menuBar->AddListener (this);
    menuBar->SetMenuWidth (baseWidth);
    mainPanel->AddListener (this);

    // The keyboard rests with the editor, which uses no key, unless the user picks a control that
    // takes keys. Otherwise the framework hands it to the first box or switch near a click (or in the
    // whole editor when the window gains focus), where Return or an arrow key changes a setting the
    // user never touched instead of reaching the host.
    setWantsKeyboardFocus (true);
    mainPanel->addMouseListener (this, true);
    menuBar->addMouseListener (this, true);

    versionLabel->setText ("V" + pluginVersion, juce::dontSendNotification);
    versionLabel->setFont (juce::Font ("Bitstream_Mono", 9.0f, juce::Font::plain));

    ApplyScale (ReadUiScale());

    extWindowMode = ReadExtWindowEnabled();
    mainPanel->GetVX8Module()->SetExternalWindowMode (extWindowMode);

    startTimer (timerPeriodMs);
}

juce::AudioProcessorEditor* OlvarinAudioProcessorEditor::CreateFor (OlvarinAudioProcessor& processor)
{
    return new OlvarinAudioProcessorEditor (&processor);
}

OlvarinAudioProcessorEditor::~OlvarinAudioProcessorEditor()
{
    stopTimer();
    // The constrainer is a member, gone before the base editor that refers to it.
    setConstrainer (nullptr);

    auto destroy = [] (auto& owned) { auto doomed = std::move (owned); doomed.reset(); };

    destroy (tooltipWindow);
    destroy (contentComponent);
    destroy (mainBackground);
    destroy (mainPanel);
    destroy (menuBar);
    destroy (versionLabel);
    ReleaseLookAndFeel();
    destroy (hostedPanel);
    destroy (hostedWindow);
    destroy (overlay);
    destroy (resizer);
}

void OlvarinAudioProcessorEditor::ReleaseLookAndFeel()
{
    setLookAndFeel (nullptr);

    auto& open = OpenEditorLookAndFeels();
    open.erase (std::remove (open.begin(), open.end(), lookAndFeel.get()), open.end());

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (open.empty() ? nullptr : open.back());

    auto doomed = std::move (lookAndFeel);
    doomed.reset();
}

OlvarinAudioProcessor& OlvarinAudioProcessorEditor::GetOlvarinProcessor() const noexcept
{
    return static_cast<OlvarinAudioProcessor&> (processor);
}

//==============================================================================
// Size and scale

void OlvarinAudioProcessorEditor::SetUpConstrainer()
{
    auto maxWidth = (int) (baseWidth * headlessMaximumScale);
    auto maxHeight = (int) (baseHeight * headlessMaximumScale);

    // Hosts may open editors where JUCE sees no display at all (no X server): keep the fallback then.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // A host's content scale enlarges the whole editor on the screen: the limits are in the
        // editor's own pixels, so the screen holds that many fewer of them.
        const auto hostScale = juce::jmax (1.0f, juce::Component::getApproximateScaleFactorForComponent (this));
        maxWidth = (int) ((float) display->userArea.getWidth() / hostScale);
        maxHeight = (int) ((float) display->userArea.getHeight() * 0.9f / hostScale);
    }

    const auto minWidth = (int) (baseWidth * minScale);
    const auto minHeight = (int) (baseHeight * minScale);
    constrainer.setSizeLimits (minWidth, minHeight, juce::jmax (minWidth, maxWidth), juce::jmax (minHeight, maxHeight));
    constrainer.setFixedAspectRatio ((double) aspectRatio);
}

float OlvarinAudioProcessorEditor::GetMaximumScale() const noexcept
{
    const auto widthScale = (float) constrainer.getMaximumWidth() / baseWidth;
    const auto heightScale = (float) constrainer.getMaximumHeight() / baseHeight;
    return juce::jmax (minScale, juce::jmin (widthScale, heightScale));
}

void OlvarinAudioProcessorEditor::ApplyScale (float scale)
{
    // A stored scale may come from a larger display or a hand-edited file: never open larger than the
    // resizer could have made the editor here (a huge factor would ask for a gigantic backing image).
    if (! std::isfinite (scale))
        scale = 1.0f;

    scale = juce::jlimit (minScale, GetMaximumScale(), scale);
    contentComponent->setTransform (juce::AffineTransform::scale (scale));
    setSize ((int) (baseWidth * scale), (int) (scale * baseHeight));
}

void OlvarinAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);

    // Wrappers pass the host's scale at every opening, mostly unchanged: only a change moves anything.
    if (newScale == hostScaleFactor)
        return;

    hostScaleFactor = newScale;

    if (hostedPanel != nullptr)
        hostedPanel->SetHostScaleFactor (newScale);

    // The sequencer's page keeps its own fixed size; the main page's limits come back with it.
    if (hostedPanel != nullptr && hostedPanel->isVisible())
        return;

    SetUpConstrainer();

    // The user's scale, as far as the screen holds it at the host's scale: one that filled the screen
    // unscaled would now reach past it, the corner out of reach, and comes back when the host's scale
    // does. The wrapper gives the editor its former size back after this call, so the new size
    // follows on the next message; the stored scale stays the user's choice.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<OlvarinAudioProcessorEditor> (this)]
    {
        auto* editor = safeThis.getComponent();

        if (editor == nullptr || (editor->hostedPanel != nullptr && editor->hostedPanel->isVisible()))
            return;

        const auto wanted = juce::jlimit (minScale, editor->GetMaximumScale(), ReadUiScale());

        if (std::abs (wanted - editor->currentScale) * baseWidth >= 1.0f)
            editor->ApplyScale (wanted);
    });
}

void OlvarinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff303336));
}

void OlvarinAudioProcessorEditor::resized()
{
    // resized runs from setSize inside the constructor before every child exists.
    if (contentComponent == nullptr || resizer == nullptr)
        return;

    contentComponent->setBounds (0, 0, 1040, 720);
    mainBackground->setBounds (0, 0, 840, 720);
    mainPanel->setBounds (0, 24, 840, 696);
    menuBar->setBounds (0, 0, 1760, 24);
    versionLabel->setBounds (676, 696, 79, 22);

    if (hostedPanel == nullptr || ! hostedPanel->isVisible())
    {
        resizer->setBounds (828, 706, 12, 12);

        // The width alone decides the scale; a host that squeezes the view to nothing keeps the last one.
        if (getWidth() > 0)
        {
            const auto previousScale = currentScale;
            currentScale = (float) getWidth() / baseWidth;
            contentComponent->setTransform (juce::AffineTransform::scale (currentScale));

            // The Standalone app's window is resized by its own border too: the scale the user leaves
            // it at is kept like the corner resizer's, once the mouse is let go (timerCallback).
            if (currentScale != previousScale && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone
                && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                scaleLeftByWindow = true;
        }
    }

    if (hostedPanel != nullptr)
        hostedPanel->setTopLeftPosition (0, (int) (currentScale * menuBarHeight));
}

void OlvarinAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.originalComponent;
    auto* focused = getCurrentlyFocusedComponent();

    // The control pressed (or the one holding it) took the keyboard: it is the user's choice.
    if (focused == nullptr || focused == pressed || focused->isParentOf (pressed) || pressed->isParentOf (focused))
        return;

    // Anything else holding the keyboard now was handed it by the framework or kept it from an
    // earlier click: a press on a knob or on the background leaves no control with the keys.
    grabKeyboardFocus();
}

void OlvarinAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != resizer.get())
        return;

    scaleLeftByWindow = false;
    WriteUiScale (currentScale);
    SendScaleToHostedViews();
}

void OlvarinAudioProcessorEditor::focusGained (FocusChangeType)
{
    // The window regaining focus hands the keyboard to the editor itself; with a page open the page
    // keeps it, or Tab would go on to the controls under the page.
    if (overlay != nullptr && overlay->isShowing())
        overlay->TakeKeyboardFocus();
}

void OlvarinAudioProcessorEditor::focusLost (FocusChangeType)
{
}

//==============================================================================
// Refresh

void OlvarinAudioProcessorEditor::timerCallback()
{
    auto& host = *GetOlvarinProcessor().caldrinHost;

    // A sequencer that a state restore loaded shows up here, once per loading.
    if (host.IsLoaded() && noticedHost == nullptr)
    {
        noticedHost = &host;
        mainPanel->GetVX8Module()->SetModuleState (moduleLoaded, false);

        if (! extWindowMode)
            menuBar->SetSeqTabAvailable (true);
    }

    if (scaleLeftByWindow && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        scaleLeftByWindow = false;
        WriteUiScale (currentScale);
        SendScaleToHostedViews();
    }

    CheckHostedLoadFailed();
    mainPanel->timerCallback();
}

//==============================================================================
// Commands

void OlvarinAudioProcessorEditor::ComponentParamChanged (juce::Component*, int, float)
{
}

void OlvarinAudioProcessorEditor::ComponentParamGestureBegin (juce::Component*, int)
{
}

void OlvarinAudioProcessorEditor::ComponentParamGestureEnd (juce::Component*, int)
{
}

void OlvarinAudioProcessorEditor::ComponentTextParamChanged (juce::Component* source, int, juce::String text)
{
    if (source == nullptr)
        return;

    if (source == menuBar.get())
        HandleMenuCommand (text);
    else if (overlay != nullptr && source == overlay.get())
        HandleOverlayCommand (text);
    else if (source == mainPanel.get())
        HandleMainPanelCommand (text);
}

void OlvarinAudioProcessorEditor::HandleMenuCommand (const juce::String& text)
{
    // Whatever the menu does, the main page comes back first.
    if (hostedPanel != nullptr && hostedPanel->isVisible())
        VXHideComponent();

    if (text == "AudioCVSetting" || text == "About")
    {
        OpenOverlay (text);
    }
    else if (text == "ResetUIScale")
    {
        contentComponent->setTransform (juce::AffineTransform::scale (1.0f));
        setSize ((int) baseWidth, (int) baseHeight);
        WriteUiScale (currentScale);
        SendScaleToHostedViews();
    }
    else if (text == "ShowSEQ")
    {
        VXShowComponent();
    }
    else if (text == "ShowOV7391")
    {
        VXHideComponent();
    }

    repaint();
}

void OlvarinAudioProcessorEditor::OpenOverlay (const juce::String& pageKey)
{
    CloseOverlay();
    overlay = std::make_unique<MainSplashScreen> (pageKey);
    overlay->setComponentID ("overlay");
    contentComponent->addAndMakeVisible (*overlay);
    overlay->setBounds (overlayBounds);
    overlay->AddListener (this);
    overlay->TakeKeyboardFocus();
}

void OlvarinAudioProcessorEditor::CloseOverlay()
{
    // Called from inside the overlay's own notification: its sender loop stops after this listener.
    auto doomed = std::move (overlay);

    if (doomed != nullptr && contentComponent != nullptr)
    {
        // The framework hands the keyboard of a removed page to the first box of the main page.
        const bool hadKeyboard = doomed->hasKeyboardFocus (true);
        contentComponent->removeChildComponent (doomed.get());

        if (hadKeyboard)
            grabKeyboardFocus();
    }
}

void OlvarinAudioProcessorEditor::HandleOverlayCommand (const juce::String& text)
{
    if (text == "Close")
    {
        CloseOverlay();
    }
    else if (text == "audio_cv_enable" || text == "audio_cv_disable")
    {
        mainPanel->SetAudioCvAvailable (text == "audio_cv_enable");
    }
    else if (text == "vx8_ext_window_enable")
    {
        extWindowMode = true;
        savedWindowState = {};
        mainPanel->GetVX8Module()->SetExternalWindowMode (true);
        hostedPanel.reset();
        RefreshCaldrinModule (false);
    }
    else if (text == "vx8_ext_window_disable")
    {
        extWindowMode = false;
        savedWindowState = {};
        mainPanel->GetVX8Module()->SetExternalWindowMode (false);
        hostedWindow.reset();
        RefreshCaldrinModule (true);
    }
}

void OlvarinAudioProcessorEditor::RefreshCaldrinModule (bool tabAvailableWhenLoaded)
{
    auto& host = *GetOlvarinProcessor().caldrinHost;
    auto* module = mainPanel->GetVX8Module();

    if (host.IsLoaded())
    {
        // Choosing the external mode again leaves its open window open: the button then offers HIDE.
        // A window closed by its close button is hidden until its deletion and counts as closed.
        const bool windowShown = hostedWindow != nullptr && hostedWindow->isVisible();
        module->SetModuleState (windowShown ? moduleWindowShown : moduleLoaded, true);
        menuBar->SetSelectedTab (0);
        menuBar->SetSeqTabAvailable (tabAvailableWhenLoaded);
    }
    else
    {
        module->SetModuleState (host.IsPluginFileAvailable() ? moduleAvailable : moduleUnavailable, true);
    }
}

void OlvarinAudioProcessorEditor::HandleMainPanelCommand (const juce::String& text)
{
    auto& host = *GetOlvarinProcessor().caldrinHost;

    if (text == "LoadVX8")
    {
        LoadHostedSequencer();
    }
    else if (text == "UnloadVX8")
    {
        CloseHostedWindow();

        if (hostedPanel != nullptr)
        {
            VXHideComponent();
            hostedPanel.reset();
        }

        // The tab goes with the sequencer, also when its page was never shown (a sequencer that a
        // restore loaded offers the tab before any panel exists).
        menuBar->SetSeqTabAvailable (false);

        // The sequencer's editor is gone with its panel or window before the instance itself goes.
        host.UnloadPlugin();

        // A sequencer that a state or preset load brings back later must be noticed again.
        noticedHost = nullptr;
        mainPanel->GetVX8Module()->SetModuleState (moduleAvailable, true);
    }
    else if (text == "ShowVX8")
    {
        VXOpenWindow();
    }
    else if (text == "HideVX8")
    {
        CloseHostedWindow();
        mainPanel->GetVX8Module()->SetModuleState (moduleLoaded, false);
    }
}

void OlvarinAudioProcessorEditor::LoadHostedSequencer()
{
    // The creation completes later on the message thread, possibly after this editor has closed (and
    // the host keeps a callback of a failed load for the next one): reach the editor only if it lives.
    const juce::Component::SafePointer<OlvarinAudioProcessorEditor> safeThis (this);

    GetOlvarinProcessor().caldrinHost->LoadWithCallback ([safeThis] (CaldrinPlugin& host)
    {
        auto* editor = safeThis.getComponent();

        if (editor == nullptr)
            return;

        editor->noticedHost = &host;

        if (editor->extWindowMode)
            editor->VXOpenWindow();
        else
            editor->VXShowComponent();
    });
}

void OlvarinAudioProcessorEditor::CloseHostedWindow()
{
    if (hostedWindow == nullptr)
        return;

    // The next window opens where the user left this one.
    savedWindowState = hostedWindow->getWindowStateAsString();
    hostedWindow.reset();
}

//==============================================================================
// The hosted sequencer's views: its panel in place of the main page and its own desktop window.

void OlvarinAudioProcessorEditor::VXShowComponent()
{
    auto& host = *GetOlvarinProcessor().caldrinHost;

    if (! host.IsLoaded())
        return;

    // The sequencer has one editor: a window that shows it gives it back first.
    if (hostedWindow != nullptr)
    {
        CloseHostedWindow();
        mainPanel->GetVX8Module()->SetModuleState (moduleLoaded, true);
    }

    if (hostedPanel == nullptr)
    {
        hostedPanel = std::make_unique<VX8Component> (this, &host);
        hostedPanel->SetHostScaleFactor (hostScaleFactor);
        hostedPanel->setComponentID ("hostedPanel");
        hostedPanel->setTopLeftPosition (0, (int) (currentScale * menuBarHeight));
        addChildComponent (*hostedPanel);
    }

    menuBar->SetSeqTabAvailable (true);
    menuBar->SetSelectedTab (1);
    mainPanel->setVisible (false);

    if (! hostedPanel->ShowHostedEditor (currentScale, menuBarHeight))
    {
        // Nothing to show (no editor, or one of no size): the main page stays.
        menuBar->SetSelectedTab (0);
        menuBar->repaint();
        mainPanel->setVisible (true);
        return;
    }

    // The bar's right-hand part follows the sequencer's width at scale 1.
    menuBar->SetMenuWidth ((float) hostedPanel->getWidth() / currentScale);

    // The sequencer's page has the sequencer's size: a host resizing the window (a VST3 host asks the
    // constrainer first, an LV2 host's size is fitted to it) keeps it rather than giving the page the
    // main design's proportions. The main page's limits come back with it.
    constrainer.setSizeLimits (getWidth(), getHeight(), getWidth(), getHeight());
    constrainer.setFixedAspectRatio ((double) getWidth() / (double) juce::jmax (1, getHeight()));

    // A page opened while the sequencer was loading would stay under its view, the page's CLOSE
    // button and the menu bar out of reach: the sequencer's page replaces it.
    CloseOverlay();
}

void OlvarinAudioProcessorEditor::VXHideComponent()
{
    // Gives the sequencer its editor back and this editor its size before; the panel stays, hidden,
    // with the sequencer's measured size, for the next showing.
    if (hostedPanel != nullptr)
        hostedPanel->HideHostedEditor();

    SetUpConstrainer();
    menuBar->SetSelectedTab (0);
    menuBar->SetMenuWidth ((float) getWidth() / currentScale);
    mainPanel->setVisible (true);
}

void OlvarinAudioProcessorEditor::VXOpenWindow()
{
    auto& host = *GetOlvarinProcessor().caldrinHost;

    if (! host.IsLoaded())
        return;

    // The sequencer has one editor: whoever shows it now gives it back before a new window asks for
    // it, so it is never held twice (and never deleted by a window that no longer shows it).
    if (hostedPanel != nullptr && hostedPanel->IsShowingHostedEditor())
        VXHideComponent();

    CloseHostedWindow();

    hostedWindow = std::make_unique<VX8Window> (this, &host, currentScale);

    if (! hostedWindow->HasHostedEditor())
    {
        hostedWindow.reset();
        mainPanel->GetVX8Module()->SetModuleState (moduleLoaded, true);
        return;
    }

    hostedWindow->SetCloseCallback ([safeThis = juce::Component::SafePointer<OlvarinAudioProcessorEditor> (this)]
                                    {
                                        if (auto* editor = safeThis.getComponent())
                                            editor->OnHostedWindowClosed();
                                    });

    if (savedWindowState.isNotEmpty())
        hostedWindow->restoreWindowStateFromString (savedWindowState);

    mainPanel->GetVX8Module()->SetModuleState (moduleWindowShown, false);
}

void OlvarinAudioProcessorEditor::OnHostedWindowClosed()
{
    if (hostedWindow == nullptr)
        return;

    // This runs inside the window's own close-button handler: deleting the window here would pull it
    // from under that call. It is hidden now and deleted on the next message, unless something else
    // (a new window, an unload, this editor closing) has deleted it meanwhile.
    savedWindowState = hostedWindow->getWindowStateAsString();
    hostedWindow->setVisible (false);
    mainPanel->GetVX8Module()->SetModuleState (moduleLoaded, false);

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<OlvarinAudioProcessorEditor> (this),
                                      closing = juce::Component::SafePointer<VX8Window> (hostedWindow.get())]
                                     {
                                         auto* editor = safeThis.getComponent();

                                         if (editor != nullptr && closing != nullptr && editor->hostedWindow.get() == closing.getComponent())
                                             editor->hostedWindow.reset();
                                     });
}

void OlvarinAudioProcessorEditor::SendScaleToHostedViews()
{
    if (hostedPanel != nullptr)
        hostedPanel->SetHostedScale (currentScale);

    if (hostedWindow != nullptr)
        hostedWindow->SetHostedScale (currentScale);
}

void OlvarinAudioProcessorEditor::CheckHostedLoadFailed()
{
    // LOAD shows the loaded look at once; a creation that then failed leaves nothing loaded and nothing
    // loading, and the module panel goes back to offering LOAD.
    auto& host = *GetOlvarinProcessor().caldrinHost;
    auto* module = mainPanel->GetVX8Module();
    const int state = module->GetModuleState();

    if ((state == moduleLoaded || state == moduleWindowShown) && ! host.IsLoaded() && ! host.IsLoading())
        module->SetModuleState (host.IsPluginFileAvailable() ? moduleAvailable : moduleUnavailable, true);
}
