#include "StateTestPatch.h"
#include "TestHost.h"

#include "engine/PresetFiles.h"
#include "engine/UntrustedXml.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace statetest;

namespace
{
GenericParameter& Param (OlvarinAudioProcessor& processor, const juce::String& name)
{
    auto* parameter = processor.FindParameter (name);
    EXPECT_NE (parameter, nullptr) << name;
    return *parameter;
}

int Choice (OlvarinAudioProcessor& processor, const juce::String& name) { return Param (processor, name).GetIntegerValue(); }
int Route (OlvarinAudioProcessor& processor, int r) { return processor.routeParams[(size_t) r]->GetIntegerValue(); }

double TableEntry (OlvarinAudioProcessor& processor, int waveform, int i)
{
    return CoreAudio::BezierCurveWavetable::ReadEntry (processor.customWaveforms[(size_t) waveform]->GetTable(), i);
}

juce::MemoryBlock GoldenBlob (const juce::String& name)
{
    const auto text = DataFile (name).loadFileAsString().trimEnd();
    EXPECT_TRUE (text.isNotEmpty()) << name;
    return Envelope (text);
}
} // namespace

//==============================================================================
TEST (StateRoundTrip, EveryValueSurvivesAndTheBlobIsStable)
{
    testhost::Host original, copy;
    EditEverything (*original.processor);
    const auto saved = Save (*original.processor);

    copy.processor->fullRefreshPending = false;
    Restore (*copy.processor, saved);

    EXPECT_TRUE (copy.processor->fullRefreshPending.load());
    ExpectSamePatch (*original.processor, *copy.processor);
    EXPECT_EQ (Save (*copy.processor), saved);
}

TEST (StateRoundTrip, FactoryStateSurvivesToo)
{
    testhost::Host original, copy;
    EditEverything (*copy.processor);
    Restore (*copy.processor, Save (*original.processor));

    // A new instance has no output chosen; its stored empty device name restores as the host.
    EXPECT_EQ (copy.processor->midiOutManager->GetDeviceName(), "MIDI2HOST");
    original.processor->midiOutManager->SelectDevice (original.processor->midiOutManager->GetDeviceNames().size());
    ExpectSamePatch (*original.processor, *copy.processor);
}

TEST (StateFormat, BlobLayoutAndDocumentAsWritten)
{
    testhost::Host host;
    EditEverything (*host.processor);
    const auto blob = Save (*host.processor);
    const auto* bytes = static_cast<const char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ (blob.getSize(), 8u + length + 1u);
    EXPECT_EQ (bytes[8 + length], 0);

    const juce::String text = juce::String::fromUTF8 (bytes + 8, (int) length);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.startsWith ("<?xml"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "QV_OV7391_PluginPreset");
    EXPECT_EQ (root->getStringAttribute ("Version"), "1.0");

    const char* children[] = { "MidiOutput", "MidiInputs", "Parameter", "Routing", "CustomWaveforms0", "CustomWaveforms1",
                               "CustomWaveforms2", "CustomWaveforms3", "CustomWaveforms4", "CustomWaveforms5",
                               "CustomWaveforms6", "CustomWaveforms7", "CustomWaveforms8", "CustomWaveforms9" };
    ASSERT_EQ (root->getNumChildElements(), 14);

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (root->getChildElement (i)->getTagName(), children[i]);

    const auto* midiOutput = root->getChildByName ("MidiOutput");
    EXPECT_EQ (midiOutput->getStringAttribute ("DeviceName"), "MIDI2HOST");
    EXPECT_EQ (midiOutput->getStringAttribute ("Channel"), "9");
    EXPECT_EQ (midiOutput->getStringAttribute ("Outmode"), "1");
    EXPECT_EQ (midiOutput->getStringAttribute ("MsgRate"), "100");

    const auto* target1 = midiOutput->getChildByName ("MidiTarget1");
    ASSERT_NE (target1, nullptr);
    const char* targetAttributes[] = { "CCMSB", "CCLSB", "SysEx", "Active", "Name", "RangeMinVal", "RangeMaxVal" };

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (target1->getAttributeName (i), targetAttributes[i]);

    EXPECT_EQ (target1->getStringAttribute ("CCLSB"), "52");
    EXPECT_EQ (target1->getStringAttribute ("SysEx"), "f0 41 10 #t 40 01 xx ## f7");
    EXPECT_FALSE (target1->hasAttribute ("EventType"));

    const auto* parameters = root->getChildByName ("Parameter");
    EXPECT_EQ (parameters->getNumAttributes(), 103);
    EXPECT_EQ (parameters->getAttributeName (0), "LFO1:Mode");
    EXPECT_EQ (parameters->getAttributeName (102), "ViewWaveEditor");

    const auto* routing = root->getChildByName ("Routing");
    EXPECT_EQ (routing->getNumAttributes(), 22);
    EXPECT_EQ (routing->getStringAttribute ("ROUTE21"), "25");
}

