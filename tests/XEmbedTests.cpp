// The framework's X11 embedding, as it shows a hosted plug-in's editor on Linux: an embedded window
// that reports a new size makes the component queue a call to follow it, and the component can be
// deleted before that call runs (the sequencer's editor closing, the plug-in unloaded). The call must
// then do nothing; before the mend in plugin/JuceClientMends it used the deleted object, which the
// suite's AddressSanitizer run reports.

#include "MessageLoop.h"
#include "TestDisplay.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <memory>

namespace
{
// A plain X window of another client, as a hosted plug-in's editor would be; made through Xlib looked
// up at run time, so that no X header meets the framework's names here.
class ForeignWindow
{
public:
    ForeignWindow()
    {
        if (x11 == nullptr)
            return;

        display = Call<void* (*) (const char*)> ("XOpenDisplay") (nullptr);

        if (display == nullptr)
            return;

        const auto root = Call<unsigned long (*) (void*)> ("XDefaultRootWindow") (display);
        id = Call<unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                     unsigned long)> ("XCreateSimpleWindow") (display, root, 0, 0, 200, 100, 0, 0, 0);
        Call<int (*) (void*, int)> ("XSync") (display, 0);
    }

    ~ForeignWindow()
    {
        if (display == nullptr)
            return;

        if (id != 0)
            Call<int (*) (void*, unsigned long)> ("XDestroyWindow") (display, id);

        Call<int (*) (void*)> ("XCloseDisplay") (display);
    }

    unsigned long id = 0;

private:
    template <typename Function>
    Function Call (const char* name) const
    {
        return reinterpret_cast<Function> (dlsym (x11, name));
    }

    void* const x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    void* display = nullptr;
};

// The ConfigureNotify event (22) the X server sends for the embedded window, laid out as Xlib's event
// union: the type first, the window of XAnyEvent after the serial, the flag and the display.
struct ConfigureNotifyEvent
{
    explicit ConfigureNotifyEvent (unsigned long window)
    {
        fields[0] = 22;
        fields[4] = (long) window;
    }

    long fields[24] {};
};
} // namespace

TEST (XEmbed, AResizeOfTheEmbeddedWindowQueuedAsTheComponentGoesIsDropped)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "no display";

    ForeignWindow client;
    ASSERT_NE (client.id, 0u);

    // Embedded as the framework embeds a hosted VST3 editor: the component may not follow the window.
    auto embedded = std::make_unique<juce::XEmbedComponent> (client.id, true, false);
    testloop::DrainMessages();

    ConfigureNotifyEvent resized (client.id);
    ASSERT_TRUE (juce::juce_handleXEmbedEvent (nullptr, resized.fields));

    embedded.reset();
    testloop::DrainMessages();  // the queued call runs here
}
