#include "ui/panels/UIWaveformDisplay.h"

UIWaveformDisplay::UIWaveformDisplay()
{
    setSize (600, 400);
}

UIWaveformDisplay::~UIWaveformDisplay() = default;

void UIWaveformDisplay::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIWaveformDisplay::SetTraceBuffer (ScopeBuffer*, int)
{
}

void UIWaveformDisplay::SetTraceBaseline (int, float)
{
}

void UIWaveformDisplay::SetTraceVisible (int, bool)
{
}

bool UIWaveformDisplay::IsTraceVisible (int) const
{
    return false;
}
