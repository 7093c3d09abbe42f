#pragma once

#include <juce_core/juce_core.h>
#include <memory>

class OlvarinAudioProcessor;

// The plug-in state blob that hosts keep in their projects and preset files carry: an XML document
// with root "QV_OV7391_PluginPreset" in the framework's binary envelope (magic number, text length,
// UTF-8 text, a zero byte). The reader also takes the older flat root (LegacyStateImport).
//
// Restoring reads and checks the whole document before it changes anything, so a blob that cannot
// be read leaves the patch exactly as it was.
//
// Threads: Write, CreateXml and Read run on whichever thread the host asks for or gives the state
// (the message thread for presets) while the audio thread may run; they take no lock the audio
// thread takes. Read changes the modules through the parameters' callbacks, single stores the audio
// thread reads. ParseBlob and IsApplicable: any thread but the audio thread (they allocate).
class PluginState
{
public:
    static constexpr const char* rootTag = "QV_OV7391_PluginPreset";
    static constexpr const char* legacyRootTag = "OLVARINSETTINGS";
    // Far beyond any real state, even with a large sequencer state inside; anything bigger is refused
    // unread.
    static constexpr size_t maxBlobBytes = 32u << 20;
    static constexpr size_t maxSequencerStateBytes = 16u << 20;

    static void Write (OlvarinAudioProcessor& processor, juce::MemoryBlock& destination);
    static std::unique_ptr<juce::XmlElement> CreateXml (OlvarinAudioProcessor& processor);

    // Applies a blob. False when it could not be read (nothing changed at all) or its document is
    // not a patch this version understands (then only the output switches are re-sent to the host
    // and the interface is asked for a full refresh); true when a patch was applied.
    static bool Read (OlvarinAudioProcessor& processor, const void* data, int sizeInBytes);

    // Whether Read applies this document: the current root of this version, or the older flat root.
    static bool IsApplicable (const juce::XmlElement& root);

    // The document inside a blob, or null for a damaged envelope or text that is not safe XML.
    static std::unique_ptr<juce::XmlElement> ParseBlob (const void* data, int sizeInBytes);
};
