#pragma once

// Loads a built plug-in bundle (VST3 or LV2) the way a host does, through JUCE's plug-in
// hosting. Message thread only: JUCE's hosting creates instances and editors there.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace builtplugin
{
// product names the build ("Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn"); with everyBusOn every
// bus is enabled, the main input following the main output, as the in-process test host has it (then
// every port of the plug-in is connected); otherwise the plug-in keeps its default layout.
inline std::unique_ptr<juce::AudioPluginInstance> Load (juce::AudioPluginFormatManager& formats,
                                                         const juce::File& pluginDir, const juce::String& formatName,
                                                         double sampleRate, int blockSize, juce::String& error,
                                                         const juce::String& product = "Olvarin7391", bool everyBusOn = true)
{
    if (formats.getNumFormats() == 0)
        formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        if (formatName == "LV2")
        {
            // JUCE's LV2 hosting ignores LV2_PATH: it knows only the folders it was told to search.
            format->searchPathsForPlugins (juce::FileSearchPath (pluginDir.getChildFile ("LV2").getFullPathName()), false, false);
            format->findAllTypesForFile (found, "https://quorvane.org/plugins/" + product.toLowerCase());
        }
        else
        {
            // A VST3 is found only by its canonical bundle path.
            format->findAllTypesForFile (found, pluginDir.getChildFile ("VST3").getChildFile (product + ".vst3")
                                                    .getLinkedTarget().getFullPathName());
        }
    }

    if (found.isEmpty())
    {
        error = "no " + formatName + " bundle of " + product + " under " + pluginDir.getFullPathName();
        return nullptr;
    }

    auto plugin = formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);

    if (everyBusOn && plugin != nullptr && plugin->getBusCount (false) > 0)
    {
        auto layout = plugin->getBusesLayout();
        for (auto& bus : layout.inputBuses)
            bus = juce::AudioChannelSet::stereo();
        for (auto& bus : layout.outputBuses)
            bus = juce::AudioChannelSet::stereo();
        plugin->setBusesLayout (layout);
    }

    return plugin;
}

// JUCE's VST3 hosting keeps a plug-in's state as the component's stream inside its own document; a
// host restoring a saved project hands over the plug-in's blob that way.
inline juce::MemoryBlock AsVst3HostState (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (document, state);
    return state;
}

// JUCE's LV2 hosting keeps a plug-in's state as Turtle, in which JUCE's LV2 plug-ins store their blob
// as one string property, in the framework's memory-block text form: the saved document of a fresh
// instance with that string replaced by text.
inline juce::MemoryBlock AsLv2HostStateText (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto turtle = saved.toString();
    const int property = turtle.indexOf ("StateString");
    const int open = turtle.indexOfChar (property, '"');
    const int close = turtle.indexOfChar (open + 1, '"');

    if (property < 0 || open < 0 || close < 0)
        return {};

    const auto replaced = turtle.replaceSection (open + 1, close - open - 1, text);
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}

inline juce::MemoryBlock AsLv2HostState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& pluginState)
{
    return AsLv2HostStateText (plugin, pluginState.toBase64Encoding());
}
} // namespace builtplugin
