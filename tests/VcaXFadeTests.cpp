/*
 * Checks the arithmetic of the second VCA, the first VCA and the crossfader. PatchHost connects
 * their inputs by writing route parameters, then plays two samples with a note and two
 * controllers. Every case sets the knobs and routes on a fresh host and compares GetOutput with a
 * value worked out by hand. The last test renders each setting turned between blocks and standing
 * from the start, and requires the same output from both.
 */
#include "TestHost.h"

#include "engine/GenericParameter.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

// VCA and crossfader arithmetic with known routed signals: controller 1 and controller 2 (sources 22 and
// 23, value / 127) and envelope 2 held at a sustain of 0.8 (source 3, and -0.8 inverted as source 4).
namespace
{
using juce::MidiMessage;

// A route set to none leaves that input unconnected, which the "nothing connected" cases rely on.
constexpr int none = 0, eg2 = 3, eg2Inverted = 4, cc1 = 22, cc2 = 23;

struct Signals
{
    int cc1Value, cc2Value;
};

struct PatchHost : testhost::Host
{
    void Route (int route, int source)
    {
        // Routes 7, 10 to 12 and 19 to 21 are the inputs these tests use for the first VCA, the
        // second VCA and the crossfader.
        auto& parameter = *processor->routeParams[(size_t) route];
        // The source number is turned into the parameter's normalised value before it is stored.
        parameter.setValue (parameter.NormalisedFromInteger (source));
    }

    // Two playing samples: the note and controllers arrive at the first, envelope 2's one-step attack and
    // decay settle on its sustain by the second, which every VCA and the crossfader then read.
    void Play (Signals s)
    {
        Set ("EG2:Sustain", 0.8f);
        Process (2, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                      { 0, MidiMessage::controllerEvent (1, 1, s.cc1Value) },
                      { 0, MidiMessage::controllerEvent (1, 2, s.cc2Value) } });
    }
};
} // namespace

TEST (Vca, OutputMixesScalesAndLifts)
{
    // Knobs: gain = initial gain; ctrl knob v gives the amount 2v - 1; src amounts as they are.
    const struct
    {
        const char* what;
        float gain, ctrlKnob, amount1, amount2;
        int src1, src2, ctrl;
        Signals signals;
        float expected;
    } cases[] = {
        { "nothing connected", 0.3f, 1.0f, 1.0f, 1.0f, none, none, none, { 127, 127 }, 0.3f },
        { "one source", 0.5f, 0.5f, 0.5f, 0.0f, cc1, none, none, { 127, 0 }, 1.0f },
        { "control 0 at amount 1 closes it", 0.5f, 1.0f, 0.5f, 0.0f, cc1, none, cc2, { 127, 0 }, 0.5f },
        { "control at amount 0 has no effect", 0.5f, 0.5f, 0.5f, 0.0f, cc1, none, cc2, { 127, 0 }, 1.0f },
        { "amount 0.5: factor 0.5 c + 0.5", 0.0f, 0.75f, 1.0f, 0.0f, cc1, none, eg2, { 127, 0 }, 0.9f },
        { "amount -1: factor 1 - c", 0.0f, 0.0f, 1.0f, 0.0f, cc1, none, eg2, { 127, 0 }, 0.2f },
        { "only a control: c x amount", 0.5f, 0.75f, 1.0f, 1.0f, none, none, eg2, { 0, 0 }, 0.9f },
        { "only a control, negative amount", 0.5f, 0.25f, 1.0f, 1.0f, none, none, eg2, { 0, 0 }, 0.1f },
        { "second source alone", 1.0f, 1.0f, 1.0f, 0.5f, none, eg2Inverted, none, { 0, 0 }, 0.6f },
        { "both sources", 0.1f, 0.5f, 0.5f, 0.25f, cc1, eg2, none, { 127, 0 }, 0.8f },
        { "both sources under control", 0.1f, 1.0f, 0.5f, 0.25f, cc1, eg2, eg2, { 127, 0 }, 0.66f },
        { "output is not limited", 1.0f, 0.5f, 1.0f, 1.0f, cc1, cc2, none, { 127, 127 }, 3.0f },
    };

    // For example "both sources under control": the ctrl knob at 1 gives amount 1, so the factor
    // is c = 0.8; the sources give 0.5 × 1 + 0.25 × 0.8 = 0.7, scaled to 0.56, plus the gain of
    // 0.1 makes 0.66.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchHost host;
        host.Set ("VCA2:InitalGain", c.gain);
        host.Set ("VCA2:CTRLAmount", c.ctrlKnob);
        host.Set ("VCA2:SRCAmount1", c.amount1);
        host.Set ("VCA2:SRCAmount2", c.amount2);
        host.Route (10, c.src1);
        host.Route (11, c.src2);
        host.Route (12, c.ctrl);
        host.Play (c.signals);
        EXPECT_NEAR (host.processor->vca2->GetOutput(), c.expected, 1e-6);
    }
}

