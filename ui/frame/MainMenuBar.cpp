#include "ui/frame/MainMenuBar.h"

MainMenuBar::MainMenuBar (OlvarinAudioProcessor*)
{
    setSize (600, 400);
}

MainMenuBar::~MainMenuBar() = default;

void MainMenuBar::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void MainMenuBar::SetSelectedTab (int)
{
}

void MainMenuBar::SetSeqTabAvailable (bool)
{
}

void MainMenuBar::SetMenuWidth (float)
{
}
