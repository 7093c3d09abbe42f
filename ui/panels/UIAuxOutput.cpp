/*
 * Builds the output-settings panel of one VCA and turns its controls into parameter messages for
 * the owning panel. SetOutputFormat chooses which groups of children are visible (controller
 * numbers, SysEx template, value range or the CV title) and rebuilds the MIN/MAX items.
 * SetMidiMapping and SetParamFromProcessor write stored values into the controls without
 * notification. User edits arrive through comboBoxChanged, buttonClicked and labelTextChanged;
 * each is clamped, written back into its box and broadcast. The HI RES switch and outputFormat
 * together choose a 7-bit or 14-bit range limit.
 */
#include "ui/panels/UIAuxOutput.h"

#include "engine/SysExTemplate.h"
#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"

#include <cmath>
#include <limits>

using namespace ModulePanelParts;

namespace
{
constexpr juce::uint32 headingColour = 0x4cffffff;
constexpr juce::uint32 dimCaptionColour = 0x25ffffff;
constexpr juce::uint32 sysExTextColour = 0xa8ffffff;

// Controller numbers and 7-bit values: typed or picked from 0..127.
std::unique_ptr<juce::ComboBox> MakeNumberBox (const juce::String& name, const juce::String& whenNothingSelected)
{
    juce::StringArray numbers;
    for (int n = 0; n <= UIAuxOutput::maxControllerNumber; ++n)
        numbers.add (juce::String (n));

    return MakeChoiceBox (whenNothingSelected, numbers, true, name);
}

// Checked against the first token after normalisation, which is already lower case, so "F0" or
// "#S" typed in capitals also matches.
bool IsTemplateStart (const juce::String& token)
{
    return token == "f0" || token == "#s" || token == "#t" || token == "#x";
}
}

UIAuxOutput::UIAuxOutput()
{
    const auto centred = juce::Justification::centred;
    const auto left = juce::Justification::centredLeft;

    title = MakeCaption ("CV > AUX1", left, MonoFont (15.0f), headingColour);
    commandCaption = MakeCaption ("COMMAND\n", centred, MonoFont(), dimCaptionColour);
    sysExCaption = MakeCaption ("SYSEX", left, MonoFont(), headingColour);

    sysExField = MakeCaption ("label text", left, juce::Font (11.0f), sysExTextColour);
    // Editable on single and double click; losing focus keeps the typed text, so it still reaches
    // labelTextChanged.
    sysExField->setEditable (true, true, false);
    sysExField->setColour (juce::Label::backgroundColourId, juce::Colour (sysExNeutralColour));
    sysExField->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    sysExField->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    sysExField->setComponentID ("sysExField");

    // The nothing-selected text is what ShownNumber parses when the box has no text.
    ccMsbBox = MakeNumberBox ("selectBox_midiCC", "Sync Mode");
    ccMsbBox->setComponentID ("ccMsb");

    hiResToggle = MakeSwitch ("new toggle button", "HI RES", 0, headingColour);
    hiResToggle->setComponentID ("hiRes");

    ccLsbBox = MakeNumberBox ("selectBox_midiCC", "Sync Mode");
    ccLsbBox->setComponentID ("ccLsb");
    // An empty MIN or MAX is read through ShownNumber as the "0" or "127" given here.
    minBox = MakeNumberBox ("selectBox_minVal", "0");
    minBox->setComponentID ("rangeMin");
    maxBox = MakeNumberBox ("selectBox_maxVal", "127");
    maxBox->setComponentID ("rangeMax");

    minCaption = MakeCaption ("MIN", centred, MonoFont(), dimCaptionColour);
    maxCaption = MakeCaption ("MAX", centred, MonoFont(), dimCaptionColour);
    ccMsbCaption = MakeCaption ("CC MSB\n", centred, MonoFont(), dimCaptionColour);
    ccLsbCaption = MakeCaption ("CC LSB", centred, MonoFont(), dimCaptionColour);
    valueRangeCaption = MakeCaption ("VALUE RANGE\n", left, MonoFont(), headingColour);
    midiCaption = MakeCaption ("MIDI", left, MonoFont(), headingColour);

    // CvRangeChanged sends a command by selected ID 1..3, so the order of these items must match
    // the order of its command table.
    cvRangeBox = MakeChoiceBox ("-1 <> +1", { "-1 <> +1", "+0 <> +1", "-1 <> -0" }, true, "selectBox_CVoutputMode");
    cvRangeBox->setComponentID ("cvRange");
    cvRangeCaption = MakeCaption ("CV OUTPUT RANGE", left, juce::Font (10.0f), headingColour);

    // Children are added in creation order, so where bounds overlap in resized a later child
    // paints above an earlier one.
    for (auto* child : std::initializer_list<juce::Component*> {
             title.get(), commandCaption.get(), sysExCaption.get(), sysExField.get(), ccMsbBox.get(),
             hiResToggle.get(), ccLsbBox.get(), minBox.get(), maxBox.get(), minCaption.get(), maxCaption.get(),
             ccMsbCaption.get(), ccLsbCaption.get(), valueRangeCaption.get(), midiCaption.get(), cvRangeBox.get(),
             cvRangeCaption.get() })
        addAndMakeVisible (child);

    sysExField->addListener (this);
    for (auto* box : { ccMsbBox.get(), ccLsbBox.get(), minBox.get(), maxBox.get(), cvRangeBox.get() })
        box->addListener (this);
    hiResToggle->addListener (this);

    // Only the LSB pair, the SysEx field and the CV range controls start hidden; SetOutputFormat
    // later sets visibility for the chosen format.
    ShowLsbChildren (false);
    sysExField->setVisible (false);
    cvRangeBox->setVisible (false);
    cvRangeCaption->setVisible (false);

    setSize (600, 200);
}

