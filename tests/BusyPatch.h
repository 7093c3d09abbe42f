#pragma once

// A patch in which every module really works, shared by the golden-output tests and the benchmark:
// all three LFOs bent by FM (one synced, one at a ratio with note retrigger, one free with cycle
// retrigger and a random shape), both slopes running after every note, every envelope going through
// attack, decay, sustain and release within a beat, the crossfader and all four VCAs routed, every
// target active. The random shapes are seeded, so the same blocks put out the same bytes.
//
// Message thread (or the test's thread), before the blocks run.

#include "engine/LfoModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "tests/HostParameters.h"

namespace busypatch
{
enum class Mode { Controller7, Controller14, Nrpn, SysEx, AudioCv };

constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int samplesPerBeat = 24000;

inline void Set (OlvarinAudioProcessor& p, const juce::String& name, float value)
{
    if (auto* parameter = testhost::FindHostParameter (p, name))
        parameter->setValue (value);
    else
        jassertfalse;
}

inline void SetChoice (OlvarinAudioProcessor& p, const juce::String& name, int choice)
{
    auto* parameter = p.FindParameter (name);
    jassert (parameter != nullptr);
    parameter->setValue (parameter->NormalisedFromInteger (choice));
}

inline void SetRoute (OlvarinAudioProcessor& p, int route, int source)
{
    auto& parameter = *p.routeParams[(size_t) route];
    parameter.setValue (parameter.NormalisedFromInteger (source));
}

inline void Build (OlvarinAudioProcessor& p, Mode mode, bool audioCvAllowed = true)
{
    SetChoice (p, "LFO1:Mode", 2);      // synced
    SetChoice (p, "LFO2:Mode", 1);      // ratio
    SetChoice (p, "LFO3:Mode", 0);      // free
    Set (p, "LFO1:Rate", 0.52f);
    Set (p, "LFO2:RatioNum", 3.0f / 63.0f);
    Set (p, "LFO2:RatioDenum", 7.0f / 63.0f);
    Set (p, "LFO3:Rate", 0.3f);
    SetChoice (p, "LFO1:Waveform", 0);  // sine
    SetChoice (p, "LFO2:Waveform", 3);  // saw down
    SetChoice (p, "LFO3:Waveform", 5);  // random sine
    SetChoice (p, "LFO2:RetriggMode", 1);
    SetChoice (p, "LFO3:RetriggMode", 2);
    SetChoice (p, "LFO3:RetriggRate", 6);
    Set (p, "LFO1:FmAmount", 0.8f);
    Set (p, "LFO2:FmAmount", 0.3f);
    Set (p, "LFO3:FmAmount", 0.65f);
    Set (p, "LFO2:StartAngle", 0.25f);

    // Envelopes: short free times (value x 60 s) but the first, synced to short note values.
    const float attacks[] = { 0.12f, 0.001f, 0.0005f, 0.002f };
    const float decays[] = { 0.16f, 0.002f, 0.001f, 0.0015f };
    const float releases[] = { 0.16f, 0.002f, 0.003f, 0.001f };

    for (int n = 0; n < 4; ++n)
    {
        const auto eg = "EG" + juce::String (n + 1) + ":";
        SetChoice (p, eg + "Curve", n % 2);
        Set (p, eg + "Attack", attacks[n]);
        Set (p, eg + "Decay", decays[n]);
        Set (p, eg + "Sustain", 0.3f + 0.15f * (float) n);
        Set (p, eg + "Release", releases[n]);

        const auto vca = "VCA" + juce::String (n + 1) + ":";
        Set (p, vca + "OutputOn", 1.0f);
        Set (p, vca + "SRCAmount1", 0.7f);
        Set (p, vca + "SRCAmount2", 0.4f);
        Set (p, vca + "CTRLAmount", n % 2 == 0 ? 0.8f : 0.3f);
    }

    // Slopes: the first synced and exponential (the defaults), the second free, linear and falling.
    Set (p, "DelaySlope1:Time", 0.2f);
    Set (p, "DelaySlope2:Time", 0.005f);
    SetChoice (p, "DelaySlope2:CurveMode", 0);
    SetChoice (p, "DelaySlope2:CurveDirection", 1);

    Set (p, "XFADE1:CTRLAmount", 0.7f);
    Set (p, "XFADE1:SRCMix", 0.4f);
    Set (p, "XFADE1:OutGain", 0.9f);

    const int routes[][2] = { { 2, 15 }, { 4, 3 }, { 6, 9 },           // FM: LFO1 from LFO3, LFO2 from EG2, LFO3 from slope 1
                              { 7, 11 }, { 8, 1 }, { 9, 9 },           // VCA1: LFO1, EG1, slope 1
                              { 10, 13 }, { 11, 3 }, { 12, 10 },       // VCA2: LFO2, EG2, slope 2
                              { 13, 15 }, { 14, 5 }, { 15, 7 },        // VCA3: LFO3, EG3, EG4
                              { 16, 24 }, { 17, 2 }, { 18, 21 },       // VCA4: crossfader, inverted EG1, velocity
                              { 19, 11 }, { 20, 13 }, { 21, 1 } };     // crossfader: LFO1, LFO2, EG1
    for (const auto& r : routes)
        SetRoute (p, r[0], r[1]);

    for (size_t n = 0; n < p.lfos.size(); ++n)
        p.lfos[n]->SeedRandom ((juce::int64) (n + 1) * 7919);

    auto& out = *p.midiOutManager;
    out.SelectDevice ((int) out.GetDeviceNames().size()); // to the host
    out.SetMsgRate (64);

    for (int target = 0; target < 4; ++target)
    {
        out.SetTargetCcMsb (10 + target, target);

        switch (mode)
        {
            case Mode::Controller14: out.SetTargetCcLsb (42 + target, target); break;
            case Mode::Nrpn:         out.SetEventType (4, target); break;
            case Mode::SysEx:        out.SetTargetSysEx ("f0 41 10 #s 40 00 xx ## f7", target); break;
            case Mode::Controller7:
            case Mode::AudioCv:      break;
        }
    }

    if (mode == Mode::SysEx)
        out.SetOutMode (1);

    if (mode == Mode::AudioCv)
    {
        audioCvOutputEnabled = audioCvAllowed;
        out.SetOutMode (2);
    }
}

// The notes of one block starting at samplePosition: a note every beat, released half a beat later.
inline void AddNotes (juce::MidiBuffer& midi, long long samplePosition, int blockSize)
{
    const auto beatOffset = (int) (samplePosition % samplesPerBeat);
    const int toNextBeat = beatOffset == 0 ? 0 : samplesPerBeat - beatOffset;
    if (toNextBeat < blockSize)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), toNextBeat);
    const int toRelease = (samplesPerBeat / 2 - beatOffset + samplesPerBeat) % samplesPerBeat;
    if (toRelease < blockSize)
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), toRelease);
}
} // namespace busypatch