TEST (Vca, GainOutModeIsKeptButChangesNoOutput)
{
    // Each knob position is expected to select a mode: 0 and 0.2 give 0, 0.5 gives 1 and 1 gives
    // 2.
    const struct { float knob; int mode; } cases[] = { { 0.0f, 0 }, { 0.5f, 1 }, { 1.0f, 2 }, { 0.2f, 0 } };

    for (const auto& c : cases)
    {
        PatchHost host;
        host.Set ("VCA1:GainOutMode", c.knob);
        EXPECT_EQ (host.processor->vca1->GetGainOutMode(), c.mode);
        host.Route (7, cc1);
        host.Play ({ 64, 0 });
        // Whatever the mode, the output is the same: 0.5 + 0.5 × 64 / 127.
        EXPECT_NEAR (host.processor->vca1->GetOutput(), 0.5f + 0.5f * 64.0f / 127.0f, 1e-6);
    }
}

TEST (Vca, StoppedTransportKeepsTheLastOutput)
{
    PatchHost host;
    host.Route (7, cc1);
    host.Play ({ 127, 0 });
    ASSERT_NEAR (host.processor->vca1->GetOutput(), 1.0f, 1e-6);

    // With the transport stopped, a controller at 0 must not pull the output down from 1.
    host.playHead.playing = false;
    host.Process (16, { { 0, MidiMessage::controllerEvent (1, 1, 0) } });
    EXPECT_NEAR (host.processor->vca1->GetOutput(), 1.0f, 1e-6);
}

TEST (XFade, BlendsByMixMovedByTheControl)
{
    const struct
    {
        const char* what;
        float ctrlKnob, mix, outGain;
        int src1, src2, ctrl;
        Signals signals;
        float expected;
    } cases[] = {
        { "even mix, unity gain", 0.5f, 0.5f, 0.5f, cc1, cc2, none, { 127, 0 }, 0.5f },
        { "even mix, double gain", 0.5f, 0.5f, 1.0f, cc1, cc2, none, { 127, 0 }, 1.0f },
        { "mix 0.2 pushed to 0 by full control", 1.0f, 0.2f, 0.5f, eg2, cc1, cc2, { 127, 127 }, 0.8f },
        { "mix 0.8 pulled to 1 by negative control", 0.0f, 0.8f, 0.5f, eg2, cc1, cc2, { 127, 127 }, 1.0f },
        { "half the amount moves half the depth", 0.75f, 0.2f, 0.5f, cc1, eg2, cc2, { 127, 127 }, 0.9f + 0.1f * 0.8f },
        { "only the second source", 0.5f, 0.25f, 0.5f, none, eg2, none, { 0, 0 }, 0.25f * 0.8f },
        { "nothing connected", 1.0f, 0.2f, 1.0f, none, none, eg2, { 0, 0 }, 0.0f },
        { "zero gain", 0.5f, 0.5f, 0.0f, cc1, cc2, none, { 127, 127 }, 0.0f },
    };

    // For example "half the amount moves half the depth": the ctrl knob at 0.75 gives amount 0.5,
    // and with the control at 1 the mix moves from 0.2 halfway to 0, so 0.9 × 1 + 0.1 × 0.8 =
    // 0.98.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchHost host;
        host.Set ("XFADE1:CTRLAmount", c.ctrlKnob);
        host.Set ("XFADE1:SRCMix", c.mix);
        host.Set ("XFADE1:OutGain", c.outGain);
        host.Route (19, c.src1);
        host.Route (20, c.src2);
        host.Route (21, c.ctrl);
        host.Play (c.signals);
        EXPECT_NEAR (host.processor->xfade->GetOutput(), c.expected, 1e-6);
    }
}

