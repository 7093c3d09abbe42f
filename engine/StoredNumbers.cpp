#include "engine/StoredNumbers.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

std::optional<int> StoredNumbers::ReadInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    if (! p.isDigit())
        return std::nullopt;

    // Accumulated in 64 bits and checked at every digit, so no input can overflow.
    long long magnitude = 0;

    for (; p.isDigit(); ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');

        if (magnitude > (long long) std::numeric_limits<int>::max() + 1)
            return std::nullopt;
    }

    const auto value = negative ? -magnitude : magnitude;

    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;

    return (int) value;
}

std::optional<double> StoredNumbers::ReadDouble (const juce::String& text)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto p = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (p);

    if (p == start || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

int StoredNumbers::IntAttribute (const juce::XmlElement* element, const juce::String& name, int fallback)
{
    if (element == nullptr || ! element->hasAttribute (name))
        return fallback;

    return ReadInt (element->getStringAttribute (name)).value_or (fallback);
}

int StoredNumbers::IntAttributeInRange (const juce::XmlElement* element, const juce::String& name,
                                        int lo, int hi, int fallback)
{
    const auto value = IntAttribute (element, name, fallback);
    return value >= lo && value <= hi ? value : fallback;
}

double StoredNumbers::DoubleAttribute (const juce::XmlElement* element, const juce::String& name, double fallback)
{
    if (element == nullptr || ! element->hasAttribute (name))
        return fallback;

    return ReadDouble (element->getStringAttribute (name)).value_or (fallback);
}

int StoredNumbers::TruncatedAttribute (const juce::XmlElement* element, const juce::String& name, int fallback)
{
    const auto value = DoubleAttribute (element, name, (double) fallback);
    return std::abs (value) < 2.0e9 ? (int) value : fallback;
}

juce::String StoredNumbers::StringAttribute (const juce::XmlElement* element, const juce::String& name,
                                             const juce::String& fallback)
{
    if (element == nullptr || ! element->hasAttribute (name))
        return fallback;

    return element->getStringAttribute (name);
}

juce::String StoredNumbers::FormatDouble (double value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::setprecision (20) << value;
    return juce::String (out.str());
}
