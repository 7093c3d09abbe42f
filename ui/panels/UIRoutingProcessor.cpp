#include "ui/panels/UIRoutingProcessor.h"

UIRoutingProcessor::UIRoutingProcessor()
{
    setSize (600, 400);
}

UIRoutingProcessor::~UIRoutingProcessor() = default;

void UIRoutingProcessor::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIRoutingProcessor::ClearCables()
{
}

void UIRoutingProcessor::SetParamFromProcessor (int, int)
{
}

void UIRoutingProcessor::SetRoutingViewActive (bool)
{
}
