#include "ui/frame/MainSplashScreen.h"

#include "ui/frame/About.h"
#include "ui/frame/AudioCVSettings.h"

namespace
{
constexpr int pageWidth = 664, pageHeight = 400;
} // namespace

MainSplashScreen::MainSplashScreen (juce::String pageKey)
    : pageHolder ("new component"), closeButton ("new button")
{
    addAndMakeVisible (pageHolder);
    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("CLOSE");
    closeButton.addListener (this);
    setSize (600, 400);

    // The page covers the editor: Tab and Shift-Tab go round the page's own controls and never reach
    // the ones under it, which the user cannot see change.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    if (pageKey == "About")
    {
        page = std::make_unique<About>();
    }
    else if (pageKey == "AudioCVSetting")
    {
        auto settings = std::make_unique<AudioCVSettings>();
        settings->AddListener (this);
        page = std::move (settings);
    }

    if (page != nullptr)
        pageHolder.addAndMakeVisible (*page);
}

MainSplashScreen::~MainSplashScreen()
{
    closeButton.removeListener (this);
    page.reset();
}

void MainSplashScreen::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void MainSplashScreen::TakeKeyboardFocus()
{
    // CLOSE, not the page's first control: a key pressed at once then changes no setting.
    if (closeButton.isShowing())
        closeButton.grabKeyboardFocus();
}

void MainSplashScreen::resized()
{
    const int x = (getWidth() - pageWidth) / 2;
    pageHolder.setBounds (x, 80, pageWidth, pageHeight);
    closeButton.setBounds (x + 552, 488, 112, 18);
}

void MainSplashScreen::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xbb000000));
    g.fillRect (0, 0, 1080, 784);
}

void MainSplashScreen::buttonClicked (juce::Button* button)
{
    // The editor deletes this overlay while it handles "Close": nothing may follow the send.
    if (button == &closeButton)
        listeners.SendTextParamChanged (this, 0, "Close");
}

void MainSplashScreen::ComponentTextParamChanged (juce::Component*, int, juce::String text)
{
    listeners.SendTextParamChanged (this, 0, text);
}