TEST (XFade, StartsAtAnEvenMixAndPrepareDoesNotReapplyItsParameters)
{
    PatchHost host;
    host.Route (19, cc1);
    host.Route (20, eg2);
    host.Play ({ 127, 0 });
    // Without a mix set, the crossfader blends half of source 1 (1.0) and half of source 2 (0.8).
    EXPECT_NEAR (host.processor->xfade->GetOutput(), 0.5f * 1.0f + 0.5f * 0.8f, 1e-6);

    // A stored mix reaches the crossfader only when the parameter is set, not at prepareToPlay.
    host.processor->GetParameter (OlvarinAudioProcessor::xfadeSlots + OlvarinAudioProcessor::xfadeSrcMix)
        ->value.store (1.0f);
    // The value was written past Set, so prepareToPlay must not apply it: the output stays at 0.9.
    host.processor->prepareToPlay (host.sampleRate, host.blockSize);
    host.Process (1);
    EXPECT_NEAR (host.processor->xfade->GetOutput(), 0.9f, 1e-6);

    // Setting the parameter applies the full mix, which leaves only source 2, 0.8.
    host.Set ("XFADE1:SRCMix", 1.0f);
    host.Process (1);
    EXPECT_NEAR (host.processor->xfade->GetOutput(), 0.8f, 1e-6);
}

// A knob turned between two blocks while the patch plays counts from the next block, exactly as if it
// had stood there from the start: the modules take their settings again only after a change, and every
// setting must say it changed.
TEST (VcaXFade, SettingsChangedWhileThePatchPlaysCountFromTheNextBlock)
{
    const struct
    {
        const char* parameter;
        float before, after;
        bool crossfader;
    } cases[] = {
        { "VCA2:InitalGain", 0.1f, 0.7f, false },
        { "VCA2:CTRLAmount", 1.0f, 0.2f, false },
        { "VCA2:SRCAmount1", 0.5f, 0.9f, false },
        { "VCA2:SRCAmount2", 0.25f, 0.6f, false },
        { "XFADE1:CTRLAmount", 0.75f, 0.1f, true },
        { "XFADE1:SRCMix", 0.2f, 0.65f, true },
        { "XFADE1:OutGain", 0.5f, 0.3f, true },
    };

    // Both mixers read all three inputs; the output after two more blocks, the knob turned before them.
    const auto render = [] (const char* parameter, float first, float second, bool crossfader, float& atFirst)
    {
        PatchHost host;
        host.Set ("VCA2:InitalGain", 0.1f);
        host.Set ("VCA2:CTRLAmount", 1.0f);
        host.Set ("VCA2:SRCAmount1", 0.5f);
        host.Set ("VCA2:SRCAmount2", 0.25f);
        host.Set ("XFADE1:CTRLAmount", 0.75f);
        host.Set ("XFADE1:SRCMix", 0.2f);
        host.Set ("XFADE1:OutGain", 0.5f);
        // Sets the tested parameter last, so it overrides the default set above.
        host.Set (parameter, first);
        host.Route (10, cc1);
        host.Route (11, eg2);
        host.Route (12, eg2);
        host.Route (19, cc1);
        host.Route (20, eg2);
        host.Route (21, cc2);
        // The second controller at 100 gives the control 100 / 127, so the control amount knobs
        // change the outputs.
        host.Play ({ 127, 100 });
        const auto output = [&] { return crossfader ? host.processor->xfade->GetOutput() : host.processor->vca2->GetOutput(); };
        atFirst = output();
        host.Set (parameter, second);
        // Two further blocks after the turn; the second of them decides the result.
        host.Process (3);
        host.Process (2);
        return output();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        float turnedFrom = 0.0f, unturned = 0.0f;
        const float turned = render (c.parameter, c.before, c.after, c.crossfader, turnedFrom);
        const float standing = render (c.parameter, c.after, c.after, c.crossfader, unturned);
        // The turn must change the output, or the equality below would prove nothing.
        EXPECT_NE (turnedFrom, standing);
        EXPECT_EQ (turned, standing);
    }
}
