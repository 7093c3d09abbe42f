#include "ui/panels/UIMidiSelector.h"

UIMidiSelector::UIMidiSelector()
{
    setSize (600, 400);
}

UIMidiSelector::~UIMidiSelector() = default;

void UIMidiSelector::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIMidiSelector::FillDeviceList (juce::StringArray)
{
}

void UIMidiSelector::SetAudioCvAvailable (bool)
{
}

void UIMidiSelector::SetParamFromProcessor (int, int)
{
}
