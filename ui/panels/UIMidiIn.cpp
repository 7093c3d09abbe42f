#include "ui/panels/UIMidiIn.h"

UIMidiIn::UIMidiIn()
{
    setSize (600, 400);
}

UIMidiIn::~UIMidiIn() = default;

void UIMidiIn::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIMidiIn::SetParamFromProcessor (int, float)
{
}
