#pragma once

// A patch that differs from the factory state in every stored value, and a check that two
// processors hold the same patch: shared by the state and preset tests.

#include "engine/BezierCurveWavetable.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/PluginState.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace statetest
{
inline juce::MemoryBlock Save (OlvarinAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

inline void Restore (OlvarinAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The framework's envelope around a document text, byte for byte as the host would hand it back.
inline juce::MemoryBlock Envelope (const void* bytes, size_t numBytes);

inline juce::MemoryBlock Envelope (const juce::String& xmlText)
{
    return Envelope (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

// The same around raw bytes, which need not be text at all.
inline juce::MemoryBlock Envelope (const void* bytes, size_t numBytes)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) numBytes);
    out.write (bytes, numBytes);
    out.writeByte (0);
    out.flush();
    return blob;
}

inline juce::MemoryBlock Envelope (const juce::XmlElement& document)
{
    return Envelope (document.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

inline juce::File DataFile (const juce::String& name)
{
    return juce::File (OLVARIN_SOURCE_DIR).getChildFile ("tests/data").getChildFile (name);
}

// Every host parameter, route, MIDI setting, controller number and waveform away from its default.
inline void EditEverything (OlvarinAudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<GenericParameter*> (parameters[i]);

        // Switches hold 0 or 1; the output switches also decide their targets' active flags.
        if (parameter->kind == GenericParameter::kindBoolean)
            parameter->setValue ((i % 2) == 0 ? 1.0f : 0.0f);
        else
            parameter->setValue (std::fmod (0.137f * (float) (i + 1), 1.0f));
    }

    const int sources[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25 };

    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
        processor.routeParams[(size_t) r]->setValue (processor.routeParams[(size_t) r]->NormalisedFromInteger (sources[r]));

    auto& manager = *processor.midiOutManager;
    manager.SelectDevice (manager.GetDeviceNames().size());
    manager.SetOutMode (1);
    manager.SetChannel (9);
    manager.SetMsgRate (100);

    for (int t = 0; t < 4; ++t)
    {
        manager.SetTargetCcMsb (20 + t, t);
        if (t == 1)
            manager.SetTargetCcLsb (52, t);
        manager.SetTargetSysEx ("f0 41 10 #t 40 0" + juce::String (t) + " xx ## f7", t);
        manager.SetTargetName ("Out <" + juce::String (t) + "> & \"more\"", t);
        manager.SetTargetRangeMin (3 + t, t);
        manager.SetTargetRangeMax (t == 1 ? 16000 : 120 - t, t);
    }

    processor.midiIn->SetCcNumber (74, 0);
    processor.midiIn->SetCcNumber (71, 1);

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        auto& waveform = *processor.customWaveforms[(size_t) w];
        ModuleParams::BezierCurveData data;
        data.points.resize (50);
        data.numPoints = 3 + w;
        data.numSegments = 1 + w % 3;

        for (int k = 0; k < data.numPoints; ++k)
        {
            const int x = 564 * k / (data.numPoints - 1);
            data.points[(size_t) k] = { x, (37 * (k + w)) % 161, juce::jmax (0, x - 15), 10 * w,
                                        x + 15 - 40 * (k % 2), 160 - 9 * k, true, k % data.numSegments };
        }

        waveform.SetCurveData (data);
        waveform.RenderWavetable();
    }
}

inline void ExpectSamePatch (OlvarinAudioProcessor& expected, OlvarinAudioProcessor& actual)
{
    const auto& a = expected.getParameters();
    const auto& b = actual.getParameters();
    ASSERT_EQ (a.size(), b.size());

    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->getValue(), b[i]->getValue()) << a[i]->getName (64);

    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
        EXPECT_EQ (expected.routeParams[(size_t) r]->GetIntegerValue(), actual.routeParams[(size_t) r]->GetIntegerValue()) << r;

    const auto& m = *expected.midiOutManager;
    const auto& n = *actual.midiOutManager;
    EXPECT_EQ (m.GetDeviceName(), n.GetDeviceName());
    EXPECT_EQ (m.GetDeviceIndex(), n.GetDeviceIndex());
    EXPECT_EQ (m.GetChannel(), n.GetChannel());
    EXPECT_EQ (m.GetOutMode(), n.GetOutMode());
    EXPECT_EQ (m.GetMsgRate(), n.GetMsgRate());

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (m.GetTargetCcMsb (t), n.GetTargetCcMsb (t)) << t;
        EXPECT_EQ (m.GetTargetCcLsb (t), n.GetTargetCcLsb (t)) << t;
        EXPECT_EQ (m.GetTargetSysEx (t), n.GetTargetSysEx (t)) << t;
        EXPECT_EQ (m.GetTargetActive (t), n.GetTargetActive (t)) << t;
        EXPECT_EQ (m.GetTargetName (t), n.GetTargetName (t)) << t;
        EXPECT_EQ (m.GetTargetRangeMin (t), n.GetTargetRangeMin (t)) << t;
        EXPECT_EQ (m.GetTargetRangeMax (t), n.GetTargetRangeMax (t)) << t;
        EXPECT_EQ (m.GetTarget (t)->GetEventType(), n.GetTarget (t)->GetEventType()) << t;
    }

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (expected.midiIn->GetCcNumber (c), actual.midiIn->GetCcNumber (c)) << c;

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        const auto& x = *expected.customWaveforms[(size_t) w];
        const auto& y = *actual.customWaveforms[(size_t) w];
        const auto dx = x.GetCurveData(), dy = y.GetCurveData();
        EXPECT_EQ (dx.numPoints, dy.numPoints) << w;
        EXPECT_EQ (dx.numSegments, dy.numSegments) << w;
        // Records behind the curve are not stored.
        for (int k = 0; k < dx.numPoints; ++k)
            EXPECT_EQ (dx.points[(size_t) k], dy.points[(size_t) k]) << w << " point " << k;
        EXPECT_EQ (std::memcmp (x.GetTable(), y.GetTable(), sizeof (double) * (size_t) x.tableSize), 0) << w;
    }
}
} // namespace statetest
