#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "ui/frame/ComponentParamChangedListener.h"

class OlvarinAudioProcessor;
class CaldrinPlugin;
class QV_LookAndFeel_V1;
class UIMainBackground;
class MainEditorPanel;
class MainMenuBar;
class MainSplashScreen;
class VX8Component;
class VX8Window;

/** The plug-in's editor: one fixed design of 840 x 718 pixels inside the content component
    "mainRescaleComp", shown at any scale of at least 0.5 by one affine transform on that component.
    The corner resizer changes the scale within the display's user area; the chosen scale is stored
    in the settings file for every instance. In the Standalone app the window's own border does the
    same.

    It owns the look-and-feel, the backdrop, the main panel, the menu bar, the version label, the
    overlay page when one is open, the hosted sequencer's editor in its panel or window and the tooltip
    window that shows the tips of its controls (the About page's link) inside the scaled design. It is the
    top listener of the interface: the text commands of the menu bar, the overlay and the main panel
    end here. Its 40 ms timer notices a sequencer loaded by a state restore, stores a scale left by
    the Standalone app's window border and runs the main panel's refresh pass.

    Threads: everything here, construction and destruction included, runs on the message thread.
    Asynchronous completions (the sequencer's load) reach it only through a SafePointer, so they are
    dropped once the editor is closed.
*/
class OlvarinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer,
                                    public ComponentParamChangedListener
{
public:
    static constexpr float baseWidth = 840.0f;
    static constexpr float baseHeight = 718.0f;
    static constexpr float minScale = 0.5f;
    static constexpr int timerPeriodMs = 40;

    explicit OlvarinAudioProcessorEditor (OlvarinAudioProcessor* processor);
    /** The processor's editor factory (OlvarinAudioProcessor::SetEditorFactory). */
    static juce::AudioProcessorEditor* CreateFor (OlvarinAudioProcessor& processor);
    ~OlvarinAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Heard for every press on the main panel and the menu bar, after the pressed component's own. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    /** A VST3 host's content scale, on top of the editor's own scale (the wrapper calls it). */
    void setScaleFactor (float newScale) override;

    void timerCallback() override;

    void ComponentParamChanged (juce::Component* source, int index, float value) override;
    void ComponentParamGestureBegin (juce::Component* source, int index) override;
    void ComponentParamGestureEnd (juce::Component* source, int index) override;
    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override;

    /** The hosted sequencer's editor in the panel below the menu bar, in place of the main panel. */
    void VXShowComponent();
    /** The main panel back in place of the hosted sequencer's editor. */
    void VXHideComponent();
    /** The hosted sequencer's editor in a desktop window of its own. */
    void VXOpenWindow();

    float GetCurrentScale() const noexcept { return currentScale; }
    bool IsExtWindowMode() const noexcept { return extWindowMode; }
    const juce::ComponentBoundsConstrainer& GetResizeConstrainer() const noexcept { return constrainer; }
    MainEditorPanel* GetMainPanel() const noexcept { return mainPanel.get(); }
    MainMenuBar* GetMenuBar() const noexcept { return menuBar.get(); }
    MainSplashScreen* GetOverlay() const noexcept { return overlay.get(); }
    juce::Component* GetContentComponent() const noexcept { return contentComponent.get(); }
    juce::Component* GetResizer() const noexcept { return resizer.get(); }

    /** The largest scale whose editor the resizer allows on this display (at least minScale). */
    float GetMaximumScale() const noexcept;

private:
    OlvarinAudioProcessor& GetOlvarinProcessor() const noexcept;
    void SetUpConstrainer();
    void ApplyScale (float scale);
    void OpenOverlay (const juce::String& pageKey);
    void CloseOverlay();
    void RefreshCaldrinModule (bool tabAvailableWhenLoaded);
    void HandleMenuCommand (const juce::String& text);
    void HandleOverlayCommand (const juce::String& text);
    void HandleMainPanelCommand (const juce::String& text);
    void LoadHostedSequencer();
    void CloseHostedWindow();
    // The close button of the hosted sequencer's window.
    void OnHostedWindowClosed();
    // "OvUIScale" of the hosted sequencer = currentScale x 0.5, through its panel and its window.
    void SendScaleToHostedViews();
    // The Caldrin module panel back to LOAD when a load it announced has failed.
    void CheckHostedLoadFailed();
    void ReleaseLookAndFeel();

    std::unique_ptr<QV_LookAndFeel_V1> lookAndFeel;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    juce::ComponentBoundsConstrainer constrainer;
    float currentScale = 1.0f;
    // In the Standalone app: its window's border changed the scale while the mouse was held; the
    // scale is stored once the mouse is let go.
    bool scaleLeftByWindow = false;
    // The host's content scale last passed to setScaleFactor.
    float hostScaleFactor = 1.0f;
    CaldrinPlugin* noticedHost = nullptr;
    std::unique_ptr<VX8Window> hostedWindow;
    juce::String savedWindowState;
    std::unique_ptr<VX8Component> hostedPanel;
    bool extWindowMode = false;
    const juce::Rectangle<int> overlayBounds { 0, 0, 840, 718 };
    std::unique_ptr<MainSplashScreen> overlay;
    const float aspectRatio = baseWidth / baseHeight;
    std::unique_ptr<juce::Component> contentComponent;
    std::unique_ptr<UIMainBackground> mainBackground;
    std::unique_ptr<MainEditorPanel> mainPanel;
    std::unique_ptr<MainMenuBar> menuBar;
    std::unique_ptr<juce::Label> versionLabel;
    // Shows a control's tip after the pointer rests on it. A child of the scaled content component, not
    // a window of its own: plug-in editors open no desktop windows of their own, the tip is drawn at
    // the interface's scale like the popup menus, through the editor's look-and-feel, and it goes with
    // the editor. It never takes the keyboard and draws nothing until a tip is due.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OlvarinAudioProcessorEditor)
};
