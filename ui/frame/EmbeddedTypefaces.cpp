#include "ui/frame/EmbeddedTypefaces.h"

#include <OlvarinFonts.h>

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

EmbeddedTypefaces::EmbeddedTypefaces()
    : monospace (juce::Typeface::createSystemTypefaceFor (OlvarinFonts::VeraMono_ttf,
                                                          (size_t) OlvarinFonts::VeraMono_ttfSize)),
      condensed (juce::Typeface::createSystemTypefaceFor (OlvarinFonts::RobotoCondensedMedium_ttf,
                                                          (size_t) OlvarinFonts::RobotoCondensedMedium_ttfSize))
{
}

EmbeddedTypefaces::~EmbeddedTypefaces()
{
    clearSingletonInstance();
}

juce::Typeface::Ptr EmbeddedTypefaces::GetMonospace() const
{
    return monospace;
}

juce::Typeface::Ptr EmbeddedTypefaces::GetCondensed() const
{
    return condensed;
}