UIAuxOutput::~UIAuxOutput()
{
    // Children go in the order they were made (reset clears each pointer before deleting its child).
    title.reset();
    commandCaption.reset();
    sysExCaption.reset();
    sysExField.reset();
    ccMsbBox.reset();
    hiResToggle.reset();
    ccLsbBox.reset();
    minBox.reset();
    maxBox.reset();
    minCaption.reset();
    maxCaption.reset();
    ccMsbCaption.reset();
    ccLsbCaption.reset();
    valueRangeCaption.reset();
    midiCaption.reset();
    cvRangeBox.reset();
    cvRangeCaption.reset();
}

void UIAuxOutput::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIAuxOutput::SetModuleNumber (int n)
{
    title->setText ("CV > AUX " + juce::String (n), juce::dontSendNotification);
}

bool UIAuxOutput::IsHiResOn() const
{
    return hiResToggle->getToggleState();
}

//==============================================================================
void UIAuxOutput::paint (juce::Graphics&)
{
    // The editor's background shows through.
}

void UIAuxOutput::resized()
{
    // The controller, SysEx and CV groups share the same places (for example y 16 for the SysEx
    // field and the CC boxes, y 52..64 for the range headings), which works because only one group
    // is visible at a time.
    title->setBounds (-4, 8, 160, 24);
    commandCaption->setBounds (0, 32, 152, 10);
    sysExCaption->setBounds (-4, 4, 104, 10);
    sysExField->setBounds (0, 16, 152, 13);
    ccMsbBox->setBounds (0, 16, 48, 13);
    hiResToggle->setBounds (48, 16, 48, 12);
    ccLsbBox->setBounds (104, 16, 48, 13);
    minBox->setBounds (0, 64, 48, 13);
    maxBox->setBounds (56, 64, 48, 13);
    minCaption->setBounds (0, 80, 48, 10);
    maxCaption->setBounds (56, 80, 48, 10);
    ccMsbCaption->setBounds (0, 32, 48, 10);
    ccLsbCaption->setBounds (104, 32, 48, 10);
    valueRangeCaption->setBounds (-4, 52, 104, 10);
    midiCaption->setBounds (-4, 4, 104, 10);
    cvRangeBox->setBounds (0, 64, 104, 13);
    cvRangeCaption->setBounds (-4, 52, 104, 10);
}

