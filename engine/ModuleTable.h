#pragma once

#include <array>

class LfoModule;
class EnvelopeGenerator;
class DelaySlopeModule;
class VcaModule;
class XFadeModule;
class MidiInModule;
class CaldrinPlugin;

// The routing matrix: 22 routes, each a module input (route 1..21; route 0 connects nothing), fed by
// one of the source numbers 0..29. Applying a route points the input straight at the source's output
// field, so a module reads its source every sample without copying. The table only knows the modules;
// the routes themselves live in the processor's "ROUTE" parameters.
class ModuleTable
{
public:
    static constexpr int numRoutes = 22;
    static constexpr int numSources = 30;

    // Filled once, after every module exists, on the thread that constructs the processor.
    void SetModules (const std::array<LfoModule*, 3>& lfos, const std::array<EnvelopeGenerator*, 4>& envelopes,
                     const std::array<DelaySlopeModule*, 2>& delaySlopes, const std::array<VcaModule*, 4>& vcas,
                     XFadeModule* xfade, MidiInModule* midiIn, CaldrinPlugin* caldrinHost);

    // Points the input of route at the output of source, or disconnects it when source names no output;
    // a route outside 1..21 changes nothing. Any thread: each input is one atomic pointer store.
    void ApplyRoute (int route, int source) const;

    // The output field that source names, or null for the numbers that name none (0, 12, 14, 16, 29
    // and anything outside 0..29).
    const float* SourceAddress (int source) const;

    // The modules, for the code that runs them (any thread: the table never changes once filled).
    const std::array<LfoModule*, 3>& GetLfos() const noexcept { return lfos; }
    const std::array<EnvelopeGenerator*, 4>& GetEnvelopes() const noexcept { return envelopes; }
    const std::array<DelaySlopeModule*, 2>& GetDelaySlopes() const noexcept { return delaySlopes; }
    const std::array<VcaModule*, 4>& GetVcas() const noexcept { return vcas; }
    XFadeModule* GetXFade() const noexcept { return xfade; }
    CaldrinPlugin* GetCaldrinHost() const noexcept { return caldrinHost; }

private:
    std::array<LfoModule*, 3> lfos {};
    std::array<EnvelopeGenerator*, 4> envelopes {};
    std::array<DelaySlopeModule*, 2> delaySlopes {};
    std::array<VcaModule*, 4> vcas {};
    XFadeModule* xfade = nullptr;
    MidiInModule* midiIn = nullptr;
    CaldrinPlugin* caldrinHost = nullptr;
};
