#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/frame/ComponentParamBroadcaster.h"

/** The output settings of one VCA: controller number(s), 14-bit "HI RES" switch and value range for
    controller output, the template and value range for SysEx output, or only a title for audio CV.

    The panel never touches the engine: it reports every setting to its one listener, the owning
    VCA panel, which writes it into the VCA's MIDI output target.
      ComponentParamChanged   4 CC MSB number, 5 CC LSB number (-1 none), 7 range minimum, 8 range maximum
      ComponentTextParamChanged 6 the SysEx template (empty when the engine would refuse what was typed),
                                0 "CVOutPosNeg" / "CVOutPosOnly" / "CVOutNegOnly"

    Threads: message thread only. The owning VCA panel calls every public operation; the combo boxes
    report their changes asynchronously (JUCE's async update), so a typed correction comes back once more.
*/
class UIAuxOutput : public juce::Component,
                    public juce::Label::Listener,
                    public juce::ComboBox::Listener,
                    public juce::Button::Listener
{
public:
    enum OutputFormat { formatController = 0, formatSysEx = 1, formatAudioCv = 2 };
    enum MessageId { cvRangeId = 0, ccMsbId = 4, ccLsbId = 5, sysExId = 6, rangeMinId = 7, rangeMaxId = 8 };

    /** Why a format is applied. A user's choice resets every target to the full range of the new
        format; a refresh only brings the panel into line and must leave the target's stored range alone. */
    enum class FormatChange { chosenByUser, refresh };

    static constexpr int maxControllerNumber = 127;
    static constexpr int max7BitValue = 127;
    static constexpr int max14BitValue = 16383;

    static constexpr juce::uint32 sysExNeutralColour = 0xff3b3f44;
    static constexpr juce::uint32 sysExValidColour = 0xff325c4e;
    static constexpr juce::uint32 sysExInvalidColour = 0xff583645;

    UIAuxOutput();
    ~UIAuxOutput() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleNumber (int n);
    /** 0 controller, 1 SysEx, 2 audio CV; any other value is ignored. */
    void SetOutputFormat (int format, FormatChange change = FormatChange::chosenByUser);
    /** Shows the target's controller numbers (ccLsb -1: HI RES off) and template, without notification. */
    void SetMidiMapping (int ccMsb, int ccLsb, juce::String sysExTemplate);
    /** id 7 shows value in MIN, id 8 in MAX, without notification; other ids do nothing. */
    void SetParamFromProcessor (int id, float value);

    int GetOutputFormat() const noexcept { return outputFormat; }
    bool IsHiResOn() const;

    /** What a typed SysEx entry becomes: lower case, separators dropped, cut into two-character tokens
        joined by single blanks. It is valid when it starts with "f0", "#s", "#t" or "#x" and the engine's
        own template parser would send it. */
    struct SysExEntry
    {
        juce::String templateText;
        bool valid = false;
    };
    static SysExEntry NormaliseSysExEntry (const juce::String& typed);
    /** True when the text is not empty and the engine would not send it (an empty text is no template,
        not a refused one). */
    static bool IsRefusedTemplate (const juce::String& storedTemplate);

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

private:
    void ControllerMsbChanged();
    void ControllerLsbChanged();
    void RangeMinChanged();
    void RangeMaxChanged();
    void CvRangeChanged();
    void SysExEdited();

    void PresetLsbFromMsb();
    void RebuildRangeItems();
    void SendRange();
    int RangeLimit() const;
    void ShowControllerChildren (bool show);
    void ShowSysExChildren (bool show);
    void ShowRangeChildren (bool show);
    void ShowLsbChildren (bool show);

    // The number a combo box shows, including its text for "nothing selected".
    static int ShownNumber (const juce::ComboBox&);
    // Writes the corrected number back; a change arrives once more when the text had to change.
    static void WriteBack (juce::ComboBox&, int number);
    static void SelectNumber (juce::ComboBox&, int number);

    ComponentParamBroadcaster listeners;
    int outputFormat = formatController;

    // In creation order, which is also the stacking order.
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Label> commandCaption;
    std::unique_ptr<juce::Label> sysExCaption;
    std::unique_ptr<juce::Label> sysExField;
    std::unique_ptr<juce::ComboBox> ccMsbBox;
    std::unique_ptr<juce::ToggleButton> hiResToggle;
    std::unique_ptr<juce::ComboBox> ccLsbBox;
    std::unique_ptr<juce::ComboBox> minBox;
    std::unique_ptr<juce::ComboBox> maxBox;
    std::unique_ptr<juce::Label> minCaption;
    std::unique_ptr<juce::Label> maxCaption;
    std::unique_ptr<juce::Label> ccMsbCaption;
    std::unique_ptr<juce::Label> ccLsbCaption;
    std::unique_ptr<juce::Label> valueRangeCaption;
    std::unique_ptr<juce::Label> midiCaption;
    std::unique_ptr<juce::ComboBox> cvRangeBox;
    std::unique_ptr<juce::Label> cvRangeCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIAuxOutput)
};