//==============================================================================
void UIAuxOutput::SetOutputFormat (int format, FormatChange change)
{
    // An unknown format returns before outputFormat or any visibility changes, leaving the panel
    // as it was.
    if (format != formatController && format != formatSysEx && format != formatAudioCv)
        return;

    outputFormat = format;
    const bool announce = change == FormatChange::chosenByUser;

    if (format == formatAudioCv)
    {
        ShowControllerChildren (false);
        ShowLsbChildren (false);
        ShowSysExChildren (false);
        ShowRangeChildren (false);
        title->setVisible (true);

        // With no CV range item selected, CvRangeChanged sends nothing.
        if (announce)
            CvRangeChanged();

        return;
    }

    const bool controller = format == formatController;
    ShowControllerChildren (controller);
    // In SysEx format the HI RES state is kept but the LSB pair is hidden with the rest of the
    // controller group.
    ShowLsbChildren (controller && IsHiResOn());
    ShowSysExChildren (! controller);
    ShowRangeChildren (true);
    title->setVisible (false);
    cvRangeBox->setVisible (false);
    cvRangeCaption->setVisible (false);

    // This resets the texts of MIN and MAX to the full range of the current limit, so it must run
    // before SendRange, which sends what those boxes show.
    RebuildRangeItems();

    // A refresh shows the target's stored range afterwards; only a user's choice resets the target.
    if (announce)
        SendRange();
}

void UIAuxOutput::SetMidiMapping (int ccMsb, int ccLsb, juce::String sysExTemplate)
{
    // Only the switch state is set here; the LSB pair's visibility and the range items follow it
    // when SetOutputFormat or buttonClicked next runs.
    if (ccLsb >= 0)
    {
        SelectNumber (*ccLsbBox, ccLsb);
        hiResToggle->setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        hiResToggle->setToggleState (false, juce::dontSendNotification);
    }

    // A controller number outside 0..127 clears the selection, so ShownNumber then reads the
    // nothing-selected text.
    SelectNumber (*ccMsbBox, ccMsb);

    // The field shows the template in capitals while the text sent from SysExEdited is lower case.
    sysExField->setText (sysExTemplate.toUpperCase(), juce::dontSendNotification);

    // A stored template the engine will not send must not look like an accepted one.
    if (IsRefusedTemplate (sysExTemplate))
        sysExField->setColour (juce::Label::backgroundColourId, juce::Colour (sysExInvalidColour));
}

void UIAuxOutput::SetParamFromProcessor (int id, float value)
{
    juce::ComboBox* box = id == rangeMinId ? minBox.get() : (id == rangeMaxId ? maxBox.get() : nullptr);

    if (box == nullptr)
        return;

    // Only a finite whole number inside int range is cast, so 127.0 shows as "127" while 63.5, NaN
    // or a huge value keep the float text and never reach an out-of-range cast.
    const bool whole = std::isfinite (value) && value == std::floor (value)
                    && std::abs (value) < (float) std::numeric_limits<int>::max();
    box->setText (whole ? juce::String ((int) value) : juce::String (value), juce::dontSendNotification);
}

//==============================================================================
void UIAuxOutput::comboBoxChanged (juce::ComboBox* box)
{
    // Boxes written through WriteBack report asynchronously and come back through here; a second
    // pass clamps to the same number and resends it.
    if (box == ccMsbBox.get())
        ControllerMsbChanged();
    else if (box == ccLsbBox.get())
        ControllerLsbChanged();
    else if (box == minBox.get())
        RangeMinChanged();
    else if (box == maxBox.get())
        RangeMaxChanged();
    else if (box == cvRangeBox.get())
        CvRangeChanged();
}

void UIAuxOutput::ControllerMsbChanged()
{
    // Example: typing 200 clamps to 127, which is written back into the box and sent as the MSB.
    const int msb = juce::jlimit (0, maxControllerNumber, PanelValueTexts::EntryNumber (ccMsbBox->getText()));
    WriteBack (*ccMsbBox, msb);
    listeners.SendParamChanged (this, ccMsbId, (float) msb);

    // The LSB box follows every new MSB, overwriting any LSB picked before, so turning HI RES on
    // starts from the paired controller.
    PresetLsbFromMsb();

    if (IsHiResOn())
    {
        listeners.SendParamChanged (this, ccLsbId, (float) ShownNumber (*ccLsbBox));

        // A new controller number drops the target's LSB controller, and giving it one back resets its
        // range to the full 14 bits: restore the range MIN and MAX show.
        SendRange();
    }
}

void UIAuxOutput::ControllerLsbChanged()
{
    const int lsb = juce::jlimit (0, maxControllerNumber, PanelValueTexts::EntryNumber (ccLsbBox->getText()));
    WriteBack (*ccLsbBox, lsb);
    listeners.SendParamChanged (this, ccLsbId, (float) lsb);
}