TEST (StateFormat, NumbersAreWrittenInTheShortestExactForm)
{
    testhost::Host host;
    Param (*host.processor, "LFO1:Rate").setValue (0.44f);
    Param (*host.processor, "LFO1:FmAmount").setValue (0.5f);
    Param (*host.processor, "ViewScope1").setValue (1.0f);

    // A process locale with a decimal comma must not leak into the stored text.
    struct DecimalComma : std::numpunct<char> { char do_decimal_point() const override { return ','; } };
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));
    const auto root = PluginState::CreateXml (*host.processor);
    std::locale::global (previous);

    const auto* parameters = root->getChildByName ("Parameter");
    EXPECT_EQ (parameters->getStringAttribute ("LFO1:Rate"), "0.43999999761581420898");
    EXPECT_EQ (parameters->getStringAttribute ("LFO1:FmAmount"), "0.5");
    EXPECT_EQ (parameters->getStringAttribute ("ViewScope1"), "1");
    EXPECT_EQ (parameters->getStringAttribute ("ViewScope2"), "0");
}

//==============================================================================
TEST (StateGolden, CurrentFormRestoresTheExpectedPatch)
{
    testhost::Host host;
    auto& p = *host.processor;
    Param (p, "EG2:Attack").setValue (0.9f);
    Param (p, "LFO3:Rate").setValue (0.9f);
    p.midiOutManager->SetChannel (12);
    ModuleParams::BezierCurveData marked;
    marked.points = { { 0, 40, 0, 0, 20, 40, true, 0 }, { 564, 40, 544, 40, 564, 0, true, 0 } };
    marked.numPoints = 2;
    marked.numSegments = 1;
    p.customWaveforms[1]->SetCurveData (marked);
    p.customWaveforms[1]->RenderWavetable();
    const auto waveform5 = p.customWaveforms[5]->GetCurveData();

    p.fullRefreshPending = false;
    Restore (p, GoldenBlob ("state-golden.xml"));
    EXPECT_TRUE (p.fullRefreshPending.load());

    // MIDI output: a device this computer lacks falls back to the host.
    const auto& m = *p.midiOutManager;
    EXPECT_EQ (m.GetDeviceName(), "MIDI2HOST");
    EXPECT_EQ (m.GetChannel(), 5);
    EXPECT_EQ (m.GetOutMode(), 1);
    EXPECT_EQ (m.GetMsgRate(), 64);

    EXPECT_EQ (m.GetTargetCcMsb (0), 7);
    EXPECT_EQ (m.GetTargetSysEx (0), "f0 41 10 #t 40 00 xx ## f7");
    EXPECT_EQ (m.GetTargetName (0), "Cutoff");
    EXPECT_EQ (m.GetTargetRangeMin (0), 10);
    EXPECT_EQ (m.GetTargetRangeMax (0), 100);
    // "Active" 1 loses against the output switch 0.
    EXPECT_EQ (m.GetTargetActive (0), 0.0f);
    EXPECT_EQ (Param (p, "VCA1:OutputOn").getValue(), 0.0f);

    // No "Name" and no "RangeMaxVal": the default name and a range of min..0.
    EXPECT_EQ (m.GetTargetName (1), "VCA2 > ");
    EXPECT_EQ (m.GetTargetRangeMin (1), 5);
    EXPECT_EQ (m.GetTargetRangeMax (1), 0);
    EXPECT_EQ (m.GetTargetActive (1), 1.0f);

    // The range attributes win over the range that switching the LSB controller on set.
    EXPECT_EQ (m.GetTargetCcLsb (2), 7);
    EXPECT_EQ (m.GetTargetRangeMin (2), 0);
    EXPECT_EQ (m.GetTargetRangeMax (2), 127);
    EXPECT_FALSE (m.GetTarget (2)->Is14Bit());
    EXPECT_EQ (m.GetTargetActive (2), 0.0f);

    EXPECT_EQ (m.GetTarget (0)->GetEventType(), 2);
    EXPECT_EQ (m.GetTarget (3)->GetEventType(), 4);
    EXPECT_EQ (m.GetTargetCcMsb (3), 300);
    EXPECT_TRUE (m.GetTarget (3)->Is14Bit());
    EXPECT_EQ (m.GetTargetActive (3), 1.0f);

    EXPECT_EQ (p.midiIn->GetCcNumber (0), 74);
    EXPECT_EQ (p.midiIn->GetCcNumber (1), 71);

    // Parameters: stored values, and the default for every parameter the element does not name.
    EXPECT_EQ (Choice (p, "LFO1:Mode"), 0);
    EXPECT_EQ (Param (p, "LFO1:Rate").getValue(), 0.25f);
    EXPECT_EQ (Param (p, "LFO2:Waveform").getValue(), 0.5f);
    EXPECT_EQ (Param (p, "EG1:Attack").getValue(), 0.125f);
    EXPECT_EQ (Param (p, "XFADE1:SRCMix").getValue(), 0.75f);
    EXPECT_EQ (Param (p, "ViewWaveEditor").getValue(), 1.0f);
    EXPECT_EQ (Param (p, "EG2:Attack").getValue(), 0.0f);
    EXPECT_EQ (Param (p, "LFO3:Rate").getValue(), Param (p, "LFO3:Rate").getDefaultValue());

    // Routes: 45 clamps to 29, -2 to 0.
    EXPECT_EQ (Route (p, 1), 3);
    EXPECT_EQ (Route (p, 2), 29);
    EXPECT_EQ (Route (p, 3), 0);
    EXPECT_EQ (Route (p, 7), 11);

    // Waveform 0: a flat line at the top. Waveform 1: another version, left alone.
    EXPECT_EQ (p.customWaveforms[0]->GetNumPoints(), 2);
    for (int i = 0; i < 1024; i += 31)
        EXPECT_EQ (TableEntry (p, 0, i), 1.0) << i;
    EXPECT_EQ (p.customWaveforms[1]->GetCurveData().points[0], marked.points[0]);
    EXPECT_EQ (TableEntry (p, 1, 500), 0.5);

    // Waveform 2: three points, one in the older 24-character form; its own draw area stays.
    const auto curve2 = p.customWaveforms[2]->GetCurveData();
    EXPECT_EQ (curve2.numPoints, 3);
    EXPECT_EQ (curve2.numSegments, 2);
    EXPECT_EQ (curve2.points[0], (ModuleParams::BezierCurvePoint { 0, 160, 0, 0, 40, 160, true, 0 }));
    EXPECT_EQ (curve2.points[1], (ModuleParams::BezierCurvePoint { 282, 0, 242, 0, 322, 0, true, 1 }));
    EXPECT_EQ (p.customWaveforms[2]->drawAreaWidth, 564);
    EXPECT_EQ (TableEntry (p, 2, 0), -1.0);
    EXPECT_EQ (TableEntry (p, 2, 512), 1.0);

    // A waveform the document does not name keeps its curve.
    EXPECT_EQ (p.customWaveforms[5]->GetCurveData().points, waveform5.points);
}

