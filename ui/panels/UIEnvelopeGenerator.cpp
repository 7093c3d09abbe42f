#include "ui/panels/UIEnvelopeGenerator.h"

UIEnvelopeGenerator::UIEnvelopeGenerator()
{
    setSize (600, 400);
}

UIEnvelopeGenerator::~UIEnvelopeGenerator() = default;

void UIEnvelopeGenerator::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIEnvelopeGenerator::SetModuleNumber (int)
{
}

void UIEnvelopeGenerator::SetParamFromProcessor (int, float)
{
}
