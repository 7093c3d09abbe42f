/*
 * Builds a page of ten radio wave buttons and a snap switch beside up to ten waveform editors,
 * only one of which is shown at a time. Clicking a wave button runs ShowEditor, which hides every
 * editor, checks that button, shows its editor if one exists and moves the snap switch to that
 * button's row with the editor's snap state. The click then reports the index as parameter 0.
 * Clicking snap flips the switch, applies the new state to each visible editor and reports it as
 * parameter n + 1.
 */
#include "ui/panels/WaveformEditorController.h"

#include "engine/BezierCurveWavetable.h"

namespace
{
constexpr int waveButtonRadioGroup = 2;
}

WaveformEditorController::WaveformEditorController()
{
    for (int i = 0; i < numEditors; ++i)
    {
        auto button = std::make_unique<juce::TextButton> ("new button");
        button->setButtonText (juce::translate (juce::String (i)));
        button->setRadioGroupId (waveButtonRadioGroup);
        button->addListener (this);
        addAndMakeVisible (*button);
        waveButtons[(size_t) i] = std::move (button);
    }

    snapButton = std::make_unique<juce::TextButton> ("new button");
    snapButton->setButtonText (juce::translate ("SNAP"));
    snapButton->addListener (this);
    addAndMakeVisible (*snapButton);

    // setSize triggers resized(), which dereferences every button, so all the buttons must exist
    // before this line.
    setSize (600, 400);

    for (auto& button : waveButtons)
        button->setAlpha (0.5f);

    snapButton->setAlpha (0.5f);
}

WaveformEditorController::~WaveformEditorController()
{
    snapButton.reset();

    for (auto& button : waveButtons)
        button.reset();

    for (int i = numEditors; --i >= 0;)
        editors[(size_t) i].reset();
}

void WaveformEditorController::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

WaveformEditor* WaveformEditorController::GetEditor (int index) const noexcept
{
    // Returns null both for an index outside 0..9 and for a slot whose editor has not been created
    // yet.
    return juce::isPositiveAndBelow (index, numEditors) ? editors[(size_t) index].get() : nullptr;
}

juce::TextButton* WaveformEditorController::GetWaveButton (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numEditors) ? waveButtons[(size_t) index].get() : nullptr;
}

void WaveformEditorController::CreateEditor (int index, CoreAudio::BezierCurveWavetable* waveform)
{
    if (! juce::isPositiveAndBelow (index, numEditors))
        return;

    auto& slot = editors[(size_t) index];
    // The old editor is destroyed before the new one is built, so a slot never holds two editors
    // at once.
    slot.reset();
    slot = std::make_unique<WaveformEditor> (1, 1, 564, 160, waveform);
    // The editor is added hidden; only ShowEditor makes it visible.
    addChildComponent (*slot);
    slot->setTopLeftPosition (81, 0);
    slot->AddListener (this);

    // An editor created after SetGridLinePositions gets the stored copy, so the grid need not be
    // passed again.
    if (hasGridLines)
        slot->SetGridLinePositions (&gridLinePositions);
}

void WaveformEditorController::ShowEditor (int index)
{
    if (! juce::isPositiveAndBelow (index, numEditors))
        return;

    HideAllEditors();
    waveButtons[(size_t) index]->setToggleState (true, juce::dontSendNotification);

    if (auto* editor = editors[(size_t) index].get())
        editor->setVisible (true);

    // The switch sits on the row of the chosen waveform and shows its snap flag.
    snapButton->setTopLeftPosition (snapButton->getX(), waveButtons[(size_t) index]->getY());
    // An empty slot shows the switch as off.
    snapButton->setToggleState (editors[(size_t) index] != nullptr && editors[(size_t) index]->IsSnapEnabled(),
                                juce::dontSendNotification);
}

void WaveformEditorController::HideAllEditors()
{
    for (auto& button : waveButtons)
        button->setToggleState (false, juce::dontSendNotification);

    for (auto& editor : editors)
        if (editor != nullptr)
            editor->setVisible (false);
}

void WaveformEditorController::SetSnap (int index, bool on)
{
    if (auto* editor = GetEditor (index))
        editor->SetSnapEnabled (on);
}

void WaveformEditorController::ReloadEditor (int index)
{
    if (auto* editor = GetEditor (index))
        editor->RebuildFromParameter();
}

void WaveformEditorController::SetGridLinePositions (const std::vector<float>* positions)
{
    hasGridLines = positions != nullptr;
    // The copy is kept for editors created later, while the existing editors receive the caller's
    // pointer.
    gridLinePositions = hasGridLines ? *positions : std::vector<float>();

    for (auto& editor : editors)
        if (editor != nullptr)
            editor->SetGridLinePositions (positions);
}

void WaveformEditorController::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numEditors; ++i)
        if (button == waveButtons[(size_t) i].get())
        {
            ShowEditor (i);
            // Parameter 0 carries the waveform number as a float: clicking button "3" sends 3.0f.
            listeners.SendParamChanged (this, 0, (float) i);
            return;
        }

    if (button == snapButton.get())
    {
        // The switch's state is inverted by hand and set without notification.
        const bool on = ! snapButton->getToggleState();
        snapButton->setToggleState (on, juce::dontSendNotification);

        for (int n = 0; n < numEditors; ++n)
            if (auto* editor = editors[(size_t) n].get(); editor != nullptr && editor->isVisible())
            {
                editor->SetSnapEnabled (on);
                // The parameter is the editor index plus one: with editor 4 visible, turning snap
                // on sends (5, 1.0f).
                listeners.SendParamChanged (this, n + 1, on ? 1.0f : 0.0f);
            }
    }
}

void WaveformEditorController::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x804dc1eb));
    g.fillRect (0, 12, 1, 155);
}

void WaveformEditorController::resized()
{
    for (int i = 0; i < numEditors; ++i)
        waveButtons[(size_t) i]->setBounds (4, 12 + 16 * i, 16, 11);

    // The switch starts on row 0; ShowEditor later changes only its y position.
    snapButton->setBounds (24, 12, 28, 11);
}
