#include "TestHost.h"

#include "engine/CaldrinPlugin.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/GenericParameter.h"
#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/ModuleTable.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <functional>

namespace
{
using juce::MidiMessage;

struct RoutingHost : testhost::Host
{
    OlvarinAudioProcessor& p() { return *processor; }

    void Route (int route, int source)
    {
        auto& parameter = *processor->routeParams[(size_t) route];
        parameter.setValue (parameter.NormalisedFromInteger (source));
    }

    // The output each source number names, from the modules themselves.
    const float* Expected (int source)
    {
        auto& q = p();
        switch (source)
        {
            case 1: case 3: case 5: case 7: return q.envelopes[(size_t) (source / 2)]->GetOutputAddress();
            case 2: case 4: case 6: case 8: return q.envelopes[(size_t) (source / 2 - 1)]->GetInvertedOutputAddress();
            case 9: case 10: return q.delaySlopes[(size_t) (source - 9)]->GetOutputAddress();
            case 11: case 13: case 15: return q.lfos[(size_t) ((source - 11) / 2)]->GetOutputAddress();
            case 17: case 18: case 19: case 20: return q.vcas[(size_t) (source - 17)]->GetOutputAddress();
            case 21: return q.midiIn->GetVelocityAddress();
            case 22: return q.midiIn->GetCcValueAddress (0);
            case 23: return q.midiIn->GetCcValueAddress (1);
            case 24: return q.xfade->GetOutputAddress();
            case 25: case 26: case 27: case 28: return q.caldrinHost->GetOutputAddress (source - 25);
            default: return nullptr;
        }
    }

    // Every routed input, indexed by its route number (entry 0 unused).
    std::vector<std::function<const float*()>> Inputs()
    {
        auto& q = p();
        std::vector<std::function<const float*()>> inputs { [] { return nullptr; } };
        for (auto* lfo : q.lfos)
        {
            inputs.push_back ([lfo] { return lfo->GetInput(); });
            inputs.push_back ([lfo] { return lfo->GetFmInput(); });
        }
        for (auto* vca : q.vcas)
        {
            inputs.push_back ([vca] { return vca->GetSrc1Input(); });
            inputs.push_back ([vca] { return vca->GetSrc2Input(); });
            inputs.push_back ([vca] { return vca->GetCtrlInput(); });
        }
        auto* xfade = q.xfade.get();
        inputs.push_back ([xfade] { return xfade->GetSrc1Input(); });
        inputs.push_back ([xfade] { return xfade->GetSrc2Input(); });
        inputs.push_back ([xfade] { return xfade->GetCtrlInput(); });
        return inputs;
    }
};
} // namespace

TEST (Routing, NewInstanceFeedsVca1FromLfo1Only)
{
    RoutingHost host;
    const auto inputs = host.Inputs();
    ASSERT_EQ (inputs.size(), 22u);

    for (int route = 1; route < 22; ++route)
        EXPECT_EQ (inputs[(size_t) route](), route == 7 ? host.p().lfo1->GetOutputAddress() : nullptr) << route;
}

TEST (Routing, EverySourceNumberPointsAtItsOutput)
{
    RoutingHost host;

    // 0, 12, 14, 16 and 29 name nothing: the input is disconnected.
    for (int source = 0; source < 30; ++source)
    {
        host.Route (8, 24);   // something connected before, so "nothing" must really disconnect
        host.Route (8, source);
        const float* expected = host.Expected (source);
        EXPECT_EQ (host.p().vca1->GetSrc2Input(), expected) << "source " << source;
        EXPECT_EQ (expected == nullptr, source == 0 || source == 12 || source == 14 || source == 16 || source == 29)
            << "source " << source;
    }

    // Numbers the parameter cannot hold name nothing either.
    for (const int source : { -1, 30, 1000 })
    {
        host.Route (8, 24);
        host.p().moduleTable->ApplyRoute (8, source);
        EXPECT_EQ (host.p().vca1->GetSrc2Input(), nullptr) << "source " << source;
    }
}

TEST (Routing, EachRouteFeedsExactlyItsInput)
{
    RoutingHost host;
    host.Route (7, 0);
    const auto inputs = host.Inputs();
    const float* source = host.Expected (24);

    for (int route = 1; route < 22; ++route)
    {
        host.Route (route, 24);
        for (int other = 1; other < 22; ++other)
            EXPECT_EQ (inputs[(size_t) other](), other == route ? source : nullptr) << "route " << route << ", input " << other;
        host.Route (route, 0);
    }

    // Route 0 and routes outside 1..21 connect nothing.
    host.Route (0, 11);
    host.p().moduleTable->ApplyRoute (22, 11);
    host.p().moduleTable->ApplyRoute (-1, 11);
    for (int other = 1; other < 22; ++other)
        EXPECT_EQ (inputs[(size_t) other](), nullptr) << "input " << other;
}

