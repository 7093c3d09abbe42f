// The parameter list as a host sees it, and the numbered block through which the interface reaches it.

#include "TestHost.h"

#include "engine/OlvarinAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row of what a host should see for a published parameter: its position in the list the
// processor hands out, its name, the normalised default it starts at, the text shown for that
// default (not always the number itself: VCA1:GainOutMode at 0.5 shows "2", the OutputOn switches
// show "ON" or "OFF") and whether the host may automate it.
struct HostParameter
{
    // Both the position in getParameters() and the value getParameterIndex() must report.
    int index;
    const char* name;
    float defaultValue;
    // Compared with getCurrentValueAsText() on a fresh processor, where the current value is the
    // default.
    const char* defaultText;
    bool automatable;
};

// Every published parameter in host order, with its default and the text a host shows for it.
const HostParameter hostParameters[] = {
        {   0, "LFO1:Mode", 1.0f, "2", false },
        {   1, "LFO1:Rate", 0.44f, "0.44", true },
        {   2, "LFO1:Waveform", 0.0f, "0", false },
        {   3, "LFO1:FmAmount", 0.5f, "0.5", true },
        {   4, "LFO1:StartAngle", 0.0f, "0", true },
        {   5, "LFO1:RetriggMode", 0.0f, "0", false },
        {   6, "LFO1:RetriggRate", 0.0f, "0", false },
        {   7, "LFO1:RatioNum", 0.0f, "1", false },
        {   8, "LFO1:RatioDenum", 3.0f / 63.0f, "4", false },
        {   9, "LFO2:Mode", 0.0f, "0", false },
        {  10, "LFO2:Rate", 0.5001f, "0.5001", true },
        {  11, "LFO2:Waveform", 0.0f, "0", false },
        {  12, "LFO2:FmAmount", 0.5f, "0.5", true },
        {  13, "LFO2:StartAngle", 0.0f, "0", true },
        {  14, "LFO2:RetriggMode", 0.0f, "0", false },
        {  15, "LFO2:RetriggRate", 0.0f, "0", false },
        {  16, "LFO2:RatioNum", 0.0f, "1", false },
        {  17, "LFO2:RatioDenum", 3.0f / 63.0f, "4", false },
        {  18, "LFO3:Mode", 0.0f, "0", false },
        {  19, "LFO3:Rate", 0.0001f, "0.0001", true },
        {  20, "LFO3:Waveform", 0.0f, "0", false },
        {  21, "LFO3:FmAmount", 0.5f, "0.5", true },
        {  22, "LFO3:StartAngle", 0.0f, "0", true },
        {  23, "LFO3:RetriggMode", 0.0f, "0", false },
        {  24, "LFO3:RetriggRate", 0.0f, "0", false },
        {  25, "LFO3:RatioNum", 0.0f, "1", false },
        {  26, "LFO3:RatioDenum", 3.0f / 63.0f, "4", false },
        {  27, "EG1:Synced", 1.0f, "1", false },
        {  28, "EG1:Attack", 0.68f, "0.68", true },
        {  29, "EG1:Decay", 0.68f, "0.68", true },
        {  30, "EG1:Sustain", 0.5f, "0.5", true },
        {  31, "EG1:Release", 0.68f, "0.68", true },
        {  32, "EG1:Curve", 0.0f, "0", false },
        {  33, "EG2:Synced", 0.0f, "0", false },
        {  34, "EG2:Attack", 0.0f, "0", true },
        {  35, "EG2:Decay", 0.0f, "0", true },
        {  36, "EG2:Sustain", 0.0f, "0", true },
        {  37, "EG2:Release", 0.0f, "0", true },
        {  38, "EG2:Curve", 1.0f, "1", false },
        {  39, "EG3:Synced", 0.0f, "0", false },
        {  40, "EG3:Attack", 0.0f, "0", true },
        {  41, "EG3:Decay", 0.0f, "0", true },
        {  42, "EG3:Sustain", 0.0f, "0", true },
        {  43, "EG3:Release", 0.0f, "0", true },
        {  44, "EG3:Curve", 1.0f, "1", false },
        {  45, "EG4:Synced", 0.0f, "0", false },
        {  46, "EG4:Attack", 0.0f, "0", true },
        {  47, "EG4:Decay", 0.0f, "0", true },
        {  48, "EG4:Sustain", 0.0f, "0", true },
        {  49, "EG4:Release", 0.0f, "0", true },
        {  50, "EG4:Curve", 1.0f, "1", false },
        {  51, "DelaySlope1:SyncMode", 1.0f, "1", false },
        {  52, "DelaySlope1:Time", 0.68f, "0.68", true },
        {  53, "DelaySlope1:CurveMode", 0.0f, "0", false },
        {  54, "DelaySlope1:CurveDirection", 0.0f, "0", false },
        {  55, "DelaySlope2:SyncMode", 0.0f, "0", false },
        {  56, "DelaySlope2:Time", 0.0f, "0", true },
        {  57, "DelaySlope2:CurveMode", 1.0f, "1", false },
        {  58, "DelaySlope2:CurveDirection", 1.0f, "1", false },
        {  59, "VCA1:InitalGain", 0.5f, "0.5", true },
        {  60, "VCA1:CTRLAmount", 0.5f, "0.5", true },
        {  61, "VCA1:SRCAmount1", 0.5f, "0.5", true },
        {  62, "VCA1:SRCAmount2", 0.0f, "0", true },
        {  63, "VCA1:GainOutMode", 0.5f, "2", false },
        {  64, "VCA1:OutputOn", 1.0f, "ON", true },
        {  65, "VCA2:InitalGain", 0.0f, "0", true },
        {  66, "VCA2:CTRLAmount", 0.5f, "0.5", true },
        {  67, "VCA2:SRCAmount1", 0.0f, "0", true },
        {  68, "VCA2:SRCAmount2", 0.0f, "0", true },
        {  69, "VCA2:GainOutMode", 0.5f, "2", false },
        {  70, "VCA2:OutputOn", 0.0f, "OFF", true },
        {  71, "VCA3:InitalGain", 0.0f, "0", true },
        {  72, "VCA3:CTRLAmount", 0.5f, "0.5", true },
        {  73, "VCA3:SRCAmount1", 0.0f, "0", true },
        {  74, "VCA3:SRCAmount2", 0.0f, "0", true },
        {  75, "VCA3:GainOutMode", 0.5f, "2", false },
        {  76, "VCA3:OutputOn", 0.0f, "OFF", true },
        {  77, "VCA4:InitalGain", 0.0f, "0", true },
        {  78, "VCA4:CTRLAmount", 0.5f, "0.5", true },
        {  79, "VCA4:SRCAmount1", 0.0f, "0", true },
        {  80, "VCA4:SRCAmount2", 0.0f, "0", true },
        {  81, "VCA4:GainOutMode", 0.5f, "2", false },
        {  82, "VCA4:OutputOn", 0.0f, "OFF", true },
        {  83, "XFADE1:CTRLAmount", 0.5f, "0.5", true },
        {  84, "XFADE1:SRCMix", 0.5f, "0.5", true },
        {  85, "XFADE1:OutGain", 0.5f, "0.5", true },
        {  86, "WaveeditorWindowSelected", 0.0f, "0", false },
        {  87, "Waveeditor1SnapEnabled", 0.0f, "OFF", false },
        {  88, "Waveeditor2SnapEnabled", 0.0f, "OFF", false },
        {  89, "Waveeditor3SnapEnabled", 0.0f, "OFF", false },
        {  90, "Waveeditor4SnapEnabled", 0.0f, "OFF", false },
        {  91, "Waveeditor5SnapEnabled", 0.0f, "OFF", false },
        {  92, "Waveeditor6SnapEnabled", 0.0f, "OFF", false },
        {  93, "Waveeditor7SnapEnabled", 0.0f, "OFF", false },
        {  94, "Waveeditor8SnapEnabled", 0.0f, "OFF", false },
        {  95, "Waveeditor9SnapEnabled", 0.0f, "OFF", false },
        {  96, "Waveeditor10SnapEnabled", 0.0f, "OFF", false },
        {  97, "ViewScope1", 1.0f, "ON", false },
        {  98, "ViewScope2", 0.0f, "OFF", false },
        {  99, "ViewScope3", 0.0f, "OFF", false },
        { 100, "ViewScope4", 0.0f, "OFF", false },
        { 101, "ViewRouting", 1.0f, "ON", false },
        { 102, "ViewWaveEditor", 0.0f, "OFF", false },
};

