// The Win32 side of the platform layer.

#include "Platform.h"

#include <windows.h>

namespace {

HWND window(Platform::WindowHandle handle)
{
    return reinterpret_cast<HWND>(handle);
}

} // namespace

void Platform::prepareApplication()
{
    // Windows needs no start-up work: Qt gives the windows the executable's "IDI_ICON1"
    // icon, and the system's close requests arrive as window messages that Qt handles.
}

void Platform::setSaverRunning(bool running)
{
    // The setting only informs the system; a failure changes nothing for the saver.
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, nullptr, 0);
}

bool Platform::canHost(WindowHandle handle)
{
    // A message-only window, and any child of one, stands under the message root instead of
    // the desktop and is never drawn.
    const HWND topLevel = GetAncestor(window(handle), GA_ROOT);
    return IsWindow(window(handle)) && window(handle) != GetDesktopWindow()
        && GetAncestor(topLevel, GA_PARENT) == GetDesktopWindow();
}

bool Platform::clientSize(WindowHandle handle, int &width, int &height)
{
    RECT client;
    if (!GetClientRect(window(handle), &client))
        return false;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

void Platform::setParent(WindowHandle child, WindowHandle parent)
{
    SetParent(window(child), window(parent));
}

bool Platform::isChildOf(WindowHandle child, WindowHandle parent)
{
    return GetAncestor(window(child), GA_PARENT) == window(parent);
}

Platform::Message Platform::classify(const void *message)
{
    if (!message)
        return Message::Other;
    switch (static_cast<const MSG *>(message)->message) {
    case WM_DESTROY:
        return Message::HostDestroyed;
    case WM_SYSCOMMAND:
        return Message::SystemCommand;
    default:
        return Message::Other;
    }
}

void Platform::coverDesktop(WindowHandle)
{
    // A top-most window over the whole screen already stands above the others and takes the
    // input there, which is what the Windows host expects of a saver.
}
