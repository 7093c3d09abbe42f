// What a VST3 host reads about each build before running it, as it reads it: the module's factory
// (class IDs, which projects store, names, maker, version, categories), the component's buses, and the
// edit controller's parameters, against the processor itself and against the same build's LV2
// description as JUCE's hosting reads it (the same parameter the same in both formats).

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "TestHost.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Defining this before the include brings in the SDK's interface declarations (IPluginFactory,
// IComponent, IEditController and the rest), so the test can call the module the way a host calls
// it, without JUCE's hosting in between.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{
using namespace Steinberg;
using Build = OlvarinAudioProcessor::Build;

// One row per built variant: what a host should read from that build's factory, component and
// controller.
struct BuildFacts
{
    const char* product;
    const char* name;
    Build build;
    // Compared verbatim with PClassInfo2::subCategories, so the order and the '|' separators must
    // match exactly.
    const char* subCategories;
    // Hosts store these in their projects and find the plug-in by them: they must never change.
    const char* componentId;
    // Both IDs are compared as the uppercase hex of the 16 raw TUID bytes, in factory order: the
    // component first, then the controller.
    const char* controllerId;
    // activeByDefault is checked against BusInfo::kDefaultActive, and main against busType ==
    // kMain (false means an aux bus).
    struct Bus { const char* name; int channels; bool activeByDefault; bool main; };
    // Listed in bus index order. An empty list means the component must report no audio bus in
    // that direction.
    std::vector<Bus> inputs, outputs;
};

// One stereo main input, which starts inactive.
const std::vector<BuildFacts::Bus> audioInputs { { "Input", 2, false, true } };
// Instrument: five stereo main outputs, of which only the first starts active.
const std::vector<BuildFacts::Bus> instrumentOutputs {
    { "Main Output", 2, true, true }, { "VCA1 Output", 2, false, true }, { "VCA2 Output", 2, false, true },
    { "VCA3 Output", 2, false, true }, { "VCA4 Output", 2, false, true } };
// Effect: the same five outputs, but the four VCA outputs are aux buses rather than main ones.
const std::vector<BuildFacts::Bus> effectOutputs {
    { "Main Output", 2, true, true }, { "VCA1 Output", 2, false, false }, { "VCA2 Output", 2, false, false },
    { "VCA3 Output", 2, false, false }, { "VCA4 Output", 2, false, false } };

// The test runs once per entry. The MIDI effect has no audio buses in either direction.
const BuildFacts builds[] = {
    { "Olvarin7391", "Olvarin 7391", Build::Instrument, "Instrument|Tools",
      "ABCDEF019182FAEB5176726E4F763733", "ABCDEF011234ABCD5176726E4F763733", audioInputs, instrumentOutputs },
    { "Olvarin7391Kesta", "Olvarin 7391 Kesta", Build::Effect, "Fx|Tools",
      "ABCDEF019182FAEB5176726E4F76376B", "ABCDEF011234ABCD5176726E4F76376B", audioInputs, effectOutputs },
    { "Olvarin7391Vorn", "Olvarin 7391 Vorn", Build::MidiEffect, "Fx|Tools",
      "ABCDEF019182FAEB5176726E4F763776", "ABCDEF011234ABCD5176726E4F763776", {}, {} },
};

// Lets gtest print a failing parameter as its product name instead of as raw bytes.
void PrintTo (const BuildFacts& facts, std::ostream* os) { *os << facts.product; }

// Groups of 0 means no separators, so 16 bytes in memory order become 32 hex digits, uppercased to
// match the table.
juce::String Hex (const TUID id)
{
    return juce::String::toHexString (reinterpret_cast<const uint8*> (id), 16, 0).toUpperCase();
}

