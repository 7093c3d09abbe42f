#include "ui/panels/UILfo.h"

UILfo::UILfo()
{
    setSize (600, 400);
}

UILfo::~UILfo() = default;

void UILfo::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UILfo::SetModuleNumber (int)
{
}

void UILfo::SetParamFromProcessor (int, int)
{
}

void UILfo::SetParamFromProcessor (int, float)
{
}
