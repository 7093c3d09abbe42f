#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>

// One value of the patch as the host and the interface see it. The object only
// stores the normalised value; the processor's callback gives it its meaning.
// Its name doubles as its stable ID, so that plug-in formats that address parameters by
// identifier (LV2 URIs, VST3 IDs) see a distinct, unchanging key for each one.
//
// Threads: setValue runs on whichever thread sets the value (host automation on the host's threads or
// its audio thread, the interface on the message thread, a state restore on the host's thread) and
// calls the callback there, at once; it takes no lock. SetFromRealValue is the interface's (message
// thread). Every other operation may run on any thread.
class GenericParameter : public juce::AudioProcessorParameterWithID
{
public:
    enum Kind { kindFloat = 0, kindRanged = 1, kindInteger = 2, kindBoolean = 3 };

    using Callback = std::function<void (juce::AudioProcessorParameter*)>;

    // Integer choice minValue..maxValue
    GenericParameter (Callback callback, int moduleId, int minValue, int maxValue, int defaultChoice,
                      const juce::String& name, bool automatable);
    // Plain float 0..1
    GenericParameter (Callback callback, int moduleId, float defaultValue, const juce::String& name, bool automatable);
    // Float mapped onto start..end
    GenericParameter (Callback callback, int moduleId, float start, float end, float defaultValue,
                      const juce::String& name, bool automatable);
    // On/off switch
    GenericParameter (Callback callback, int moduleId, bool defaultOn, const juce::String& name, bool automatable);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;

    // Sets the parameter from a value in its real range, telling the host when it is automatable.
    void SetFromRealValue (float realValue);

    // The whole number a choice or switch parameter stands for: min + (max - min) * value in single
    // precision, rounded half to even, clamped to min..max. Booleans count as 0..1.
    int GetIntegerValue() const;
    // The same whole number for a normalised value of a choice or switch parameter of min..max, for
    // readers that hold only the value (the editor's panels).
    static int IntegerOf (float minValue, float maxValue, float normalised) noexcept;
    // The real value of a ranged parameter (start + (end - start) * value); the value itself otherwise.
    float GetRealValue() const;

    // Normalised value of a whole number, clamped into min..max (integer parameters).
    float NormalisedFromInteger (int choice) const;

    const int kind;
    const Callback valueChangedCallback;
    const int moduleId;
    const int minValue;
    const int maxValue;
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    // Written by the host, the interface and state restore on their threads, read everywhere.
    std::atomic<float> value;
    // The name ("LFO1:Rate") is the base class's `name`; it is also the key in the stored state.
    const bool automatable;

private:
    GenericParameter (Callback, int kind, int moduleId, int minValue, int maxValue,
                      juce::NormalisableRange<float>, float defaultValue, const juce::String& name, bool automatable);

    JUCE_DECLARE_NON_COPYABLE (GenericParameter)
};
