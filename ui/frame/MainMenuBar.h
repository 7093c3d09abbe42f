#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <functional>

class OlvarinAudioProcessor;

namespace juce { class AudioProcessor; }

/** The 24-pixel strip across the top of the editor: the "> MENU" popup (load and save a preset,
    settings, reset of the interface scale, About), the two page tabs (main page, Caldrin's editor)
    and the maker's wordmark at the right end of the visible width.

    Everything it does is reported to its listener (the editor) as a text command; only loading and
    saving presets it starts itself, through the asynchronous preset choosers.

    Message thread only. The popup menu is asynchronous: its result arrives after mouseDown has
    returned, and is dropped if the bar has been deleted meanwhile.
*/
class MainMenuBar : public juce::Component
{
public:
    // Ids of the popup menu's items.
    enum MenuItem { loadPresetItem = 11, savePresetItem = 12, settingsItem = 21, resetScaleItem = 22, aboutItem = 9 };

    // The file operations behind the LOAD PRESET and SAVE PRESET items (the preset choosers by
    // default); tests replace them to see which one a menu command reaches.
    struct PresetActions
    {
        std::function<void (juce::AudioProcessor&)> load, save;
    };

    explicit MainMenuBar (OlvarinAudioProcessor* processor);
    ~MainMenuBar() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** 0 main page, 1 Caldrin's page; repainted by the caller's next repaint. */
    void SetSelectedTab (int tab);
    /** Whether the second tab is shown and clickable. */
    void SetSeqTabAvailable (bool available);
    /** The visible width in design pixels: the wordmark sits at its right end. */
    void SetMenuWidth (float width);

    int GetSelectedTab() const noexcept { return selectedTab; }
    bool IsSeqTabAvailable() const noexcept { return seqTabAvailable; }
    float GetMenuWidth() const noexcept { return menuWidth; }
    juce::Label& GetMenuLabel() noexcept { return menuLabel; }

    /** What a chosen popup item does (0, a dismissed menu, does nothing). Called by the menu's
        asynchronous callback. */
    void RunMenuCommand (int itemId);
    void SetPresetActions (PresetActions actions);

    /** The popup menu as the "> MENU" label shows it. */
    static juce::PopupMenu BuildMenu();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void Send (const juce::String& command);
    void BuildTabShapes();

    ComponentParamBroadcaster listeners;
    OlvarinAudioProcessor* const processor;
    int selectedTab = 0;
    bool seqTabAvailable = false;
    float menuWidth = 840.0f;
    PresetActions presetActions;

    juce::Label menuLabel;

    juce::Path barLeft, barRight, barFull, tab1, tab2, tab2Behind;
    const juce::Path makerWordmark, mainCaption, caldrinCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuBar)
};
