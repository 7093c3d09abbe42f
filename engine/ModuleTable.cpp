/*
 * Maps source and route numbers onto module fields: SetModules stores the module pointers,
 * SourceAddress turns a source number into that module's output address, and ApplyRoute hands that
 * address to one module input. SetModules must run first, since both other methods dereference the
 * stored pointers without checks.
 */
#include "engine/ModuleTable.h"

#include "engine/CaldrinPlugin.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

void ModuleTable::SetModules (const std::array<LfoModule*, 3>& lfosIn, const std::array<EnvelopeGenerator*, 4>& envelopesIn,
                              const std::array<DelaySlopeModule*, 2>& delaySlopesIn, const std::array<VcaModule*, 4>& vcasIn,
                              XFadeModule* xfadeIn, MidiInModule* midiInIn, CaldrinPlugin* caldrinHostIn)
{
    lfos = lfosIn;
    envelopes = envelopesIn;
    delaySlopes = delaySlopesIn;
    vcas = vcasIn;
    xfade = xfadeIn;
    midiIn = midiInIn;
    caldrinHost = caldrinHostIn;
}

const float* ModuleTable::SourceAddress (int source) const
{
    // 1..8: the envelopes, each as output (odd) and inverted output (even)
    if (source >= 1 && source <= 8)
    {
        // Two sources per envelope: source 6 gives (6 - 1) / 2 = 2 and is even, so envelope 2's
        // inverted output.
        const auto* envelope = envelopes[(size_t) ((source - 1) / 2)];
        return source % 2 == 1 ? envelope->GetOutputAddress() : envelope->GetInvertedOutputAddress();
    }

    if (source == 9 || source == 10)
        return delaySlopes[(size_t) (source - 9)]->GetOutputAddress();

    // 11, 13, 15: the LFOs; the even numbers between them name nothing.
    if (source == 11 || source == 13 || source == 15)
        return lfos[(size_t) ((source - 11) / 2)]->GetOutputAddress();

    if (source >= 17 && source <= 20)
        return vcas[(size_t) (source - 17)]->GetOutputAddress();

    if (source == 21)
        return midiIn->GetVelocityAddress();

    if (source == 22 || source == 23)
        return midiIn->GetCcValueAddress (source - 22);

    if (source == 24)
        return xfade->GetOutputAddress();

    // Sources 25..28 are the hosted sequencer's outputs 0..3.
    if (source >= 25 && source <= 28)
        return caldrinHost->GetOutputAddress (source - 25);

    return nullptr;
}

void ModuleTable::ApplyRoute (int route, int source) const
{
    // Every other route has an input below; route 0 and anything from numRoutes up are dropped
    // here.
    if (route < 1 || route >= numRoutes)
        return;

    // A null address (unnamed source) still goes to the setter, so the input is disconnected.
    const float* const address = SourceAddress (source);

    // 1..6: LFO main input (odd) and FM input (even)
    if (route <= 6)
    {
        // Route 4 gives LFO (4 - 1) / 2 = 1 and, being even, its FM input.
        auto* lfo = lfos[(size_t) ((route - 1) / 2)];

        if (route % 2 == 1)
            lfo->SetInput (address);
        else
            lfo->SetFmInput (address);
        return;
    }

    // 7..18: VCA n's SRC 1, SRC 2 and CTRL inputs, three routes per VCA
    if (route <= 18)
    {
        auto* vca = vcas[(size_t) ((route - 7) / 3)];

        // Route 13 gives VCA (13 - 7) / 3 = 2, remainder 0, so its SRC 1 input.
        switch ((route - 7) % 3)
        {
            case 0:  vca->SetSrc1Input (address); break;
            case 1:  vca->SetSrc2Input (address); break;
            default: vca->SetCtrlInput (address); break;
        }
        return;
    }

    switch (route)
    {
        case 19: xfade->SetSrc1Input (address); break;
        case 20: xfade->SetSrc2Input (address); break;
        // After the range check only route 21 reaches this default: the crossfader's CTRL input.
        default: xfade->SetCtrlInput (address); break;
    }
}
