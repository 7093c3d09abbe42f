#include "ui/panels/UIVca.h"

UIVca::UIVca (OlvarinAudioProcessor*)
{
    setSize (600, 400);
}

UIVca::~UIVca() = default;

void UIVca::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIVca::SetModuleNumber (int)
{
}

void UIVca::SetParamFromProcessor (int, float)
{
}

void UIVca::SetMidiSettingsView (bool)
{
}

void UIVca::SetAuxMidiMapping (int, int, juce::String)
{
}

void UIVca::SetOutputFormat (int)
{
}

void UIVca::SetScopeButtonState (bool)
{
}

void UIVca::SetOutputName (juce::String)
{
}