// The module number the dispatcher reads: LFO 0-2, EG 3-6, slopes 7-8, VCA 9-12, routes 13, waveform
// editor 14, view switches 17, crossfader 18.
int ModuleOf (const juce::String& name)
{
    // Keeps only the digits of the text before the first colon, e.g. "EG3:Curve" gives "EG3" and
    // then 3. Names without a colon, such as "Waveeditor10SnapEnabled", are read whole, but their
    // number is not used below.
    const int number = name.upToFirstOccurrenceOf (":", false, false).retainCharacters ("0123456789").getIntValue();
    // The prefix picks the offset: LFO1 is 0, EG1 is 3 and EG4 is 6, DelaySlope1 is 7, VCA1 is 9
    // and VCA4 is 12. Routes, view switches and the crossfader get a fixed number whatever digits
    // they carry.
    if (name.startsWith ("LFO"))        return number - 1;
    if (name.startsWith ("EG"))         return 2 + number;
    if (name.startsWith ("DelaySlope")) return 6 + number;
    if (name.startsWith ("VCA"))        return 8 + number;
    if (name.startsWith ("XFADE"))      return 18;
    if (name.startsWith ("ROUTE"))      return 13;
    if (name.startsWith ("View"))       return 17;
    // Every other name, here the waveform editor's window choice and snap switches, lands on 14.
    return 14;
}

