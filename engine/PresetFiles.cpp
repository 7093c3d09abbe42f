#include "engine/PresetFiles.h"

#include "engine/CustomSettingsFile.h"
#include "engine/MemoryBlockText.h"
#include "engine/MessageThreadCall.h"
#include "engine/PluginState.h"
#include "engine/UntrustedXml.h"
#include "engine/XmlFileWriter.h"

#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace
{
// The chooser running at the moment; it must stay alive until its callback has run. Message thread.
std::unique_ptr<juce::FileChooser> activeChooser;
// The question a save asks after its chooser, when the preset suffix the chooser's answer lacked
// names a file that exists (the chooser warned only about the name it returned). Message thread.
std::unique_ptr<juce::AlertWindow> activeQuestion;
// The processor that chooser (and then its question) will load into or save from. A host may delete
// the processor while the dialog is still open, on any thread; its destructor then forgets it here,
// so the callback never meets it. Guarded by chooserLock, which a callback holds while it loads or
// saves.
const juce::AudioProcessor* activeChooserProcessor = nullptr;
std::mutex chooserLock;

void ShowFailure (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

std::unique_ptr<juce::FileChooser>& StartChooser (const juce::String& title, const juce::AudioProcessor& processor)
{
    {
        const std::lock_guard<std::mutex> lock (chooserLock);
        activeChooserProcessor = &processor;
    }

    // A new chooser replaces whatever the last one left open; a question deleted unanswered saves
    // nothing.
    activeQuestion.reset();
    activeChooser = std::make_unique<juce::FileChooser> (title, PresetFiles::GetDefaultPresetFile(),
                                                         "*." + juce::String (PresetFiles::fileSuffix));
    return activeChooser;
}

// Called from the chooser's callback, which runs inside the chooser: it is deleted afterwards, and
// only if no newer chooser has taken its place meanwhile.
void ReleaseChooser (const juce::FileChooser& finished)
{
    juce::MessageManager::callAsync ([chooser = &finished]
    {
        if (activeChooser.get() == chooser)
        {
            activeChooser.reset();

            // A question the answer led to still needs the processor.
            if (activeQuestion == nullptr)
            {
                const std::lock_guard<std::mutex> lock (chooserLock);
                activeChooserProcessor = nullptr;
            }
        }
    });
}

// Called from the question's callback (which also runs, answering 0, after the question was deleted
// unanswered; finished is then only compared); deleted afterwards, like the chooser.
void ReleaseQuestion (const juce::AlertWindow* finished)
{
    juce::MessageManager::callAsync ([question = finished]
    {
        if (activeQuestion.get() == question)
        {
            activeQuestion.reset();
            const std::lock_guard<std::mutex> lock (chooserLock);
            activeChooserProcessor = nullptr;
        }
    });
}

// A preset made read-only (by the user, or by the archive it was unpacked from). The framework's
// access check passes every file for a process running as root, so the file's mode is read as well.
bool IsReadOnlyFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    if (! file.hasWriteAccess())
        return true;

    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// What the chooser's answer does with its processor, unless the processor has gone meanwhile.
juce::Result WithChoosersProcessor (const juce::AudioProcessor& processor, const std::function<juce::Result()>& action)
{
    const std::lock_guard<std::mutex> lock (chooserLock);

    if (activeChooserProcessor != &processor)
        return juce::Result::ok();

    return action();
}

// Choosers other than macOS's return a name typed without the preset suffix as it stands, and the
// load chooser would never list it; the suffix is added, any other extension kept ("a.b" becomes
// "a.b.qvov").
juce::File WithPresetSuffix (const juce::File& file)
{
    if (file.hasFileExtension (PresetFiles::fileSuffix))
        return file;

    return file.getSiblingFile (file.getFileName() + "." + PresetFiles::fileSuffix);
}

void SaveFromChoosersProcessor (juce::AudioProcessor& processor, const juce::File& file)
{
    const auto result = WithChoosersProcessor (processor, [&] { return PresetFiles::SavePreset (processor, file); });

    if (result.failed())
        ShowFailure ("Save Preset", result.getErrorMessage());
}

// Saves to file only if the user agrees to replace what is there. Asynchronous, on the message
// thread; the question goes down unanswered, saving nothing, when the processor is deleted meanwhile.
void AskBeforeReplacing (juce::AudioProcessor& processor, const juce::File& file)
{
    activeQuestion = std::make_unique<juce::AlertWindow> (
        "Save Preset", file.getFileName() + " already exists. Do you want to replace it?",
        juce::MessageBoxIconType::WarningIcon);
    activeQuestion->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    activeQuestion->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* question = activeQuestion.get();
    question->enterModalState (true, juce::ModalCallbackFunction::create ([&processor, question, file] (int answer)
    {
        ReleaseQuestion (question);

        if (answer == 1)
            SaveFromChoosersProcessor (processor, file);
    }), false);
}
} // namespace

juce::Result PresetFiles::LoadPreset (juce::AudioProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The preset file " + file.getFullPathName() + " does not exist.");

    // A preset this user may not read (copied in from another account, say) is not "not a preset".
    if (juce::FileInputStream stream (file); stream.failedToOpen())
        return juce::Result::fail (file.getFileName() + " cannot be read (" + stream.getStatus().getErrorMessage() + ").");

    const auto document = UntrustedXml::ParseFile (file, maxPresetFileBytes);

    if (document == nullptr || ! document->hasTagName (rootTag))
        return juce::Result::fail (file.getFileName() + " is not a preset file.");

    juce::MemoryBlock blob;

    if (! MemoryBlockText::Decode (document->getAllSubText(), blob, PluginState::maxBlobBytes))
        return juce::Result::fail (file.getFileName() + " is damaged and cannot be loaded.");

    // Checked here as well as in the restore, so that the user hears why nothing changed (a state of
    // another version included: the restore leaves the patch alone).
    const auto state = PluginState::ParseBlob (blob.getData(), (int) blob.getSize());

    if (state == nullptr || ! PluginState::IsApplicable (*state))
        return juce::Result::fail (file.getFileName() + " holds no patch that can be loaded.");

    // Applied the way a host's state is applied.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    return juce::Result::ok();
}

juce::Result PresetFiles::SavePreset (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    juce::XmlElement document (rootTag);
    document.addTextElement (blob.toBase64Encoding());

    // The new preset is written beside the old one and renamed over it, which would replace a read-only
    // file just the same: its mode is respected instead.
    if (IsReadOnlyFile (file))
        return juce::Result::fail (file.getFileName() + " is read-only, so it was not replaced.");

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return juce::Result::fail ("The folder " + folder.getFullPathName() + " cannot be created.");

    // Written to a temporary file that then replaces the target, so a failed write, one cut short by a
    // full disk included, leaves it intact.
    if (! XmlFileWriter::WriteOver (document, file))
        return juce::Result::fail ("The preset cannot be written to " + file.getFullPathName() + ".");

    return juce::Result::ok();
}

juce::PropertiesFile::Options PresetFiles::MakePresetFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "PluginPreset";
    options.filenameSuffix = fileSuffix;
    options.folderName = "Quorvane/OV7391/Presets/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File PresetFiles::GetDefaultPresetFile()
{
    return UserFileForOptions (MakePresetFileOptions());
}

void PresetFiles::CloseChooserOf (const juce::AudioProcessor& processor)
{
    {
        const std::lock_guard<std::mutex> lock (chooserLock);

        if (activeChooserProcessor != &processor)
            return;

        activeChooserProcessor = nullptr;
    }

    // Deleting the chooser takes its dialog down and drops its callback unheard; unless a newer
    // chooser has taken its place by the time the message thread gets to it.
    MessageThreadCall::Post ([]
    {
        std::unique_lock<std::mutex> lock (chooserLock);
        const bool forgotten = activeChooserProcessor == nullptr;
        lock.unlock();

        if (forgotten)
        {
            activeChooser.reset();
            activeQuestion.reset();
        }
    });
}

void PresetFiles::LoadPresetFromFile (juce::AudioProcessor& processor)
{
    StartChooser ("Load Sequence Preset", processor)->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [&processor] (const juce::FileChooser& chooser)
        {
            ReleaseChooser (chooser);
            const auto file = chooser.getResult();

            if (file == juce::File())
                return;

            const auto result = WithChoosersProcessor (processor, [&] { return LoadPreset (processor, file); });

            if (result.failed())
                ShowFailure ("Load Preset", result.getErrorMessage());
        });
}

void PresetFiles::SavePresetToFile (juce::AudioProcessor& processor)
{
    StartChooser ("Save Preset", processor)->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [&processor] (const juce::FileChooser& chooser)
        {
            const auto chosen = chooser.getResult();

            if (chosen == juce::File())
            {
                ReleaseChooser (chooser);
                return;
            }

            const auto file = WithPresetSuffix (chosen);

            // The chooser has already asked about the name it returned, not about this one.
            if (file != chosen && file.exists())
                AskBeforeReplacing (processor, file);
            else
                SaveFromChoosersProcessor (processor, file);

            ReleaseChooser (chooser);
        });
}
