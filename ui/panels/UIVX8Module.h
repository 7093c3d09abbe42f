#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

/** The Caldrin module panel at the right end of the module row: whether the sequencer's plug-in file
    is there, LOAD and UNLOAD, and in external-window mode a SHOW/HIDE button for its window.

    It changes no parameter and holds no engine state: it sends the commands "LoadVX8", "UnloadVX8",
    "ShowVX8" and "HideVX8" to its listener (the main panel, which relays them to the editor) and shows
    whatever state the editor sets.

    Message thread only: constructed by the main panel; SetModuleState and SetExternalWindowMode are
    called by the main panel and the editor; the two listener callbacks come from JUCE.
*/
class UIVX8Module : public juce::Component,
                    private juce::Button::Listener,
                    private juce::ComboBox::Listener
{
public:
    /** The states the panel shows. */
    enum State
    {
        notAvailable = 0,   // no plug-in file beside our bundle
        available = 1,      // file there, nothing loaded
        loadedHidden = 2,   // loaded, external window not shown
        loadedShown = 3     // loaded, external window shown
    };

    enum ComboItem { loadItem = 1, unloadItem = 2 };

    UIVX8Module();
    ~UIVX8Module() override;

    void AddListener (ComponentParamChangedListener* listener);

    /** Applies a state's look. Unforced, the current state is not applied again; a state outside
        0..3 is stored and changes nothing else. */
    void SetModuleState (int state, bool force);
    /** Stores where Caldrin's editor opens; it shows from the next state change on. */
    void SetExternalWindowMode (bool on);

    int GetModuleState() const noexcept { return moduleState; }
    bool IsWindowShown() const noexcept { return windowShown; }
    bool IsExternalWindowMode() const noexcept { return extWindowMode; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    void ShowLoadedLook (bool shown);

    ComponentParamBroadcaster listeners;
    bool windowShown = false;
    bool extWindowMode = false;
    int moduleState = -1;   // no state until the main panel forces the first one

    juce::Label notAvailableLabel { "new label", "VX8 NOT \nAVAILABLE" };
    juce::TextButton showButton { "new button" };
    juce::ComboBox loadCombo { "new combo box" };
    juce::Label seqLabel { "new label", "SEQ" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIVX8Module)
};