TEST (StateGolden, LegacyFormRestoresTheExpectedPatch)
{
    testhost::Host host;
    auto& p = *host.processor;
    Param (p, "VCA2:GainOutMode").setValue (0.0f);
    Param (p, "LFO1:Rate").setValue (0.9f);
    p.midiOutManager->SetTargetRangeMax (100, 3);

    Restore (p, GoldenBlob ("state-legacy.xml"));
    EXPECT_TRUE (p.fullRefreshPending.load());

    // Device id past the list with an empty name selects the host; channel and rate truncated.
    const auto& m = *p.midiOutManager;
    EXPECT_EQ (m.GetDeviceName(), "MIDI2HOST");
    EXPECT_EQ (m.GetChannel(), 3);
    EXPECT_EQ (m.GetOutMode(), 0);
    EXPECT_EQ (m.GetMsgRate(), 50);

    EXPECT_EQ (m.GetTargetCcMsb (0), 74);
    EXPECT_EQ (m.GetTargetName (0), "Filter");
    EXPECT_EQ (m.GetTargetActive (0), 1.0f);
    EXPECT_EQ (m.GetTargetCcLsb (1), 33);
    EXPECT_EQ (m.GetTargetRangeMax (1), 16383);
    EXPECT_EQ (m.GetTargetName (1), "VCA2 > ");
    EXPECT_EQ (m.GetTargetActive (1), 1.0f);
    EXPECT_EQ (m.GetTargetActive (2), 0.0f);
    EXPECT_EQ (m.GetTargetCcMsb (3), 0);
    EXPECT_EQ (m.GetTargetName (3), "VCA4 > ");
    // Ranges stay unless an LSB controller is switched on.
    EXPECT_EQ (m.GetTargetRangeMax (3), 100);
    EXPECT_EQ (m.GetTargetRangeMax (0), 127);

    // The output switches follow the targets, whatever the old attributes said.
    EXPECT_EQ (Param (p, "VCA1:OutputOn").getValue(), 1.0f);
    EXPECT_EQ (Param (p, "VCA2:OutputOn").getValue(), 1.0f);
    EXPECT_EQ (Param (p, "VCA3:OutputOn").getValue(), 0.0f);

    EXPECT_EQ (p.midiIn->GetCcNumber (0), 10);
    EXPECT_EQ (p.midiIn->GetCcNumber (1), 11);

    EXPECT_EQ (Choice (p, "LFO1:Mode"), 0);
    EXPECT_EQ (Choice (p, "LFO2:Mode"), 2);
    EXPECT_EQ (Choice (p, "LFO3:Mode"), 0);
    EXPECT_EQ (Choice (p, "LFO1:Waveform"), 3);
    EXPECT_EQ (Choice (p, "EG1:Synced"), 1);
    // Missing choices are 0, not their defaults; missing values are their defaults.
    EXPECT_EQ (Choice (p, "DelaySlope1:SyncMode"), 0);
    EXPECT_EQ (Choice (p, "VCA2:GainOutMode"), 2);
    EXPECT_EQ (Param (p, "EG1:Attack").getValue(), 0.25f);
    EXPECT_EQ (Param (p, "LFO3:Rate").getValue(), 0.125f);
    EXPECT_EQ (Param (p, "LFO1:Rate").getValue(), Param (p, "LFO1:Rate").getDefaultValue());

    EXPECT_EQ (Route (p, 1), 4);
    EXPECT_EQ (Route (p, 5), 29);
    EXPECT_EQ (Route (p, 7), 0);

    EXPECT_EQ (p.customWaveforms[0]->GetNumPoints(), 2);
    EXPECT_EQ (TableEntry (p, 0, 700), -1.0);
    EXPECT_EQ (p.customWaveforms[1]->GetNumPoints(), 3);
    EXPECT_EQ (p.customWaveforms[1]->GetCurveData().points[1].segmentIndex, 2);
    // The old form has no segment counts: the curves keep theirs.
    EXPECT_EQ (p.customWaveforms[1]->GetNumSegments(), 1);
    EXPECT_EQ (p.customWaveforms[3]->GetNumPoints(), 0);
}

