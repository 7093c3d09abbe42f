#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About page of the overlay: logos, version, credits and a link to the maker's update page.

    The link only opens the page in the user's browser; the plug-in itself never contacts the server.

    Message thread only; created and owned by MainSplashScreen.
*/
class About : public juce::Component
{
public:
    /** The maker's web site, the one place its address is written: the link's tooltip shows it and
        the update page lies under it. */
    static constexpr const char* makerSite = "https://www.quorvane.com";

    /** The update page for this version: the maker's site, "/olvarin/check_update.php?myversion="
        and the version. */
    static juce::URL UpdatePageUrl();

    About();
    ~About() override;

    juce::HyperlinkButton& GetUpdateLink() noexcept { return updateLink; }
    juce::Label& GetVersionLabel() noexcept { return aboutVersionLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label creditsLabel;
    juce::Label aboutVersionLabel;
    juce::HyperlinkButton updateLink;

    const juce::Path makerWordmark, productEmblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
