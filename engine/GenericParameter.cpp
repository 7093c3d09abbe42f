#include "engine/GenericParameter.h"

#include <cmath>

int GenericParameter::IntegerOf (float minValue, float maxValue, float normalised) noexcept
{
    const auto x = static_cast<double> (minValue + (maxValue - minValue) * normalised);
    if (! std::isfinite (x))
        return x > 0 ? static_cast<int> (maxValue) : static_cast<int> (minValue);

    return static_cast<int> (juce::jlimit (static_cast<double> (minValue), static_cast<double> (maxValue),
                                           std::nearbyint (x)));
}

GenericParameter::GenericParameter (Callback cb, int kindIn, int module, int minIn, int maxIn,
                                    juce::NormalisableRange<float> rangeIn, float defaultIn,
                                    const juce::String& nameIn, bool automatableIn)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { nameIn, 1 }, nameIn),
      kind (kindIn),
      valueChangedCallback (std::move (cb)),
      moduleId (module),
      minValue (minIn),
      maxValue (maxIn),
      range (rangeIn),
      defaultValue (defaultIn),
      value (defaultIn),
      automatable (automatableIn)
{
}

GenericParameter::GenericParameter (Callback cb, int module, int minIn, int maxIn, int defaultChoice,
                                    const juce::String& nameIn, bool automatableIn)
    : GenericParameter (std::move (cb), kindInteger, module, minIn, maxIn, { 0.0f, 1.0f },
                        static_cast<float> (juce::jlimit (minIn, maxIn, defaultChoice) - minIn)
                            / static_cast<float> (maxIn - minIn),
                        nameIn, automatableIn)
{
    jassert (maxIn > minIn);
}

GenericParameter::GenericParameter (Callback cb, int module, float defaultIn, const juce::String& nameIn,
                                    bool automatableIn)
    : GenericParameter (std::move (cb), kindFloat, module, 0, 0, { 0.0f, 1.0f }, defaultIn, nameIn, automatableIn)
{
}

GenericParameter::GenericParameter (Callback cb, int module, float start, float end, float defaultIn,
                                    const juce::String& nameIn, bool automatableIn)
    : GenericParameter (std::move (cb), kindRanged, module, 0, 0, { start, end },
                        juce::NormalisableRange<float> (start, end).convertTo0to1 (defaultIn), nameIn, automatableIn)
{
}

GenericParameter::GenericParameter (Callback cb, int module, bool defaultOn, const juce::String& nameIn,
                                    bool automatableIn)
    : GenericParameter (std::move (cb), kindBoolean, module, 0, 0, { 0.0f, 1.0f }, defaultOn ? 1.0f : 0.0f,
                        nameIn, automatableIn)
{
}

float GenericParameter::getValue() const { return value.load (std::memory_order_relaxed); }

void GenericParameter::setValue (float newValue)
{
    // Hosts and stored states may send anything; the stored value stays a number in 0..1.
    value.store (std::isfinite (newValue) ? juce::jlimit (0.0f, 1.0f, newValue) : defaultValue,
                 std::memory_order_relaxed);
    valueChangedCallback (this);
}

float GenericParameter::getDefaultValue() const { return defaultValue; }

juce::String GenericParameter::getName (int maximumStringLength) const
{
    return maximumStringLength <= 0 ? juce::String() : name.substring (0, maximumStringLength);
}

juce::String GenericParameter::getLabel() const { return {}; }

int GenericParameter::getNumSteps() const
{
    return kind == kindBoolean ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String GenericParameter::getText (float normalisedValue, int) const
{
    if (! std::isfinite (normalisedValue))
        normalisedValue = getValue();

    switch (kind)
    {
        case kindRanged:  return juce::String (range.start + (range.end - range.start) * normalisedValue);
        case kindInteger: return juce::String (IntegerOf ((float) minValue, (float) maxValue, normalisedValue));
        case kindBoolean: return normalisedValue > 0.5f ? "ON" : "OFF";
        default:          return juce::String (normalisedValue);
    }
}

float GenericParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    // Where the comma is the decimal separator, users type "0,5", and a process whose C++ locale
    // uses one shows the values that way too: a text without a full stop reads its first comma as
    // one. The framework's reading would stop at the comma and take 0.5 as 0.
    auto number = (trimmed.containsChar ('.') ? trimmed : trimmed.replaceFirstOccurrenceOf (",", ".")).getFloatValue();

    // The framework reads "nan" as a number; like any text without one it means 0, so that what goes
    // back to the host is always a value of the range.
    if (std::isnan (number))
        number = 0.0f;

    switch (kind)
    {
        case kindBoolean:
            if (trimmed.equalsIgnoreCase ("ON"))  return 1.0f;
            if (trimmed.equalsIgnoreCase ("OFF")) return 0.0f;
            return number > 0.5f ? 1.0f : 0.0f;

        case kindInteger:
            // Limited before the rounding, which wraps numbers beyond an int round to the other end.
            return NormalisedFromInteger (juce::roundToInt (juce::jlimit ((float) minValue - 1.0f,
                                                                          (float) maxValue + 1.0f, number)));

        case kindRanged:
            return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, number)));

        default:
            return juce::jlimit (0.0f, 1.0f, number);
    }
}

bool GenericParameter::isAutomatable() const { return automatable; }

void GenericParameter::SetFromRealValue (float realValue)
{
    const auto normalised = range.convertTo0to1 (realValue);

    if (automatable)
        setValueNotifyingHost (normalised);
    else
        setValue (normalised);
}

int GenericParameter::GetIntegerValue() const
{
    if (kind == kindBoolean)
        return getValue() > 0.5f ? 1 : 0;

    return IntegerOf ((float) minValue, (float) maxValue, getValue());
}

float GenericParameter::GetRealValue() const
{
    const auto v = getValue();
    return kind == kindRanged ? range.start + (range.end - range.start) * v : v;
}

float GenericParameter::NormalisedFromInteger (int choice) const
{
    if (kind != kindInteger)
        return juce::jlimit (0.0f, 1.0f, (float) choice);

    return (float) (juce::jlimit (minValue, maxValue, choice) - minValue) / (float) (maxValue - minValue);
}
