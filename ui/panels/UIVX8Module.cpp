#include "ui/panels/UIVX8Module.h"

UIVX8Module::UIVX8Module()
{
    setSize (600, 400);
}

UIVX8Module::~UIVX8Module() = default;

void UIVX8Module::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIVX8Module::SetModuleState (int, bool)
{
}

void UIVX8Module::SetExternalWindowMode (bool)
{
}
