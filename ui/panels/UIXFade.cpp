#include "ui/panels/UIXFade.h"

UIXFade::UIXFade()
{
    setSize (600, 400);
}

UIXFade::~UIXFade() = default;

void UIXFade::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIXFade::SetParamFromProcessor (int, float)
{
}
