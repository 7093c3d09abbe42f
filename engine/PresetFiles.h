#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files (".qvov"): an XML document with the root "QV_OV7391_User_PluginPreset" whose text is
// the whole state blob in the framework's memory-block text form, so a preset holds exactly what a
// host project holds.
//
// Threads: the message thread (the menu's choosers and their answers), except CloseChooserOf.
class PresetFiles
{
public:
    static constexpr const char* rootTag = "QV_OV7391_User_PluginPreset";
    static constexpr const char* fileSuffix = "qvov";
    // A preset's text is about four thirds of its state blob; anything larger is not a preset.
    static constexpr size_t maxPresetFileBytes = 48u << 20;

    // Applies the preset in file to processor. Fails with a message, changing nothing, when the file
    // cannot be read, is not a preset or holds a damaged state.
    static juce::Result LoadPreset (juce::AudioProcessor& processor, const juce::File& file);
    // Writes processor's state to file (creating missing folders); fails with a message when it
    // cannot, leaving an existing file as it was. A read-only file is not replaced.
    static juce::Result SavePreset (juce::AudioProcessor& processor, const juce::File& file);

    // Options of the presets folder (application "PluginPreset", folder "Quorvane/OV7391/Presets/").
    static juce::PropertiesFile::Options MakePresetFileOptions();
    // Where the choosers start: PluginPreset.qvov in the presets folder under the application data.
    static juce::File GetDefaultPresetFile();

    // The menu's load and save: an asynchronous file chooser on the message thread, then LoadPreset
    // or SavePreset. A failed save is reported in a message box; a preset that cannot be loaded too.
    // A name chosen for saving without the preset suffix gets it; when the name with the suffix
    // exists, an asynchronous message box asks before it is replaced.
    static void LoadPresetFromFile (juce::AudioProcessor& processor);
    static void SavePresetToFile (juce::AudioProcessor& processor);
    // Closes a chooser still open for processor, unanswered; the processor's destructor calls it so
    // that a chooser outliving its plug-in never loads into or saves from a deleted processor. Any
    // thread (a host may delete a plug-in on a thread of its own): elsewhere than on the message
    // thread it waits for a load or save that is running, and the dialog goes down on the message
    // thread soon after.
    static void CloseChooserOf (const juce::AudioProcessor& processor);
};
