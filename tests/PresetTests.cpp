#include "FileSizeLimit.h"
#include "StateTestPatch.h"
#include "TempHome.h"
#include "TestHost.h"

#include "engine/PresetFiles.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace statetest;

namespace
{
class Presets : public ::testing::Test
{
protected:
    juce::File PresetFile (const juce::String& name = "patch.qvov") const { return home.folder.getChildFile (name); }

    testhome::TempHome home;
};

juce::String PresetText (const juce::String& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<QV_OV7391_User_PluginPreset>" + content
         + "</QV_OV7391_User_PluginPreset>\n";
}
} // namespace

TEST_F (Presets, SaveAndLoadRestoreTheWholePatch)
{
    testhost::Host original, copy;
    EditEverything (*original.processor);
    const auto file = PresetFile();

    ASSERT_TRUE (PresetFiles::SavePreset (*original.processor, file).wasOk());

    copy.processor->fullRefreshPending = false;
    const auto result = PresetFiles::LoadPreset (*copy.processor, file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_TRUE (copy.processor->fullRefreshPending.load());
    ExpectSamePatch (*original.processor, *copy.processor);
    EXPECT_EQ (Save (*copy.processor), Save (*original.processor));
}

TEST_F (Presets, FileHoldsTheStateBlobAsMemoryBlockText)
{
    testhost::Host host;
    EditEverything (*host.processor);
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, PresetFile()).wasOk());

    const auto text = PresetFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "QV_OV7391_User_PluginPreset");
    EXPECT_EQ (document->getNumAttributes(), 0);

    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (document->getAllSubText().trim()));
    EXPECT_EQ (blob, Save (*host.processor));
}

TEST_F (Presets, RewrappedTextStillLoads)
{
    testhost::Host original, copy;
    EditEverything (*original.processor);
    const auto encoded = Save (*original.processor).toBase64Encoding();

    juce::String wrapped;
    for (int i = 0; i < encoded.length(); i += 60)
        wrapped << encoded.substring (i, i + 60) << "\n    ";

    ASSERT_TRUE (PresetFile().replaceWithText (PresetText ("\n    " + wrapped)));
    ASSERT_TRUE (PresetFiles::LoadPreset (*copy.processor, PresetFile()).wasOk());
    ExpectSamePatch (*original.processor, *copy.processor);
}

TEST_F (Presets, SavingIntoAMissingFolderCreatesIt)
{
    testhost::Host host;
    const auto file = home.folder.getChildFile ("deep/er/folder/patch.qvov");
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (Presets, AFailedSaveIsReportedAndLeavesNoFile)
{
    testhost::Host host;
    ASSERT_TRUE (PresetFile ("in-the-way").replaceWithText ("a file, not a folder"));
    const auto file = PresetFile ("in-the-way").getChildFile ("patch.qvov");

    const auto result = PresetFiles::SavePreset (*host.processor, file);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (PresetFile ("in-the-way").loadFileAsString(), "a file, not a folder");
}

// A disk that fills up (or a quota) cuts the write short: the stream did not notice, so a cut-off
// preset replaced the one saved before and the save counted as done.
TEST_F (Presets, ASaveCutShortIsReportedAndKeepsThePresetItWouldReplace)
{
    testhost::Host host;
    const auto file = PresetFile();
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
    const auto before = file.loadFileAsString();

    EditEverything (*host.processor);
    const auto edited = Save (*host.processor);

    for (const rlim_t room : { (rlim_t) 0, (rlim_t) 1000, (rlim_t) before.length() })
    {
        juce::Result result = juce::Result::ok();
        {
            testfiles::FileSizeLimit limit (room);
            ASSERT_TRUE (limit.active);
            result = PresetFiles::SavePreset (*host.processor, file);
        }

        EXPECT_TRUE (result.failed()) << room;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << room;
        EXPECT_EQ (file.loadFileAsString(), before) << room;
        EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "left behind, " << room;
    }

    // With room again the save goes through and loads back.
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
    testhost::Host copy;
    ASSERT_TRUE (PresetFiles::LoadPreset (*copy.processor, file).wasOk());
    EXPECT_EQ (Save (*copy.processor), edited);
}

// Saving over a preset went by a temporary file renamed over it, which replaces a read-only file just
// the same: a preset the user had protected (or unpacked read-only from an archive) was overwritten and
// turned writable, and the save counted as done.
TEST_F (Presets, AReadOnlyPresetIsNotReplaced)
{
    testhost::Host host;
    const auto file = PresetFile();

    const struct { mode_t mode; bool replaced; } cases[] = {
        { 0444, false }, { 0400, false }, { 0644, true }, { 0600, true }, { 0664, true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
        const auto before = file.loadFileAsString();
        ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);

        EditEverything (*host.processor);
        host.processor->getParameters()[0]->setValue ((float) c.mode / 1000.0f);
        const auto result = PresetFiles::SavePreset (*host.processor, file);

        struct stat info;
        ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "left behind, " << c.mode;

        if (c.replaced)
        {
            EXPECT_TRUE (result.wasOk()) << c.mode;
            EXPECT_NE (file.loadFileAsString(), before) << c.mode;
        }
        else
        {
            EXPECT_TRUE (result.failed()) << c.mode;
            EXPECT_TRUE (result.getErrorMessage().contains ("read-only")) << result.getErrorMessage();
            EXPECT_EQ (file.loadFileAsString(), before) << c.mode;
            EXPECT_EQ (info.st_mode & 0777, c.mode);
        }

        chmod (file.getFullPathName().toRawUTF8(), 0644);
    }
}

// A preset the user may not read (copied in by another account, say) was refused as "not a preset
// file", inviting its deletion; the message now says it cannot be read, and the patch stays.
TEST_F (Presets, AnUnreadablePresetIsRefusedAsUnreadable)
{
    testhost::Host host;
    EditEverything (*host.processor);
    const auto before = Save (*host.processor);
    const auto file = PresetFile();
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
    host.processor->getParameters()[0]->setValue (0.5f);
    const auto edited = Save (*host.processor);
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // Permissions bind root only through the file-system identity, which is the calling thread's own.
    juce::Result result = juce::Result::ok();
    std::thread ([&]
    {
        if (geteuid() == 0)
            setfsuid (65534);

        result = PresetFiles::LoadPreset (*host.processor, file);
    }).join();

    chmod (file.getFullPathName().toRawUTF8(), 0644);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("cannot be read")) << result.getErrorMessage();
    EXPECT_EQ (Save (*host.processor), edited);

    ASSERT_TRUE (PresetFiles::LoadPreset (*host.processor, file).wasOk());
    EXPECT_EQ (Save (*host.processor), before);
}