TEST (Routing, DisconnectedControlIsIgnoredAndEmptySourcesDisconnect)
{
    // VCA 1: gain 0.5, SRC 1 amount 0.5 from controller 1 at 127; CTRL amount knob 1 (amount 1).
    RoutingHost host;
    host.Set ("VCA1:CTRLAmount", 1.0f);
    host.Route (7, 22);
    const std::vector<testhost::MidiEvent> noteAndController { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                               { 0, MidiMessage::controllerEvent (1, 1, 127) } };

    // CTRL from envelope 1, which has just started its long attack: close to 0, so the source is shut.
    host.Route (9, 1);
    EXPECT_EQ (host.p().vca1->GetCtrlInput(), host.p().eg1->GetOutputAddress());
    host.Process (1, noteAndController);
    EXPECT_NEAR (host.p().vca1->GetOutput(), 0.5f, 1e-3);

    host.Route (9, 0);
    host.Process (1);
    EXPECT_NEAR (host.p().vca1->GetOutput(), 1.0f, 1e-6);

    // A number without a source disconnects exactly like 0.
    host.Route (7, 12);
    host.Process (1);
    EXPECT_EQ (host.p().vca1->GetSrc1Input(), nullptr);
    EXPECT_NEAR (host.p().vca1->GetOutput(), 0.5f, 1e-6);
}

TEST (Routing, FeedbackAndLaterModulesArriveOneSampleLate)
{
    // VCA 1 fed back into its own SRC 1: out = 0.5 x previous + 0.5.
    {
        RoutingHost host;
        host.Route (7, 17);
        const float expected[] = { 0.5f, 0.75f, 0.875f, 0.9375f };
        for (const float e : expected)
        {
            host.Process (1);
            EXPECT_FLOAT_EQ (host.p().vca1->GetOutput(), e);
        }
    }

    // VCA 2 copies VCA 1 (stepped earlier) within the same sample; VCA 1 reading VCA 3 (stepped later)
    // sees the previous sample.
    {
        RoutingHost host;
        host.Route (7, 0);
        host.Set ("VCA1:InitalGain", 0.0f);
        host.Set ("VCA1:SRCAmount1", 1.0f);
        host.Route (7, 22);                  // VCA 1 = controller 1
        host.Set ("VCA2:SRCAmount1", 1.0f);
        host.Route (10, 17);                 // VCA 2 = VCA 1
        host.Set ("VCA3:SRCAmount1", 1.0f);
        host.Route (13, 22);                 // VCA 3 = controller 1
        host.Set ("VCA4:SRCAmount1", 1.0f);
        host.Route (16, 19);                 // VCA 4 = VCA 3, the same sample as well
        host.Process (1, { { 0, MidiMessage::controllerEvent (1, 1, 127) } });
        EXPECT_FLOAT_EQ (host.p().vca2->GetOutput(), 1.0f);
        EXPECT_FLOAT_EQ (host.p().vca4->GetOutput(), 1.0f);

        host.Route (7, 19);                  // VCA 1 = VCA 3, one sample late
        host.Process (1, { { 0, MidiMessage::controllerEvent (1, 1, 0) } });
        EXPECT_FLOAT_EQ (host.p().vca1->GetOutput(), 1.0f);
        EXPECT_FLOAT_EQ (host.p().vca3->GetOutput(), 0.0f);
        host.Process (1);
        EXPECT_FLOAT_EQ (host.p().vca1->GetOutput(), 0.0f);
    }
}

TEST (Routing, OneSourceFeedsManyInputs)
{
    RoutingHost host;
    host.Set ("VCA2:SRCAmount1", 1.0f);
    host.Route (7, 22);
    host.Route (10, 22);
    host.Route (19, 22);
    host.Process (1, { { 0, MidiMessage::controllerEvent (1, 1, 127) } });
    EXPECT_FLOAT_EQ (host.p().vca1->GetOutput(), 1.0f);   // 0.5 + 0.5 x 1
    EXPECT_FLOAT_EQ (host.p().vca2->GetOutput(), 1.0f);   // 0 + 1 x 1
    EXPECT_FLOAT_EQ (host.p().xfade->GetOutput(), 0.5f);  // even mix, unity gain
}
