#include "FileSizeLimit.h"
#include "TempHome.h"

#include "engine/CustomSettingsFile.h"

#include <gtest/gtest.h>

namespace
{
class SettingsFile : public ::testing::Test
{
protected:
    juce::File File() const { return home.folder.getChildFile (".config/Quorvane/OV7391.xml"); }

    void WriteFile (const juce::String& text) const
    {
        File().getParentDirectory().createDirectory();
        ASSERT_TRUE (File().replaceWithText (text));
    }

    std::unique_ptr<juce::XmlElement> ReadBack() const { return juce::parseXML (File()); }

    juce::StringArray ChildTags() const
    {
        juce::StringArray tags;
        if (const auto document = ReadBack())
            for (auto* child : document->getChildIterator())
                tags.add (child->getTagName());
        return tags;
    }

    testhome::TempHome home;
};
} // namespace

TEST_F (SettingsFile, LivesUnderTheUsersApplicationData)
{
    EXPECT_EQ (GetSettingsFile(), File());
    const auto options = MakeSettingsOptions();
    EXPECT_EQ (options.applicationName, "OV7391");
    EXPECT_EQ (options.filenameSuffix, "xml");
    EXPECT_EQ (options.folderName, "Quorvane");
}

TEST_F (SettingsFile, DefaultsWithoutAFile)
{
    EXPECT_FALSE (ReadAudioCvEnabled());
    EXPECT_EQ (ReadUiScale(), 1.0f);
    EXPECT_FALSE (ReadExtWindowEnabled());
    EXPECT_FALSE (File().exists());
}

TEST_F (SettingsFile, FirstWriteCreatesTheFolderAndTheDocument)
{
    WriteUiScale (1.5f);

    ASSERT_TRUE (File().existsAsFile());
    EXPECT_TRUE (File().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto document = ReadBack();
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "OV7391_CUSTOM_SETTINGS");
    ASSERT_EQ (document->getNumChildElements(), 1);
    EXPECT_EQ (document->getChildElement (0)->getTagName(), "UiScale");
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("Factor"), "1.5");
    EXPECT_EQ (ReadUiScale(), 1.5f);
}

TEST_F (SettingsFile, EachChildIsWrittenAndReadBack)
{
    WriteAudioCvEnabled (true);
    WriteExtWindowEnabled (true);
    WriteUiScale (0.75f);
    EXPECT_TRUE (ReadAudioCvEnabled());
    EXPECT_TRUE (ReadExtWindowEnabled());
    EXPECT_EQ (ReadUiScale(), 0.75f);

    WriteAudioCvEnabled (false);
    WriteExtWindowEnabled (false);
    WriteUiScale (2.25f);
    EXPECT_FALSE (ReadAudioCvEnabled());
    EXPECT_FALSE (ReadExtWindowEnabled());
    EXPECT_EQ (ReadUiScale(), 2.25f);

    const auto document = ReadBack();
    EXPECT_EQ (document->getChildByName ("AudioCVState")->getStringAttribute ("Enable"), "false");
    EXPECT_EQ (document->getChildByName ("Caldra")->getStringAttribute ("ExtWindow"), "0");
    EXPECT_EQ (document->getNumChildElements(), 3);
}

TEST_F (SettingsFile, WritingMovesTheChildToTheEndAndKeepsTheOthers)
{
    WriteFile ("<?xml version=\"1.0\"?>\n<OV7391_CUSTOM_SETTINGS><AudioCVState Enable=\"false\"/><UiScale Factor=\"1.25\"/>"
               "<Other Keep=\"me\"><Inner/></Other><Caldra ExtWindow=\"1\"/></OV7391_CUSTOM_SETTINGS>");

    WriteAudioCvEnabled (true);

    EXPECT_EQ (ChildTags(), juce::StringArray ({ "UiScale", "Other", "Caldra", "AudioCVState" }));
    const auto document = ReadBack();
    EXPECT_EQ (document->getChildByName ("Other")->getStringAttribute ("Keep"), "me");
    EXPECT_NE (document->getChildByName ("Other")->getChildByName ("Inner"), nullptr);
    EXPECT_EQ (ReadUiScale(), 1.25f);
    EXPECT_TRUE (ReadExtWindowEnabled());
    EXPECT_TRUE (ReadAudioCvEnabled());
}

TEST_F (SettingsFile, ReadingRules)
{
    const struct { const char* children; bool audioCv; float scale; bool extWindow; } cases[] = {
        { "<AudioCVState Enable=\"TRUE\"/>", false, 1.0f, false },
        { "<AudioCVState Enable=\"true\"/>", true, 1.0f, false },
        { "<UiScale/>", false, 0.5f, false },
        { "<UiScale Factor=\"0.2\"/>", false, 0.5f, false },
        { "<UiScale Factor=\"3\"/>", false, 3.0f, false },
        { "<UiScale Factor=\"nan\"/>", false, 0.5f, false },
        { "<UiScale Factor=\"inf\"/>", false, 0.5f, false },
        { "<UiScale Factor=\"1e300\"/>", false, 0.5f, false },
        { "<UiScale Factor=\"1,5\"/>", false, 1.0f, false },
        { "<Caldra ExtWindow=\"2\"/>", false, 1.0f, false },
        { "<Caldra ExtWindow=\"1\"/>", false, 1.0f, true },
        { "<caldra ExtWindow=\"1\"/><uiscale Factor=\"2\"/>", false, 2.0f, true },
    };

    for (const auto& c : cases)
    {
        WriteFile (juce::String ("<OV7391_CUSTOM_SETTINGS>") + c.children + "</OV7391_CUSTOM_SETTINGS>");
        EXPECT_EQ (ReadAudioCvEnabled(), c.audioCv) << c.children;
        EXPECT_EQ (ReadUiScale(), c.scale) << c.children;
        EXPECT_EQ (ReadExtWindowEnabled(), c.extWindow) << c.children;
    }
}

