#include "engine/CustomSettingsFile.h"

#include "engine/StoredNumbers.h"
#include "engine/UntrustedXml.h"
#include "engine/XmlFileWriter.h"

#include <cmath>
#include <limits>

namespace
{
const juce::String rootTag { "OV7391_CUSTOM_SETTINGS" };
// A settings document holds three small elements; a larger file is not one of ours.
constexpr size_t maxSettingsBytes = 1u << 20;
constexpr float minUiScale = 0.5f;

std::unique_ptr<juce::XmlElement> ReadDocument()
{
    auto document = UntrustedXml::ParseFile (GetSettingsFile(), maxSettingsBytes);
    return document != nullptr && document->hasTagName (rootTag) ? std::move (document) : nullptr;
}

const juce::XmlElement* FindChild (const juce::XmlElement* document, const juce::String& tag)
{
    return document != nullptr ? document->getChildByName (tag) : nullptr;
}

// Moves the writer's child to the end of the document with its new value; an unreadable file or one
// with another root is left as it is. True when the file now holds the value.
template <typename SetAttribute>
bool WriteChild (const juce::String& tag, SetAttribute&& setAttribute)
{
    const auto file = GetSettingsFile();
    std::unique_ptr<juce::XmlElement> document;

    if (file.exists())
    {
        document = ReadDocument();

        if (document == nullptr)
            return false;

        if (auto* old = document->getChildByName (tag))
            document->removeChildElement (old, true);

        document->createNewChildElement (tag);
    }
    else
    {
        // Only the folder: the file itself appears with its whole document or not at all. An empty
        // file left by a write that failed would be one the writers cannot read, and so keep every
        // later setting out.
        if (! file.getParentDirectory().createDirectory().wasOk())
            return false;

        document = std::make_unique<juce::XmlElement> (rootTag);
        document->createNewChildElement (tag);
    }

    setAttribute (*document->getChildByName (tag));

    // The framework's parser reads a damaged file leniently (tags it cannot read end elements early,
    // closing tags may be missing); written out tidily, such a file can grow past what the reader takes,
    // and every setting in it would be lost. Like an unreadable file, it is then left as it is.
    if (UntrustedXml::Parse (document->toString(), maxSettingsBytes) == nullptr)
        return false;

    // Written to a temporary file that then replaces the old one, so a failed write, one cut short by a
    // full disk included, leaves it intact.
    return XmlFileWriter::WriteOver (*document, file);
}
} // namespace

juce::PropertiesFile::Options MakeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "OV7391";
    options.filenameSuffix = "xml";
    options.folderName = "Quorvane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File UserFileForOptions (juce::PropertiesFile::Options options)
{
    options.commonToAllUsers = false;

   #if JUCE_MAC
    return options.getDefaultFile();
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName)
        .withFileExtension (options.filenameSuffix);
   #endif
}

juce::File GetSettingsFile()
{
    return UserFileForOptions (MakeSettingsOptions());
}

bool ReadAudioCvEnabled()
{
    const auto document = ReadDocument();
    const auto* child = FindChild (document.get(), "AudioCVState");
    return child != nullptr && child->getStringAttribute ("Enable") == "true";
}

float ReadUiScale()
{
    const auto document = ReadDocument();
    const auto* child = FindChild (document.get(), "UiScale");

    if (child == nullptr)
        return 1.0f;

    // A value that no float holds counts as missing, like a missing attribute (0, raised to the minimum).
    const auto factor = StoredNumbers::DoubleAttribute (child, "Factor", 0.0);
    const auto scale = std::abs (factor) <= (double) std::numeric_limits<float>::max() ? (float) factor : 0.0f;
    return juce::jmax (minUiScale, scale);
}

bool ReadExtWindowEnabled()
{
    const auto document = ReadDocument();
    return StoredNumbers::IntAttribute (FindChild (document.get(), "Caldra"), "ExtWindow", 0) == 1;
}

bool WriteAudioCvEnabled (bool enabled)
{
    return WriteChild ("AudioCVState", [enabled] (juce::XmlElement& child) { child.setAttribute ("Enable", enabled ? "true" : "false"); });
}

bool WriteUiScale (float scale)
{
    return WriteChild ("UiScale", [scale] (juce::XmlElement& child) { child.setAttribute ("Factor", StoredNumbers::FormatDouble ((double) scale)); });
}

bool WriteExtWindowEnabled (bool external)
{
    return WriteChild ("Caldra", [external] (juce::XmlElement& child) { child.setAttribute ("ExtWindow", external ? 1 : 0); });
}