TEST (StateGolden, LegacyChoicesAndRoutesFromSmallDocuments)
{
    const struct { const char* attributes; const char* parameter; int choice; } cases[] = {
        { "LFO2:Mode=\"0.7\"", "LFO2:Mode", 2 },
        { "LFO2:Mode=\"0.3\"", "LFO2:Mode", 0 },
        { "", "LFO2:Mode", 0 },
        { "EG1:Synced=\"1.9\"", "EG1:Synced", 1 },
        { "", "EG1:Synced", 0 },
        { "", "VCA2:GainOutMode", 2 },
        { "WaveeditorWindowSelected=\"7.99\"", "WaveeditorWindowSelected", 7 },
        { "WaveeditorWindowSelected=\"70\"", "WaveeditorWindowSelected", 9 },
    };

    for (const auto& c : cases)
    {
        testhost::Host host;
        Restore (*host.processor, Envelope (juce::String ("<OLVARINSETTINGS ") + c.attributes + "/>"));
        EXPECT_EQ (Choice (*host.processor, c.parameter), c.choice) << c.attributes;
    }
}

// Earlier versions kept a VCA title's code points that are not characters (pasted from a program that
// writes a broken encoding) and stored them as decimal references; such a project, or a preset saved
// from it, opens with its patch and each of them as U+FFFD, the way the title is kept now.
TEST (StateGolden, EarlierTitlesWithBrokenCharactersOpenWithThePatch)
{
    const auto blob = GoldenBlob ("state-title-non-characters.xml");
    const juce::TemporaryFile preset ("." + juce::String (PresetFiles::fileSuffix));
    ASSERT_TRUE (preset.getFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<"
                                                   + juce::String (PresetFiles::rootTag) + ">" + blob.toBase64Encoding()
                                                   + "</" + PresetFiles::rootTag + ">\n"));

    const auto fromUtf32 = [] (std::initializer_list<juce::juce_wchar> characters)
    {
        std::vector<juce::juce_wchar> text (characters);
        text.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (text.data()));
    };

    const struct { const char* name; std::function<bool (OlvarinAudioProcessor&)> open; } ways[] = {
        { "a host restores the project", [&blob] (OlvarinAudioProcessor& p) { Restore (p, blob); return true; } },
        { "the user loads the preset", [&preset] (OlvarinAudioProcessor& p) { return PresetFiles::LoadPreset (p, preset.getFile()).wasOk(); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        testhost::Host host;
        auto& p = *host.processor;
        EXPECT_TRUE (way.open (p));

        const auto& m = *p.midiOutManager;
        EXPECT_EQ (m.GetTargetName (1), fromUtf32 ({ 'a', 0xfffd, 'b' }));
        EXPECT_EQ (m.GetTargetName (2), fromUtf32 ({ 'x', 0x10ffff, 0xfffd }));
        EXPECT_EQ (Param (p, "LFO1:Rate").getValue(), 0.25f);
        EXPECT_EQ (Param (p, "EG2:Attack").getValue(), 0.75f);
        EXPECT_EQ (Route (p, 3), 13);

        // Saved again in the current form, which reads back as it is.
        const auto saved = Save (p);
        const auto document = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
        EXPECT_TRUE (document.contains ("Name=\"a&#65533;b\"")) << document;
        testhost::Host again;
        Restore (*again.processor, saved);
        EXPECT_EQ (again.processor->midiOutManager->GetTargetName (2), m.GetTargetName (2));
    }
}

//==============================================================================
// Blobs that cannot be read: nothing changes at all, and the call returns.
TEST (StateHostile, UnreadableBlobsLeaveThePatchAsItWas)
{
    testhost::Host host;
    auto& p = *host.processor;
    EditEverything (p);
    const auto before = Save (p);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (before.getData()) + 8, (int) before.getSize() - 9);

    juce::Random random (7391);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    auto withLength = [&] (juce::uint32 length)
    {
        auto blob = before;
        for (int i = 0; i < 4; ++i)
            blob[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
        return blob;
    };

    const juce::String bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY a \"&a;&a;\">]>"
                              "<QV_OV7391_PluginPreset Version=\"1.0\"><Parameter LFO1:Rate=\"&a;\"/></QV_OV7391_PluginPreset>";
    juce::String laughs = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 12; ++i)
        laughs << "<!ENTITY l" << i << " \"" << juce::String ("&l" + juce::String (i - 1) + ";").repeatedString ("&l" + juce::String (i - 1) + ";", 10) << "\">";
    laughs << "]><QV_OV7391_PluginPreset Version=\"1.0\"><MidiOutput DeviceName=\"&l11;\"/></QV_OV7391_PluginPreset>";

    const auto deep = "<QV_OV7391_PluginPreset Version=\"1.0\">" + juce::String ("<a>").repeatedString ("<a>", 200000);

    // Found by fuzzing: bytes that are not UTF-8, and a processing instruction followed by text
    // inside an element, made the framework's parser loop for ever.
    const char notUtf8[] = "<?xml version=\"1.0\"?>\n\n\xbb\xbb\xbb\xbb<QV_OV7391_PluginPreset Version=\"1.0\"/>";

    // A character written in more bytes than it needs, which the framework's own check lets through, in
    // an otherwise whole state: its string functions then measure and copy the text inconsistently.
    auto overlong = text.toStdString();
    overlong.insert (overlong.find ("Version=\"") + 9, "\xf0\x8e\xbe\xbe");

    // Found by fuzzing: a three-byte lead followed by plain letters near the end of a whole state. The
    // framework's string takes it apart and puts it together again, and its parser then read past the
    // end of the text.
    auto cutShort = text.toStdString();
    cutShort[cutShort.rfind ("Plugin") + 2] = '\xe0';

    // Character references that name no character: the framework's parser writes them out as bytes
    // that are not UTF-8, and reading the value then ran past its end (found by fuzzing presets).
    const auto withReference = [&text] (const char* reference)
    {
        return text.replaceFirstOccurrenceOf ("Version=\"", juce::String ("Version=\"") + reference);
    };

    auto truncated = before;
    truncated.setSize (before.getSize() / 2);
    auto wrongMagic = before;
    wrongMagic[0] = 0x57;

    const struct { const char* name; juce::MemoryBlock blob; } cases[] = {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (before.getData(), 8) },
        { "random bytes", noise },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "length beyond the blob", withLength ((juce::uint32) before.getSize()) },
        { "length of four gigabytes", withLength (0xffffffffu) },
        { "zero length", withLength (0) },
        { "not XML", Envelope ("this is not a document") },
        { "half a document", Envelope (text.substring (0, text.length() / 2)) },
        { "recursive entity", Envelope (bomb) },
        { "billion laughs", Envelope (laughs) },
        { "deep nesting", Envelope (deep) },
        { "not UTF-8", Envelope (notUtf8, sizeof (notUtf8) - 1) },
        { "overlong UTF-8", Envelope (overlong.data(), overlong.size()) },
        { "three-byte lead before letters", Envelope (cutShort.data(), cutShort.size()) },
        { "reference past the last code point", Envelope (withReference ("&#4294967295;")) },
        { "reference to a surrogate", Envelope (withReference ("&#xD800;")) },
        { "reference with letters in it", Envelope (withReference ("&#9zzzzz;")) },
        { "instruction before text", Envelope ("<QV_OV7391_PluginPreset Version=\"1.0\"><?xml version=\"1.0\"?>L</QV_OV7391_PluginPreset>") },
    };

    for (const auto& c : cases)
    {
        p.fullRefreshPending = false;
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (Save (p), before) << c.name;
        EXPECT_FALSE (p.fullRefreshPending.load()) << c.name;
    }

    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (Save (p), before);
}