// Files that are not ours, or hostile: the readers give their defaults and the writers leave them.
TEST_F (SettingsFile, ForeignAndHostileFilesAreNeitherUsedNorChanged)
{
    const juce::String files[] = {
        "<SOMETHING_ELSE><AudioCVState Enable=\"true\"/><UiScale Factor=\"2\"/><Caldra ExtWindow=\"1\"/></SOMETHING_ELSE>",
        "not xml at all",
        "",
        "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><OV7391_CUSTOM_SETTINGS><AudioCVState Enable=\"&a;\"/></OV7391_CUSTOM_SETTINGS>",
        "<OV7391_CUSTOM_SETTINGS>" + juce::String ("<a>").repeatedString ("<a>", 100000),
        "<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"2\"/>",
        // Found by fuzzing: a character reference at the very end sent the parser past the end of the text.
        "<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"2\"/>&#x",
        "<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"2\"/>&#x4",
    };

    for (const auto& text : files)
    {
        WriteFile (text);
        EXPECT_FALSE (ReadAudioCvEnabled()) << text.substring (0, 60);
        EXPECT_EQ (ReadUiScale(), 1.0f) << text.substring (0, 60);
        EXPECT_FALSE (ReadExtWindowEnabled()) << text.substring (0, 60);

        WriteAudioCvEnabled (true);
        WriteUiScale (1.5f);
        WriteExtWindowEnabled (true);
        EXPECT_EQ (File().loadFileAsString(), text) << text.substring (0, 60);
    }
}

TEST_F (SettingsFile, AFolderThatCannotBeWrittenLeavesEverythingAlone)
{
    // A plain file where the folder should be: nothing can be created below it.
    ASSERT_TRUE (home.folder.getChildFile (".config").replaceWithText ("in the way"));

    WriteUiScale (1.5f);
    EXPECT_EQ (ReadUiScale(), 1.0f);
    EXPECT_EQ (home.folder.getChildFile (".config").loadFileAsString(), "in the way");
}

TEST_F (SettingsFile, BytesThatAreNotUtf8AreNeitherUsedNorChanged)
{
    // Found by fuzzing: such bytes made the framework's parser loop for ever.
    const char bytes[] = "<?xml version=\"1.0\"?>\n\xbb\xbb\xbb<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"2\"/></OV7391_CUSTOM_SETTINGS>";
    File().getParentDirectory().createDirectory();
    ASSERT_TRUE (File().replaceWithData (bytes, sizeof (bytes) - 1));

    EXPECT_EQ (ReadUiScale(), 1.0f);
    WriteUiScale (1.5f);
    juce::MemoryBlock content;
    ASSERT_TRUE (File().loadFileAsData (content));
    EXPECT_EQ (content, juce::MemoryBlock (bytes, sizeof (bytes) - 1));
}

// Found by fuzzing: a damaged file that the framework's parser reads leniently, and that written out
// tidily would grow past what the reader takes (more tags), losing every setting in it. The writers
// leave it as it is; what the readers got from it stays readable.
TEST_F (SettingsFile, ADamagedFileThatWouldGrowWhenWrittenIsLeftAlone)
{
    const auto damaged = juce::File (OLVARIN_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/settings/lenient-parse-grows-when-written");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (damaged.loadFileAsData (bytes));
    File().getParentDirectory().createDirectory();
    ASSERT_TRUE (File().replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (ReadExtWindowEnabled()) << "the fixture is read, leniently";

    WriteUiScale (1.25f);
    WriteAudioCvEnabled (true);
    juce::MemoryBlock after;
    ASSERT_TRUE (File().loadFileAsData (after));
    EXPECT_EQ (after, bytes);
    EXPECT_TRUE (ReadExtWindowEnabled());
}

// A disk that fills up (or a quota) cuts the rewrite short: the stream did not notice, so the cut-off
// document replaced the whole one, every setting read as its default, and the writers, finding a file
// they cannot read, never wrote one again.
TEST_F (SettingsFile, ARewriteCutShortLeavesTheFileAsItWas)
{
    WriteUiScale (1.5f);
    WriteAudioCvEnabled (true);
    juce::MemoryBlock before;
    ASSERT_TRUE (File().loadFileAsData (before));

    for (const rlim_t room : { (rlim_t) 0, (rlim_t) 40, (rlim_t) before.getSize() })
    {
        {
            testfiles::FileSizeLimit limit (room);
            ASSERT_TRUE (limit.active);
            WriteExtWindowEnabled (true);
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (File().loadFileAsData (after));
        EXPECT_EQ (after, before) << room;
        EXPECT_EQ (File().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << room;
    }

    EXPECT_EQ (ReadUiScale(), 1.5f);
    WriteExtWindowEnabled (true);
    EXPECT_TRUE (ReadExtWindowEnabled());
    EXPECT_TRUE (ReadAudioCvEnabled());
}

// The first write made the file empty before it wrote the document; when the document could not be
// written (a full disk), the empty file stayed, and as a file the writers cannot read it kept every
// later setting from being stored, for good.
TEST_F (SettingsFile, AFirstWriteThatFailsLeavesNoFileBehind)
{
    {
        testfiles::FileSizeLimit limit (0);
        ASSERT_TRUE (limit.active);
        WriteUiScale (1.5f);
    }

    EXPECT_FALSE (File().exists());
    EXPECT_EQ (ReadUiScale(), 1.0f);

    WriteUiScale (1.25f);
    EXPECT_EQ (ReadUiScale(), 1.25f);
    EXPECT_EQ (ChildTags(), juce::StringArray ({ "UiScale" }));
}
