#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "ui/frame/ComponentParamBroadcaster.h"

class OlvarinAudioProcessor;
class GenericParameter;
class UIBackgroundGrid;
class UILogo;
class UIMidiIn;
class UILfo;
class UIEnvelopeGenerator;
class SlopeGenerator;
class UIWaveformDisplay;
class UIVca;
class UIXFade;
class UIVX8Module;
class UIMidiSelector;
class UIRoutingProcessor;
class WaveformEditorController;

/** The editor's main page (840 x 696 design pixels below the menu bar): builds every module panel,
    the oscilloscope, the routing view, the waveform editor, the view buttons and the jack labels at
    fixed places, and translates between the panels and the processor.

    Inbound, each panel's report (panel, index within its module, value) becomes a host parameter
    change (with the host's change gestures for the automatable knobs of the LFO, envelope, slope and
    VCA panels, and a gesture of its own for each such value a switch or mode choice changes at once),
    a MIDI output or input setting, a view switch, or a command passed up to the editor.
    Outbound, the refresh pass copies the processor's values into the panels without notifications:
    the automatable parameters on every tick, everything when the processor asks for a full refresh.

    Every child carries its member name as component ID ("lfoPanel1", "vcaPanel3", "routingView",
    "waveEditorButton", ...), so that tests and tools can find it with findChildWithID.

    Threads: everything runs on the message thread, the refresh pass included (the editor calls
    timerCallback from its own 40 ms timer; this panel's timer is never started). The values it reads
    from the processor are atomics that host threads may write at the same time.
*/
class MainEditorPanel : public juce::Component,
                        public juce::Timer,
                        public ComponentParamChangedListener,
                        public juce::Button::Listener
{
public:
    explicit MainEditorPanel (OlvarinAudioProcessor* processor);
    ~MainEditorPanel() override;

    void AddListener (ComponentParamChangedListener* listener);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void ComponentParamChanged (juce::Component* source, int index, float value) override;
    void ComponentParamGestureBegin (juce::Component* source, int index) override;
    void ComponentParamGestureEnd (juce::Component* source, int index) override;
    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override;

    /** The refresh pass. */
    void timerCallback() override;

    /** Enables or disables the audio CV format of the MIDI output selector. */
    void SetAudioCvAvailable (bool available);

    UIVX8Module* GetVX8Module() const noexcept { return caldrinModulePanel.get(); }

private:
    // The panel a module parameter message came from, and where its module's parameters start.
    struct ModuleSender
    {
        juce::Component* panel = nullptr;
        int base = -1;
        bool sendsHostGestures = false;
    };

    ModuleSender FindModuleSender (juce::Component* source) const;
    GenericParameter* Parameter (int slot) const;
    void SetFromInterface (GenericParameter& parameter, float value);
    bool ChangesWithHostGestures (const ModuleSender& sender, int index) const;
    void SetFromModulePanel (const ModuleSender& sender, int index, GenericParameter& parameter, float value);
    void SetChoice (GenericParameter& parameter, float value);
    void HandleMidiSelector (int index, float value);
    void ReadBackMidiSelector();
    void ApplyGridRule();
    bool AnyTraceVisible() const;
    void SetViewParameters (float routing, float waveEditor);
    void RefreshModuleParameters (bool full);
    void RefreshEverythingElse();

    std::unique_ptr<juce::Label> MakeLabel (const juce::String& text, const juce::String& id);

    ComponentParamBroadcaster listeners;
    OlvarinAudioProcessor* const processor;
    // Set while the full refresh rebuilds the cables, whose reports are then not stored.
    bool rebuildingCables = false;
    // The parameters whose host gesture this panel has begun and not yet ended: a knob destroyed
    // with the editor in the middle of a drag never reports its end, and the host would be left
    // believing the user still holds the parameter. The destructor ends what is still open.
    std::vector<GenericParameter*> openGestures;
    // The process-wide audio CV switch as the MIDI output selector last showed it; the settings page
    // of any editor may change the switch.
    bool audioCvSwitchShown = false;

    std::unique_ptr<UIBackgroundGrid> backgroundGrid;
    std::unique_ptr<UIMidiIn> midiInPanel;
    std::unique_ptr<UILfo> lfoPanel1;
    std::unique_ptr<UIEnvelopeGenerator> egPanel1;
    std::unique_ptr<SlopeGenerator> slopePanel1;
    std::unique_ptr<UIWaveformDisplay> scopeDisplay;
    std::unique_ptr<UIVca> vcaPanel2, vcaPanel3, vcaPanel4;
    std::unique_ptr<UILfo> lfoPanel2, lfoPanel3;
    std::unique_ptr<UIEnvelopeGenerator> egPanel2, egPanel3, egPanel4;
    std::unique_ptr<SlopeGenerator> slopePanel2;
    std::unique_ptr<UIVca> vcaPanel1;
    std::unique_ptr<juce::Label> slopeOutLabel;
    std::unique_ptr<UILogo> logo;
    std::array<std::unique_ptr<juce::Label>, 7> outLabels;
    std::unique_ptr<UIXFade> xfadePanel;
    std::unique_ptr<UIVX8Module> caldrinModulePanel;
    std::unique_ptr<UIMidiSelector> midiSelectorPanel;
    std::unique_ptr<UIRoutingProcessor> routingView;
    std::unique_ptr<juce::TextButton> waveEditorButton;
    std::unique_ptr<juce::TextButton> routingButton;
    std::unique_ptr<WaveformEditorController> waveformController;
    std::unique_ptr<juce::Label> versionLabel;
    std::array<std::unique_ptr<juce::Label>, 4> seqOutLabels;
    std::unique_ptr<juce::Label> seqOutputsLabel;

    // Convenience views in module order, for the loops of the mapping and the refresh pass.
    std::array<UILfo*, 3> lfoPanels {};
    std::array<UIEnvelopeGenerator*, 4> egPanels {};
    std::array<SlopeGenerator*, 2> slopePanels {};
    std::array<UIVca*, 4> vcaPanels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainEditorPanel)
};