int UIAuxOutput::RangeLimit() const
{
    // SysEx carries a 7-bit value whatever the HI RES switch was left at in the controller format.
    return IsHiResOn() && outputFormat != formatSysEx ? max14BitValue : max7BitValue;
}

void UIAuxOutput::RangeMinChanged()
{
    // Example with the 7-bit limit and MAX showing 100: typing 200 clamps to 127, then to 100, so
    // MIN never exceeds what MAX shows.
    int low = juce::jlimit (0, RangeLimit(), PanelValueTexts::EntryNumber (minBox->getText()));
    low = juce::jmin (low, ShownNumber (*maxBox));
    WriteBack (*minBox, low);
    listeners.SendParamChanged (this, rangeMinId, (float) low);
}

void UIAuxOutput::RangeMaxChanged()
{
    // Example with MIN showing 10: typing -5 clamps to 0, then rises to 10, so MAX never falls
    // below MIN.
    int high = juce::jlimit (0, RangeLimit(), PanelValueTexts::EntryNumber (maxBox->getText()));
    high = juce::jmax (high, ShownNumber (*minBox));
    WriteBack (*maxBox, high);
    listeners.SendParamChanged (this, rangeMaxId, (float) high);
}

void UIAuxOutput::CvRangeChanged()
{
    static const char* const commands[] = { "CVOutPosNeg", "CVOutPosOnly", "CVOutNegOnly" };
    const int id = cvRangeBox->getSelectedId();

    // ID 0, nothing selected, sends no command.
    if (id >= 1 && id <= 3)
        listeners.SendTextParamChanged (this, cvRangeId, commands[id - 1]);
}

void UIAuxOutput::buttonClicked (juce::Button* button)
{
    if (button != hiResToggle.get())
        return;

    if (IsHiResOn())
    {
        ShowLsbChildren (outputFormat == formatController);
        PresetLsbFromMsb();
        listeners.SendParamChanged (this, ccLsbId, (float) ShownNumber (*ccLsbBox));
    }
    else
    {
        ShowLsbChildren (false);
        // -1 tells the target it has no LSB controller, the same meaning SetMidiMapping gives a
        // negative ccLsb.
        listeners.SendParamChanged (this, ccLsbId, -1.0f);
    }

    // Switching between 7 and 14 bits changes the range limit, so the items are rebuilt to the
    // full new range and that range is sent to keep the target in line with what MIN and MAX show.
    RebuildRangeItems();
    SendRange();
}

void UIAuxOutput::PresetLsbFromMsb()
{
    // The MIDI convention pairs controllers 0..31 with 32..63; the upper controllers have no partner.
    const int msb = ShownNumber (*ccMsbBox);
    // Example: MSB 7 gives LSB 39, while MSB 64 or 100 gives the same number as the MSB.
    SelectNumber (*ccLsbBox, msb < 64 ? msb + 32 : msb);
}

void UIAuxOutput::RebuildRangeItems()
{
    minBox->clear (juce::dontSendNotification);
    maxBox->clear (juce::dontSendNotification);

    // In the 14-bit case each box offers only two preset values; the full range 0..16383 is what
    // ends up shown and sent.
    if (IsHiResOn() && outputFormat != formatSysEx)
    {
        minBox->addItem ("0", 1);
        minBox->addItem ("8191", 2);
        maxBox->addItem ("8191", 1);
        maxBox->addItem ("16383", 2);
        minBox->setText ("0", juce::dontSendNotification);
        maxBox->setText ("16383", juce::dontSendNotification);
        return;
    }

    // Item IDs are n + 1 because a JUCE combo box item cannot use ID 0, which means nothing
    // selected; SelectNumber relies on the same offset.
    for (int n = 0; n <= max7BitValue; ++n)
    {
        minBox->addItem (juce::String (n), n + 1);
        maxBox->addItem (juce::String (n), n + 1);
    }

    minBox->setText ("0", juce::dontSendNotification);
    maxBox->setText (juce::String (max7BitValue), juce::dontSendNotification);
}

void UIAuxOutput::SendRange()
{
    // Sends whatever MIN and MAX show, falling back on their nothing-selected texts when empty.
    listeners.SendParamChanged (this, rangeMinId, (float) ShownNumber (*minBox));
    listeners.SendParamChanged (this, rangeMaxId, (float) ShownNumber (*maxBox));
}

