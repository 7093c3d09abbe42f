# Standalone: a settings file JUCE's parser cannot read safely is set aside instead of hanging the app.
#
# JUCE 7.0.5's Standalone app reads its settings file ("~/.config/<name>.settings": the audio device,
# the patch kept for the next start) with PropertiesFile, through the plain XmlDocument parser. That
# parser goes round in a loop on some damaged documents (a processing instruction followed by text
# inside an element, for one): the app spun at full load before its window opened, at every start,
# until the file was removed by hand. The file is now checked first by the reader the plug-in uses for
# every file it is handed (engine/UntrustedXml); one it refuses is renamed to "<name>.settings.unreadable"
# (kept, not deleted) and the app starts as on a first start.
set(mend_file "Standalone/juce_StandaloneFilterApp.cpp")
set(mend_what "an unreadable Standalone settings file is set aside, not parsed")
set(mend_old [==[
        appProperties.setStorageParameters (options);
    }
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): a file the checked reader refuses would be
        // handed to a parser that can loop on it; it is set aside for the user instead.
        const auto settingsFile = options.getDefaultFile();

        if (settingsFile.existsAsFile() && ::UntrustedXml::ParseFile (settingsFile, 64u << 20) == nullptr)
            settingsFile.moveFileTo (settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable"));

        appProperties.setStorageParameters (options);
    }
]==])