// Documents that parse but are not a patch this version applies: the patch stays, only the output
// switches are re-sent and the interface is refreshed.
TEST (StateHostile, ForeignDocumentsChangeNothing)
{
    testhost::Host host;
    auto& p = *host.processor;
    EditEverything (p);
    const auto before = Save (p);

    const char* documents[] = {
        "<QV_OV7391_PluginPreset Version=\"1.1\"><Parameter LFO1:Rate=\"0.1\"/></QV_OV7391_PluginPreset>",
        "<QV_OV7391_PluginPreset version=\"1.0\"><Parameter LFO1:Rate=\"0.1\"/></QV_OV7391_PluginPreset>",
        "<QV_OV7391_User_PluginPreset>12.ABCDEFGHIJKLMNOP</QV_OV7391_User_PluginPreset>",
        "<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"2\"/></OV7391_CUSTOM_SETTINGS>",
    };

    for (const auto* document : documents)
    {
        p.fullRefreshPending = false;
        Restore (p, Envelope (document));
        EXPECT_EQ (Save (p), before) << document;
        EXPECT_TRUE (p.fullRefreshPending.load()) << document;
    }
}

// Readable documents with values no writer produces: each such value counts as missing.
TEST (StateHostile, BadValuesCountAsMissing)
{
    testhost::Host host;
    auto& p = *host.processor;
    EditEverything (p);

    const struct { const char* section; const char* attribute; const char* value; const char* parameter; } cases[] = {
        { "Parameter", "LFO1:Rate", "nan", "LFO1:Rate" },
        { "Parameter", "EG1:Attack", "inf", "EG1:Attack" },
        { "Parameter", "VCA1:InitalGain", "-inf", "VCA1:InitalGain" },
        { "Parameter", "XFADE1:SRCMix", "1e999", "XFADE1:SRCMix" },
        { "Parameter", "LFO2:Rate", "1.5", "LFO2:Rate" },
        { "Parameter", "LFO2:FmAmount", "-0.25", "LFO2:FmAmount" },
        { "Parameter", "LFO3:Rate", "", "LFO3:Rate" },
    };

    auto document = PluginState::CreateXml (p);

    for (const auto& c : cases)
        document->getChildByName (c.section)->setAttribute (c.attribute, c.value);

    auto* routing = document->getChildByName ("Routing");
    routing->setAttribute ("ROUTE4", "nan");
    routing->setAttribute ("ROUTE5", "99999999999999999999");
    auto* midiOutput = document->getChildByName ("MidiOutput");
    midiOutput->setAttribute ("MsgRate", "inf");
    midiOutput->getChildByName ("MidiTarget2")->setAttribute ("CCMSB", "99999");
    midiOutput->getChildByName ("MidiTarget2")->setAttribute ("Active", "nan");
    document->getChildByName ("MidiInputs")->setAttribute ("midiInput_CC1", "-5");

    Restore (p, Envelope (*document));

    for (const auto& c : cases)
        EXPECT_EQ (Param (p, c.parameter).getValue(), Param (p, c.parameter).getDefaultValue()) << c.value;

    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()) && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);

    EXPECT_EQ (Route (p, 4), 0);
    EXPECT_EQ (Route (p, 5), 0);
    EXPECT_EQ (Route (p, 6), 7);
    EXPECT_EQ (p.midiOutManager->GetMsgRate(), 32);
    EXPECT_EQ (p.midiOutManager->GetTargetCcMsb (2), 0);
    EXPECT_EQ (p.midiIn->GetCcNumber (0), 0);
    EXPECT_EQ (p.midiIn->GetCcNumber (1), 71);
}