//==============================================================================
void UIAuxOutput::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label != sysExField.get())
        return;

    // Editing usually extends a template: keep it whole and put the caret at its end.
    editor.setSelectAllWhenFocused (false);
    editor.moveCaretToEnd (false);
}

void UIAuxOutput::labelTextChanged (juce::Label* label)
{
    if (label == sysExField.get())
        SysExEdited();
}

void UIAuxOutput::SysExEdited()
{
    // getText (true) reads the editor's current contents, so text still being edited is included.
    const auto entry = NormaliseSysExEntry (sysExField->getText (true));

    // A refused entry sends an empty template, so the target holds no template rather than one it
    // cannot send; the field still shows the normalised text, with the invalid colour.
    listeners.SendTextParamChanged (this, sysExId, entry.valid ? entry.templateText : juce::String());

    sysExField->setText (entry.templateText.toUpperCase(), juce::dontSendNotification);
    sysExField->setColour (juce::Label::backgroundColourId,
                           juce::Colour (entry.valid ? sysExValidColour : sysExInvalidColour));
}

UIAuxOutput::SysExEntry UIAuxOutput::NormaliseSysExEntry (const juce::String& typed)
{
    // Example: "F0 43;10" packs to "f04310" and becomes "f0 43 10"; an odd trailing character is
    // dropped, so "f04" becomes "f0".
    const auto packed = typed.toLowerCase().removeCharacters (" \t\r\n;:");

    juce::StringArray pairs;
    for (int i = 0; i + 1 < packed.length(); i += 2)
        pairs.add (packed.substring (i, i + 2));

    SysExEntry entry;
    entry.templateText = pairs.joinIntoString (" ");

    // The engine decides what it can send; the panel adds only that a template opens with a start
    // or checksum marker.
    const SysExTemplate parsed (entry.templateText);
    // Both checks must hold: the engine's parser accepts it for sending and the first token is one
    // of the four start markers.
    entry.valid = parsed.IsSendable() && IsTemplateStart (parsed.GetTokens()[0]);
    return entry;
}

bool UIAuxOutput::IsRefusedTemplate (const juce::String& storedTemplate)
{
    // An empty text counts as no template, so it is never shown as refused.
    return storedTemplate.isNotEmpty() && ! SysExTemplate (storedTemplate).IsSendable();
}

//==============================================================================
int UIAuxOutput::ShownNumber (const juce::ComboBox& box)
{
    const auto text = box.getText();
    // An empty box falls back on its nothing-selected text, for example "127" for MAX.
    return PanelValueTexts::EntryNumber (text.isEmpty() ? box.getTextWhenNothingSelected() : text);
}

void UIAuxOutput::WriteBack (juce::ComboBox& box, int number)
{
    box.setText (juce::String (number), juce::sendNotificationAsync);
}

void UIAuxOutput::SelectNumber (juce::ComboBox& box, int number)
{
    // A negative number or one above 127 selects ID 0, clearing the box so it shows its
    // nothing-selected text.
    box.setSelectedId (juce::isPositiveAndNotGreaterThan (number, maxControllerNumber) ? number + 1 : 0,
                       juce::dontSendNotification);
}

//==============================================================================
void UIAuxOutput::ShowControllerChildren (bool show)
{
    // The MIDI heading belongs to the controller group, so it is hidden together with the CC
    // controls in SysEx and CV formats.
    for (auto* child : std::initializer_list<juce::Component*> { ccMsbBox.get(), hiResToggle.get(),
                                                                 ccMsbCaption.get(), midiCaption.get() })
        child->setVisible (show);
}

void UIAuxOutput::ShowSysExChildren (bool show)
{
    // The COMMAND caption belongs to the SysEx group and appears only with the template field.
    for (auto* child : std::initializer_list<juce::Component*> { sysExField.get(), sysExCaption.get(), commandCaption.get() })
        child->setVisible (show);
}

void UIAuxOutput::ShowRangeChildren (bool show)
{
    for (auto* child : std::initializer_list<juce::Component*> { minBox.get(), maxBox.get(), minCaption.get(),
                                                                 maxCaption.get(), valueRangeCaption.get() })
        child->setVisible (show);
}

void UIAuxOutput::ShowLsbChildren (bool show)
{
    ccLsbBox->setVisible (show);
    ccLsbCaption->setVisible (show);
}
