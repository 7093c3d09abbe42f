#pragma once
#include <array>
// Placeholder: replaced by the routing work.
class LfoModule; class EnvelopeGenerator; class DelaySlopeModule; class VcaModule; class XFadeModule;
class MidiInModule; class CaldrinPlugin;

class ModuleTable
{
public:
    void SetModules (const std::array<LfoModule*, 3>&, const std::array<EnvelopeGenerator*, 4>&,
                     const std::array<DelaySlopeModule*, 2>&, const std::array<VcaModule*, 4>&,
                     XFadeModule*, MidiInModule*, CaldrinPlugin*) {}
    void ApplyRoute (int, int) {}
};