TEST_F (Presets, StartsInThePresetsFolder)
{
    EXPECT_EQ (PresetFiles::GetDefaultPresetFile(),
               home.folder.getChildFile (".config/Quorvane/OV7391/Presets/PluginPreset.qvov"));
    EXPECT_EQ (PresetFiles::MakePresetFileOptions().filenameSuffix, "qvov");
}

// Files that are not presets, or damaged or hostile ones: a message, and the patch as it was.
TEST_F (Presets, UnloadableFilesAreRefusedWithAMessage)
{
    testhost::Host host;
    auto& p = *host.processor;
    EditEverything (p);
    const auto before = Save (p);

    testhost::Host other;
    const auto stateText = juce::String::fromUTF8 (static_cast<const char*> (before.getData()) + 8, (int) before.getSize() - 9);
    const auto goodEncoding = before.toBase64Encoding();
    const auto payload = goodEncoding.fromFirstOccurrenceOf (".", false, false);

    juce::Random random (4);
    juce::MemoryBlock noise (2000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    const struct { const char* name; juce::String text; } cases[] = {
        { "a state document, not a preset", "<?xml version=\"1.0\"?>\n" + stateText },
        { "not xml", "just text" },
        { "empty", "" },
        { "no full stop", PresetText ("ABCDEFGH") },
        { "negative count", PresetText ("-5." + payload) },
        { "huge count", PresetText ("99999999999." + payload) },
        { "count beyond the text", PresetText (juce::String (before.getSize() + 100) + "." + payload) },
        { "count of gigabytes", PresetText ("2000000000." + payload) },
        { "count with junk", PresetText ("12abc." + payload) },
        { "not a state blob", PresetText (juce::MemoryBlock ("hello world", 11).toBase64Encoding()) },
        { "entity bomb", "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><QV_OV7391_User_PluginPreset>&a;</QV_OV7391_User_PluginPreset>" },
        { "deep nesting", "<QV_OV7391_User_PluginPreset>" + juce::String ("<a>").repeatedString ("<a>", 100000) },
        // Found by fuzzing: the parser writes a character reference that names no character as bytes
        // that are not UTF-8, and reading the text then ran past its end. Such a document is refused,
        // however whole the rest of it is.
        { "reference that names no character", PresetText (goodEncoding + "&#4294967295;") },
        { "preset of a foreign document", PresetText (Envelope ("<SOMETHING Version=\"1.0\"/>").toBase64Encoding()) },
        { "preset of a state of another version",
          PresetText (Envelope ("<QV_OV7391_PluginPreset Version=\"2.0\"/>").toBase64Encoding()) },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (PresetFile().replaceWithText (c.text));
        const auto result = PresetFiles::LoadPreset (p, PresetFile());
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << c.name;
        EXPECT_EQ (Save (p), before) << c.name;
    }

    const char notUtf8[] = "<?xml version=\"1.0\"?>\n\xbb\xbb<QV_OV7391_User_PluginPreset>12.ABCDEFGHIJKLMNOP</QV_OV7391_User_PluginPreset>";
    ASSERT_TRUE (PresetFile().replaceWithData (notUtf8, sizeof (notUtf8) - 1));
    EXPECT_TRUE (PresetFiles::LoadPreset (p, PresetFile()).failed());

    ASSERT_TRUE (PresetFile().replaceWithData (noise.getData(), noise.getSize()));
    EXPECT_TRUE (PresetFiles::LoadPreset (p, PresetFile()).failed());
    EXPECT_TRUE (PresetFiles::LoadPreset (p, PresetFile ("missing.qvov")).failed());
    EXPECT_EQ (Save (p), before);
}