// The host's list cast back to the processor's own parameter type, in host order. An entry of
// another type becomes null, which the tests then stop on instead of dereferencing.
std::vector<GenericParameter*> PublishedParameters (const OlvarinAudioProcessor& processor)
{
    std::vector<GenericParameter*> list;
    for (auto* p : processor.getParameters())
        list.push_back (dynamic_cast<GenericParameter*> (p));
    return list;
}

// Checks the whole published list, entry by entry, against the table above on a processor that has
// just been built.
TEST (ParameterList, HostSeesEveryParameterInCreationOrderWithItsDefault)
{
    OlvarinAudioProcessor processor;
    const auto published = PublishedParameters (processor);
    // The size is asserted first so that indexing the list with each row's index below stays in
    // range.
    ASSERT_EQ (published.size(), std::size (hostParameters));

    for (const auto& expected : hostParameters)
    {
        SCOPED_TRACE (expected.name);
        // The row's index picks the entry, so a row placed at the wrong position, or a parameter
        // that reports another index, fails here.
        auto* p = published[(size_t) expected.index];
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterIndex(), expected.index);
        // The limit of 100 characters is longer than any of the names, so the full name is
        // compared.
        EXPECT_EQ (p->getName (100), juce::String (expected.name));
        EXPECT_FLOAT_EQ (p->getDefaultValue(), expected.defaultValue);
        // Nothing has moved the parameter yet, so its current value must still equal the default.
        EXPECT_FLOAT_EQ (p->getValue(), expected.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected.defaultText));
        EXPECT_EQ (p->isAutomatable(), expected.automatable);
        // Ties each parameter to the module number worked out from its name, e.g.
        // "DelaySlope2:Time" gives 6 + 2 = 8.
        EXPECT_EQ (p->moduleId, ModuleOf (expected.name));
    }
}

// Routes exist as parameters the processor keeps, yet they must stay out of the host's list.
TEST (ParameterList, RoutesAreNotHostParametersAndStartWithLfo1FeedingVca1)
{
    OlvarinAudioProcessor processor;

    // Checks every published name, so a single route added to the host's list fails the test.
    for (auto* p : PublishedParameters (processor))
        EXPECT_FALSE (p->name.startsWith ("ROUTE")) << p->name;

    // Route r lives in block entry routeSlots + r. The table of entries below puts ROUTE0 at entry
    // 100 and ROUTE21 at entry 121.
    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
    {
        auto* route = processor.GetParameter (OlvarinAudioProcessor::routeSlots + r);
        ASSERT_NE (route, nullptr);
        EXPECT_EQ (route->name, "ROUTE" + juce::String (r));
        EXPECT_FALSE (route->isAutomatable());
        EXPECT_EQ (route->moduleId, ModuleOf (route->name));
        // A route keeps -1 because it is never added to the host's list.
        EXPECT_EQ (route->getParameterIndex(), -1);  // never handed to the host
        // Route 7 is the only one that starts non-zero, at 11; every other route starts at 0.
        EXPECT_EQ (route->GetIntegerValue(), r == 7 ? 11 : 0);
    }
}

