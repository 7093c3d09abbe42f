/*
 * Creates and watches a plain window of its own X connection, calling Xlib through functions
 * looked up in libX11 at run time. The constructor opens the display, makes an override-redirect
 * window that listens only for key presses and releases, maps it and syncs. TakeKeyEvents then
 * drains the key events queued for that window and names them, and the destructor destroys the
 * window and closes the connection. Without the library or a display, id stays 0, TakeKeyEvents
 * returns nothing and the destructor does nothing.
 */
#include "XHostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace
{
template <typename Function>
Function Symbol (void* library, const char* name)
{
    // A missing library yields a null function, so the check of XOpenDisplay below also covers
    // libX11 being absent.
    return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}
} // namespace

XHostWindow::XHostWindow (int width, int height) : x11 (dlopen ("libX11.so.6", RTLD_LAZY))
{
    const auto open = Symbol<Display* (*) (const char*)> (x11, "XOpenDisplay");
    display = open != nullptr ? open (nullptr) : nullptr;

    if (display == nullptr)
        return;

    auto* d = static_cast<Display*> (display);
    // Once a display is open, the remaining Xlib functions are called without checking that they
    // were found.
    const auto root = Symbol<Window (*) (Display*)> (x11, "XDefaultRootWindow") (d);
    id = Symbol<Window (*) (Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> (
        x11, "XCreateSimpleWindow") (d, root, 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);

    // No window manager places it: it is told to stay where it is made.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    Symbol<int (*) (Display*, Window, unsigned long, XSetWindowAttributes*)> (x11, "XChangeWindowAttributes") (
        d, id, CWOverrideRedirect, &attributes);
    // Only key events are selected, so nothing else queues for this window.
    Symbol<int (*) (Display*, Window, long)> (x11, "XSelectInput") (d, id, KeyPressMask | KeyReleaseMask);
    Symbol<int (*) (Display*, Window)> (x11, "XMapRaised") (d, id);
    // Waits until the server has handled the creation and map requests before the constructor
    // returns.
    Symbol<int (*) (Display*, Bool)> (x11, "XSync") (d, False);
}

XHostWindow::~XHostWindow()
{
    if (display == nullptr)
        return;

    auto* d = static_cast<Display*> (display);

    if (id != 0)
        Symbol<int (*) (Display*, Window)> (x11, "XDestroyWindow") (d, id);

    Symbol<int (*) (Display*)> (x11, "XCloseDisplay") (d);
}

std::vector<std::string> XHostWindow::TakeKeyEvents()
{
    std::vector<std::string> events;

    if (display == nullptr)
        return events;

    auto* d = static_cast<Display*> (display);
    const auto check = Symbol<Bool (*) (Display*, Window, long, XEvent*)> (x11, "XCheckWindowEvent");
    const auto keysym = Symbol<KeySym (*) (Display*, KeyCode, int, int)> (x11, "XkbKeycodeToKeysym");
    const auto name = Symbol<char* (*) (KeySym)> (x11, "XKeysymToString");

    // Flushes and waits for the server, so key events it has already sent are in the local queue
    // before it is read.
    Symbol<int (*) (Display*, Bool)> (x11, "XSync") (d, False);
    XEvent event;

    // XCheckWindowEvent removes the oldest matching event without blocking and returns False once
    // none is left, which ends the loop.
    while (check (d, id, KeyPressMask | KeyReleaseMask, &event))
    {
        // Group 0, level 0 gives the key's first-level symbol; a symbol without a name is recorded
        // as "?".
        const char* keyName = name (keysym (d, (KeyCode) event.xkey.keycode, 0, 0));
        events.push_back (std::string (event.type == KeyPress ? "press " : "release ") + (keyName != nullptr ? keyName : "?"));
    }

    return events;
}