TEST (StateHostile, OversizedCountsAndDamagedSequencerStates)
{
    testhost::Host host;
    auto& p = *host.processor;
    EditEverything (p);
    const auto before = Save (p);

    // The sequencer's stored state is skipped on its own; the patch around it loads as written.
    const char* sequencerStates[] = { "99999999999.ABCD", "-5.ABCD", "2147483647.ABCD", "400.ABCD", "no count", "" };

    for (const auto* state : sequencerStates)
    {
        auto document = PluginState::CreateXml (p);
        auto* sequencer = document->createNewChildElement ("Caldrin");
        sequencer->setAttribute ("CALDRA_EditorOpen", 0);
        sequencer->setAttribute ("CALDRA_State", state);
        Restore (p, Envelope (*document));
        EXPECT_EQ (Save (p), before) << state;
    }

    // More points than a curve holds: the first 50 are read, nothing beyond.
    auto document = PluginState::CreateXml (p);
    auto* points = document->getChildByName ("CustomWaveforms0")->getChildByName ("BezierCurvePreset")->getChildByName ("Points");
    auto* settings = document->getChildByName ("CustomWaveforms0")->getChildByName ("BezierCurvePreset")->getChildByName ("Settings");
    settings->setAttribute ("NumPoints", 51000);
    for (int i = 0; i < 60; ++i)
        points->setAttribute ("P" + juce::String (i), juce::String (i * 9).paddedLeft ('0', 4) + "008000000000002000800000");

    Restore (p, Envelope (*document));
    EXPECT_EQ (p.customWaveforms[0]->GetNumPoints(), 50);
    EXPECT_EQ (p.customWaveforms[0]->GetCurveData().points[49].x, 441);
}