// The interface reaches parameters by block entry; within a module the block order is not the host order.
TEST (ParameterList, BlockEntriesFollowTheirOwnOrder)
{
    // Host position and block entry are two different numberings of the same parameters, and this
    // test pins the block side.
    OlvarinAudioProcessor processor;

    // Entry 0 holds LFO1:Rate and entry 2 holds LFO1:Mode, while the host list has Mode first and
    // Rate second. Code that mixes the two numberings would reach the wrong parameter.
    EXPECT_EQ (processor.GetParameter (0)->name, "LFO1:Rate");
    EXPECT_EQ (processor.GetParameter (2)->name, "LFO1:Mode");
    EXPECT_EQ (processor.getParameters()[0]->getName (100), "LFO1:Mode");
    EXPECT_EQ (processor.getParameters()[1]->getName (100), "LFO1:Rate");

    // A block entry and the name of the parameter it must hold.
    struct Entry { int slot; const char* name; };
    const Entry entries[] = {
        { 1, "LFO1:Waveform" }, { 3, "LFO1:FmAmount" }, { 4, "LFO1:StartAngle" }, { 5, "LFO1:RetriggMode" },
        { 6, "LFO1:RetriggRate" }, { 7, "LFO1:RatioNum" }, { 8, "LFO1:RatioDenum" },
        { 10, "LFO2:Rate" }, { 12, "LFO2:Mode" }, { 20, "LFO3:Rate" }, { 28, "LFO3:RatioDenum" },
        { 30, "EG1:Attack" }, { 31, "EG1:Decay" }, { 32, "EG1:Sustain" }, { 33, "EG1:Release" },
        { 34, "EG1:Curve" }, { 35, "EG1:Synced" }, { 37, "EG2:Attack" }, { 56, "EG4:Synced" },
        { 58, "DelaySlope1:Time" }, { 59, "DelaySlope1:CurveDirection" }, { 60, "DelaySlope1:CurveMode" },
        { 61, "DelaySlope1:SyncMode" }, { 63, "DelaySlope2:Time" }, { 66, "DelaySlope2:SyncMode" },
        { 68, "VCA1:InitalGain" }, { 69, "VCA1:CTRLAmount" }, { 70, "VCA1:SRCAmount1" }, { 71, "VCA1:SRCAmount2" },
        { 72, "VCA1:GainOutMode" }, { 73, "VCA1:OutputOn" }, { 75, "VCA2:InitalGain" }, { 94, "VCA4:OutputOn" },
        { 96, "XFADE1:CTRLAmount" }, { 97, "XFADE1:SRCMix" }, { 98, "XFADE1:OutGain" },
        { 100, "ROUTE0" }, { 121, "ROUTE21" }, { 124, "WaveeditorWindowSelected" },
        { 125, "Waveeditor1SnapEnabled" }, { 134, "Waveeditor10SnapEnabled" },
        { 135, "ViewScope1" }, { 138, "ViewScope4" }, { 139, "ViewRouting" }, { 140, "ViewWaveEditor" },
    };

    // Only the listed entries are checked. The entries between them are not pinned by this test,
    // apart from the empty ones named just below.
    for (const auto& e : entries)
    {
        auto* p = processor.GetParameter (e.slot);
        // Asserting stops this case before a null entry is dereferenced for its name.
        ASSERT_NE (p, nullptr) << e.slot;
        EXPECT_EQ (p->name, juce::String (e.name)) << e.slot;
    }

    // Entries that hold modules and other objects carry no parameter.
    for (int slot : { 9, 19, 29, 36, 43, 50, 57, 62, 67, 74, 81, 88, 95, 99, 122, 123, 141, 150, 151, 154, 155 })
        EXPECT_EQ (processor.GetParameter (slot), nullptr) << slot;
}
} // namespace
