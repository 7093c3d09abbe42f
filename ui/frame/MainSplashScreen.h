#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <memory>

/** The overlay that dims the whole editor and shows one page over it, About or the audio CV
    settings, with a CLOSE button below the page.

    It reports "Close" to its listener (the editor), which deletes the overlay while that message is
    being delivered; nothing here touches the overlay after sending it. Texts from the settings page
    are relayed with the overlay as their source and id 0.

    Message thread only; created by the editor on the menu's "About" and "AudioCVSetting".
*/
class MainSplashScreen : public juce::Component,
                         private juce::Button::Listener,
                         public ComponentParamChangedListener
{
public:
    /** pageKey "About" or "AudioCVSetting"; any other key shows only the dimming and CLOSE. */
    explicit MainSplashScreen (juce::String pageKey);
    ~MainSplashScreen() override;

    void AddListener (ComponentParamChangedListener* listener);

    /** Gives the keyboard to the CLOSE button, once the overlay is on screen: whatever control held it
        lies under the page now. */
    void TakeKeyboardFocus();

    juce::Component* GetPage() const noexcept { return page.get(); }
    juce::Component& GetPageHolder() noexcept { return pageHolder; }
    juce::TextButton& GetCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void ComponentParamChanged (juce::Component*, int, float) override {}
    void ComponentParamGestureBegin (juce::Component*, int) override {}
    void ComponentParamGestureEnd (juce::Component*, int) override {}
    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override;

private:
    void buttonClicked (juce::Button*) override;

    ComponentParamBroadcaster listeners;
    juce::Component pageHolder;
    juce::TextButton closeButton;
    // Declared last: deleted first, before the holder it sits in.
    std::unique_ptr<juce::Component> page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSplashScreen)
};