// Reads a null-terminated UTF-16 string, such as a String128 name field, into a juce::String.
juce::String Text (const Vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// The module as the host holds it while it looks (JUCE's hosting holds it too).
struct Module
{
    // Balances the dlopen, which with RTLD_NOLOAD only takes one more reference on an
    // already-loaded module.
    ~Module() { if (handle != nullptr) dlclose (handle); }
    void* handle = nullptr;
};

// Holds one reference, obtained from createInstance, queryInterface or the factory entry point,
// and releases it when the scope ends, also when an ASSERT returns early.
template <typename Interface>
struct Released
{
    ~Released() { if (object != nullptr) object->release(); }
    Interface* object = nullptr;
};

class Vst3Description : public ::testing::TestWithParam<BuildFacts>
{
};

TEST_P (Vst3Description, WhatHostsReadBeforeRunningIt)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto& facts = GetParam();
    const auto bundle = juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3").getChildFile (juce::String (facts.product) + ".vst3");
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (juce::String (facts.product) + ".so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // The same build as JUCE's hosting loads it from each format; the LV2 one for its parameters.
    juce::AudioPluginFormatManager formats;
    juce::String error;
    // These loads must come first: the dlopen below uses RTLD_NOLOAD, which returns null unless
    // the module is already in the process. `hosted` keeps the module loaded until the test ends.
    auto hosted = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", 48000.0, 256, error, facts.product, false);
    ASSERT_NE (hosted, nullptr) << error;
    auto lv2 = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "LV2", 48000.0, 256, error, facts.product, false);
    ASSERT_NE (lv2, nullptr) << error;

    // The module is loaded now; the host's own look at its factory.
    Module module { dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD) };
    ASSERT_NE (module.handle, nullptr);
    // GetPluginFactory is the entry point every VST3 module exports; each call hands back a
    // reference.
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (module.handle, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    Released<IPluginFactory> factory { getFactory() };
    ASSERT_NE (factory.object, nullptr);

    PFactoryInfo factoryInfo;
    ASSERT_EQ (factory.object->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Quorvane");
    EXPECT_STREQ (factoryInfo.url, "https://quorvane.org");

    Released<IPluginFactory2> factory2;
    // The second factory interface is needed for PClassInfo2, which carries the version and
    // subcategories.
    ASSERT_EQ (factory.object->queryInterface (IPluginFactory2::iid, (void**) &factory2.object), kResultOk);
    // Exactly two classes: the processor component and its edit controller.
    ASSERT_EQ (factory.object->countClasses(), 2);
    juce::StringArray ids;
    // Zero-initialised, so a class that never gets filled in stays an all-zero ID.
    TUID componentClass {}, controllerClass {};

    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2.object->getClassInfo2 (i, &info), kResultOk);
        SCOPED_TRACE (info.category);
        EXPECT_STREQ (info.name, facts.name);
        EXPECT_STREQ (info.vendor, "Quorvane");
        EXPECT_STREQ (info.version, OLVARIN_VERSION_STRING);
        EXPECT_STREQ (info.subCategories, facts.subCategories);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        ids.add (Hex (info.cid));
        // The class whose category is kVstAudioEffectClass is the component; any other class is
        // taken as the controller.
        std::memcpy (std::strcmp (info.category, kVstAudioEffectClass) == 0 ? componentClass : controllerClass, info.cid, sizeof (TUID));
    }

    // StringArray equality is ordered, so this also requires the component to be class 0.
    EXPECT_EQ (ids, juce::StringArray (facts.componentId, facts.controllerId));

    // The component's buses: the processor's, by name, size, type and whether they start active.
    Released<Vst::IComponent> component;
    ASSERT_EQ (factory.object->createInstance (componentClass, Vst::IComponent::iid, (void**) &component.object), kResultOk);
    // Null host context: the component must initialise without a host application object.
    ASSERT_EQ (component.object->initialize (nullptr), kResultOk);

    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        const auto& expected = direction == Vst::kInput ? facts.inputs : facts.outputs;
        // Must match exactly, so a build with an empty table must report zero audio buses.
        ASSERT_EQ (component.object->getBusCount (Vst::kAudio, direction), (int32) expected.size());

        for (int32 i = 0; i < (int32) expected.size(); ++i)
        {
            Vst::BusInfo info {};
            // getBusInfo reports success as kResultTrue rather than kResultOk.
            ASSERT_EQ (component.object->getBusInfo (Vst::kAudio, direction, i, info), kResultTrue);
            SCOPED_TRACE (expected[(size_t) i].name);
            EXPECT_EQ (Text (info.name), expected[(size_t) i].name);
            EXPECT_EQ (info.channelCount, expected[(size_t) i].channels);
            EXPECT_EQ ((info.flags & Vst::BusInfo::kDefaultActive) != 0, expected[(size_t) i].activeByDefault);
            EXPECT_EQ (info.busType == Vst::kMain, expected[(size_t) i].main);
        }

        // Every build has exactly one event bus each way, including those without audio.
        ASSERT_EQ (component.object->getBusCount (Vst::kEvent, direction), 1);
    }

    // The edit controller, joined to its component as a host joins them: every parameter of the
    // processor under its name, default and automation flag, and the same in the LV2 build.
    Released<Vst::IEditController> controller;
    ASSERT_EQ (factory.object->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller.object), kResultOk);
    ASSERT_EQ (controller.object->initialize (nullptr), kResultOk);
    Released<Vst::IConnectionPoint> componentPoint, controllerPoint;
    ASSERT_EQ (component.object->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint.object), kResultOk);
    ASSERT_EQ (controller.object->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint.object), kResultOk);
    // The two sides are connected in both directions, as a host does, so that component and
    // controller can message each other.
    ASSERT_EQ (componentPoint.object->connect (controllerPoint.object), kResultOk);
    ASSERT_EQ (controllerPoint.object->connect (componentPoint.object), kResultOk);

    // A reference processor of the same build: its parameter order is the order the controller is
    // expected to follow.
    OlvarinAudioProcessor processor (facts.build);
    const auto& parameters = processor.getParameters();
    // The controller may list more parameters than the processor; the extra ones are only checked
    // for a unique ID, the bypass flag and the program-change flag.
    ASSERT_GE (controller.object->getParameterCount(), parameters.size());
    std::set<Vst::ParamID> seen;
    int bypassParameters = 0;

    for (int32 i = 0; i < controller.object->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.object->getParameterInfo (i, info), kResultOk);
        // insert returns false in .second when the ID is already in the set.
        EXPECT_TRUE (seen.insert (info.id).second) << "parameter ID " << info.id << " given twice";
        // Summed over every parameter, extras included; exactly one must carry the bypass flag.
        bypassParameters += (info.flags & Vst::ParameterInfo::kIsBypass) != 0 ? 1 : 0;
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0) << "a single program needs no program change";

        // Index i pairs the controller's i-th parameter with the processor's i-th, so the order
        // must agree.
        if (i >= parameters.size())
            continue;

        const auto* parameter = parameters[i];
        const auto name = parameter->getName (1024);
        SCOPED_TRACE (name);
        EXPECT_EQ (Text (info.title), name);
        // VST3 stores the default as a double; it is narrowed to float for comparison with JUCE's
        // float default.
        EXPECT_FLOAT_EQ ((float) info.defaultNormalizedValue, parameter->getDefaultValue());
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0, parameter->isAutomatable());
        EXPECT_EQ (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden), 0);

        // Looked up by name, so a parameter renamed in one format only fails here.
        auto* inLv2 = testhost::FindHostParameter (*lv2, name);
        ASSERT_NE (inLv2, nullptr) << "not in the LV2 build";
        // The LV2 description holds numbers to six significant digits.
        EXPECT_NEAR (inLv2->getDefaultValue(), parameter->getDefaultValue(), 1.0e-6f);
        auto* inVst3 = testhost::FindHostParameter (*hosted, name);
        ASSERT_NE (inVst3, nullptr);
        // Display text at normalized 0 and 1 through JUCE's VST3 hosting must match the
        // processor's own text at both ends.
        EXPECT_EQ (inVst3->getText (0.0f, 1024), parameter->getText (0.0f, 1024));
        EXPECT_EQ (inVst3->getText (1.0f, 1024), parameter->getText (1.0f, 1024));
    }

    EXPECT_EQ (bypassParameters, 1);

    // Disconnected on both sides before terminate, the reverse of setup. The controller is
    // terminated before the component.
    componentPoint.object->disconnect (controllerPoint.object);
    controllerPoint.object->disconnect (componentPoint.object);
    controller.object->terminate();
    component.object->terminate();
}

std::string BuildName (const ::testing::TestParamInfo<BuildFacts>& info) { return info.param.product; }

INSTANTIATE_TEST_SUITE_P (Builds, Vst3Description, ::testing::ValuesIn (builds), BuildName);
} // namespace
