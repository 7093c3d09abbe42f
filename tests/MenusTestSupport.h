#pragma once

// Shared by the menu bar, overlay page and sequencer-editor tests: headless rendering over a backdrop,
// and an in-process stand-in for the hosted sequencer that a CaldrinPlugin can be given without loading
// a bundle. The recorder, the message loop, the display and the mouse come from their own headers and
// are pulled into this namespace.

#include "MessageLoop.h"
#include "ParamRecorder.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include "engine/CaldrinPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace menustest
{
using namespace paramtest;
using namespace testdisplay;
using namespace testloop;
using namespace testmouse;

// Renders the component over an opaque backdrop, so translucent fills show as composited.
inline juce::Image RenderOver (juce::Component& component, juce::Colour backdropColour, int width, int height)
{
    struct Backdrop : juce::Component
    {
        juce::Colour colour;
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    } backdrop;

    backdrop.colour = backdropColour;
    backdrop.setSize (width, height);
    auto* oldParent = component.getParentComponent();
    backdrop.addAndMakeVisible (component);
    auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    backdrop.removeChildComponent (&component);

    if (oldParent != nullptr)
        oldParent->addAndMakeVisible (component);

    return image;
}

inline bool Near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

//==============================================================================
// A sequencer in this process: parameters by the names given, an editor of a fixed size (or none).
class FakeSequencer : public juce::AudioPluginInstance
{
public:
    struct Editor : juce::AudioProcessorEditor
    {
        Editor (FakeSequencer& owner, int w, int h) : juce::AudioProcessorEditor (owner), sequencer (owner)
        {
            ++owner.editorsCreated;
            setSize (w, h);
        }

        // JUCE expects the instance to have been told first (editorBeingDeleted), else it would keep
        // handing out this editor.
        ~Editor() override
        {
            ++sequencer.editorsDeleted;
            if (sequencer.getActiveEditor() == this)
                ++sequencer.deletedUnannounced;
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }

        FakeSequencer& sequencer;
    };

    struct Parameter : juce::AudioPluginInstance::HostedParameter
    {
        Parameter (juce::String idIn, juce::String nameIn) : id (idIn), name (nameIn) {}
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.125f; }
        juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String getParameterID() const override { return id; }

        const juce::String id, name;
        float value = 0.125f;
    };

    explicit FakeSequencer (juce::StringArray parameterNames = { "OvUIScale", "OvExtWindow" },
                            int editorWidthIn = 1000, int editorHeightIn = 600, bool withEditor = true)
        : editorWidth (editorWidthIn), editorHeight (editorHeightIn), hasOwnEditor (withEditor)
    {
        for (int i = 0; i < parameterNames.size(); ++i)
            addHostedParameter (std::make_unique<Parameter> ("p" + juce::String (i), parameterNames[i]));
    }

    // The value of the last parameter of that name (the one the host must use), or -1.
    float ValueOf (const juce::String& name) const
    {
        float value = -1.0f;
        for (auto* p : getParameters())
            if (p->getName (100) == name)
                value = p->getValue();
        return value;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = "Caldrin"; d.manufacturerName = "Quorvane"; }
    const juce::String getName() const override { return "Caldrin"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioPluginInstance::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return hasOwnEditor ? new Editor (*this, editorWidth, editorHeight) : nullptr; }
    bool hasEditor() const override { return hasOwnEditor; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    const int editorWidth, editorHeight;
    const bool hasOwnEditor;
    int editorsCreated = 0, editorsDeleted = 0, deletedUnannounced = 0;
};

// A host object holding a FakeSequencer, as if its creation had just completed.
inline FakeSequencer* GiveFakeSequencer (CaldrinPlugin& host, std::unique_ptr<FakeSequencer> sequencer)
{
    auto* raw = sequencer.get();
    host.OnPluginCreated (std::move (sequencer), {});
    return host.GetInstance() == raw ? raw : nullptr;
}

// The plug-in's editor as far as the sequencer's panel and window see it: something to resize.
class BareProcessor : public FakeSequencer
{
public:
    BareProcessor() : FakeSequencer (juce::StringArray()) {}
};

struct OwnerEditor : juce::AudioProcessorEditor
{
    explicit OwnerEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (840, 718); }
};
} // namespace menustest
