#ifndef PLATFORM_H
#define PLATFORM_H

// What the saver needs of the desktop it runs on. The build picks one implementation;
// the window classes know only this header, and it names no toolkit or system type so
// that each side can be written against its own platform's API.

#include <cstdint>

namespace Platform {

// A native window: an HWND on Windows, a window id on X11.
using WindowHandle = std::uintptr_t;

// What a native message delivered to the preview window means to it.
enum class Message {
    Other,
    HostDestroyed, // the host's pane, and with it the preview, is being destroyed
    SystemCommand, // the system asks the window to close
};

// Start-up work of the platform, before the first window opens.
void prepareApplication();

// Tells the system whether a screen saver is running.
void setSaverRunning(bool running);

// For a saver window, before it first shows: from the moment it shows until it hides it
// stands above every other window, every key press, button press and pointer move on the
// desktop goes to the saver's windows, and the pointer is invisible everywhere.
void coverDesktop(WindowHandle window);

// Whether the handle names a window that the preview can be embedded in: one that exists,
// shows its children's drawing, and is not the whole desktop.
bool canHost(WindowHandle window);

// The size of a native window's client area; false when it cannot be had.
bool clientSize(WindowHandle window, int &width, int &height);

// Makes the native window `child` a child of the native window `parent`.
void setParent(WindowHandle child, WindowHandle parent);

// Whether `child` is now a child of `parent`: false when the embedding failed or either
// window is gone.
bool isChildOf(WindowHandle child, WindowHandle parent);

// Reads a native message as the toolkit hands it to a window; null reads as Other.
Message classify(const void *message);

} // namespace Platform

#endif