TEST (StateHostile, SafeXmlReaderRefusesOnlyWhatItMust)
{
    const struct { const char* text; bool safe; } cases[] = {
        { "<a b=\"1\"><c/><d>text</d></a>", true },
        { "<a><!-- <b><b><b> --><![CDATA[<x><x>]]></a>", true },
        { "<?xml version=\"1.0\"?><a/>", true },
        { "<!-- note --><?xml version=\"1.0\"?><?other <x>?><a/>", true },
        { "<!DOCTYPE a><a/>", false },
        { "<!doctype a><a/>", false },
        { "<a><!ENTITY x \"y\"></a>", false },
        { "<a><?pi x?>text</a>", false },
        { "<a>text<?pi x?></a>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UntrustedXml::IsSafeToParse (c.text, std::strlen (c.text)), c.safe) << c.text;

    // Well-formed UTF-8 only: any character of the standard, none of the forms it rules out.
    const struct { const char* value; bool accepted; } characters[] = {
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd \xf4\x8f\xbf\xbf", true },
        { "\xc0\xaf", false },             // overlong, two bytes
        { "\xe0\x80\xaf", false },         // overlong, three bytes
        { "\xf0\x8e\xbe\xbe", false },     // overlong, four bytes (found by fuzzing)
        { "\xed\xa0\x80", false },         // a surrogate
        { "\xf4\x90\x80\x80", false },     // above U+10FFFF
        { "\xe2\x82", false },             // cut short
        { "\xbf", false },                 // a continuation byte alone
    };

    for (const auto& c : characters)
    {
        const auto document = std::string ("<a b=\"") + c.value + "\"/>";
        const auto parsed = UntrustedXml::Parse (juce::String::fromUTF8 (document.data(), (int) document.size()), 1000);
        EXPECT_EQ (parsed != nullptr, c.accepted) << document;
    }

    // Character references: any character; a decimal one to a code point that is not a character, as
    // earlier versions stored a title's, reads as U+FFFD; any other that names no character is refused.
    const struct { const char* reference; juce::juce_wchar read; } references[] = {
        { "&#233;", 0xe9 },          { "&#x20AC;", 0x20ac },     { "&#1114111;", 0x10ffff },
        { "&#55296;", 0xfffd },      { "&#57343;", 0xfffd },     { "&#1114112;", 0xfffd },
        { "&#2097151;", 0xfffd },    { "&#0055296;", 0xfffd },   { "&#2097152;", 0 },
        { "&#4294967295;", 0 },      { "&#xD800;", 0 },          { "&#x110000;", 0 },
    };

    for (const auto& c : references)
    {
        const auto parsed = UntrustedXml::Parse (juce::String ("<a b=\"<") + c.reference + ">\"/>", 1000);
        ASSERT_EQ (parsed != nullptr, c.read != 0) << c.reference;

        if (parsed != nullptr)
        {
            const auto value = parsed->getStringAttribute ("b");
            EXPECT_EQ (value.length(), 3) << c.reference;
            EXPECT_EQ (value[1], c.read) << c.reference;
        }
    }

    // Every tag counts, whether it opens, closes or is malformed: the parser's recursion stays bounded.
    const auto levels = UntrustedXml::maxTags / 2;
    const auto nested = juce::String ("<a>").repeatedString ("<a>", levels) + juce::String ("</a>").repeatedString ("</a>", levels);
    EXPECT_TRUE (UntrustedXml::IsSafeToParse (nested.toRawUTF8(), nested.getNumBytesAsUTF8()));
    const auto deeper = "<a>" + nested + "</a>";
    EXPECT_FALSE (UntrustedXml::IsSafeToParse (deeper.toRawUTF8(), deeper.getNumBytesAsUTF8()));
    const auto sneaky = "<a \"" + juce::String ("<a>").repeatedString ("<a>", 300) + "\">";
    EXPECT_FALSE (UntrustedXml::IsSafeToParse (sneaky.toRawUTF8(), sneaky.getNumBytesAsUTF8()));
}

//==============================================================================
TEST (StateThreads, RestoringOnAHostThreadWhileTheEditorEditsAndAudioRuns)
{
    testhost::Host host, source;
    EditEverything (*source.processor);
    const auto blob = Save (*source.processor);
    std::atomic<bool> stop { false };

    std::thread audio ([&] { while (! stop.load()) host.Process (64); });
    std::thread editor ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            auto& curve = *host.processor->customWaveforms[(size_t) (n % 10)];
            curve.PointFromString ("0000008000000000002000800000", 0);
            curve.RenderSegmentRange (0, 2);
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        Restore (*host.processor, blob);
        Save (*host.processor);
    }

    stop = true;
    audio.join();
    editor.join();

    for (auto& waveform : host.processor->customWaveforms)
        for (int i = 0; i < waveform->tableSize; ++i)
            ASSERT_TRUE (std::isfinite (waveform->GetTable()[i]));
}
