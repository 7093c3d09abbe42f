#include "ui/frame/MainSplashScreen.h"

MainSplashScreen::MainSplashScreen (juce::String)
{
    setSize (600, 400);
}

MainSplashScreen::~MainSplashScreen() = default;

void MainSplashScreen::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

