#include "ui/panels/SlopeGenerator.h"

SlopeGenerator::SlopeGenerator()
{
    setSize (600, 400);
}

SlopeGenerator::~SlopeGenerator() = default;

void SlopeGenerator::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void SlopeGenerator::SetModuleNumber (int)
{
}

void SlopeGenerator::SetParamFromProcessor (int, float)
{
}
