#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Settings shared by every instance on the computer: one small XML document with the root
// "OV7391_CUSTOM_SETTINGS" in the user's application data folder (Quorvane/OV7391.xml). Each call
// opens and closes the file; nothing is cached, so the last writer of a child wins. Message thread.
//
// Readers give their default for a file that is missing, unreadable or hostile. Writers rewrite the
// whole document, keep every child they do not own, and leave a file they cannot read untouched.

// Location options of the file (application "OV7391", suffix "xml", folder "Quorvane").
juce::PropertiesFile::Options MakeSettingsOptions();
// The file itself: Library/Application Support/Quorvane/OV7391.xml on macOS,
// ~/.config/Quorvane/OV7391.xml elsewhere.
juce::File GetSettingsFile();

// The per-user file that options name: JUCE's own choice on macOS; elsewhere the folder and name under
// the user application-data folder (JUCE's Linux default would put it straight into the home folder).
juce::File UserFileForOptions (juce::PropertiesFile::Options options);

bool ReadAudioCvEnabled();
// At least 0.5; 1 when the file holds no scale.
float ReadUiScale();
bool ReadExtWindowEnabled();

// True when the file now holds the value; false when it could not take it (a full disk, a folder that
// cannot be made, a file the writers leave alone).
bool WriteAudioCvEnabled (bool enabled);
bool WriteUiScale (float scale);
bool WriteExtWindowEnabled (bool external);
