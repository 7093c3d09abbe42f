# Standalone app (2 of 2): the app watches for the signals of 12-standalone-quit-signals-watch.cmake
# while its window is open, and answers one as it answers the system's request to quit: the patch is
# saved, open dialogs are dismissed, and the app quits, storing its settings on the way out.
set(mend_file "Standalone/juce_StandaloneFilterApp.cpp")
set(mend_what "the Standalone app saves its patch when a signal ends it")
set(mend_old [==[
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
]==])
set(mend_new [==[
        mainWindow->setVisible (true);

       #if JUCE_LINUX || JUCE_BSD
        // Mended for Olvarin (plugin/JuceClientMends): a signal quits as the system's request does.
        quitSignals = std::make_unique<StandaloneQuitSignals> ([this] { systemRequestedQuit(); });
       #endif
    }

   #if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<StandaloneQuitSignals> quitSignals;
   #endif

    void shutdown() override
    {
       #if JUCE_LINUX || JUCE_BSD
        quitSignals = nullptr;
       #endif

        mainWindow = nullptr;
]==])
