// Checks the Win32 side of the platform layer on a real Win32 (Wine, in CI): which windows
// can host the preview, embedding a window in a host window, the host's client size, the
// messages that close the preview, and the saver-running switch. Prints one line per check;
// fails when any check fails.

#include "Platform.h"

#include <windows.h>

#include <cstdio>

namespace {

int failures = 0;

void check(bool passed, const char *what)
{
    std::printf("%s: %s\n", passed ? "PASS" : "FAIL", what);
    if (!passed)
        ++failures;
}

Platform::WindowHandle handle(HWND window)
{
    return reinterpret_cast<Platform::WindowHandle>(window);
}

// What the embedded window made of the last closing message it received, read as the
// preview reads its messages.
Platform::Message embeddedSaw = Platform::Message::Other;

LRESULT CALLBACK embeddedProcedure(HWND window, UINT number, WPARAM wParam, LPARAM lParam)
{
    const MSG message = {window, number, wParam, lParam, 0, {0, 0}};
    const Platform::Message meaning = Platform::classify(&message);
    if (meaning == Platform::Message::Other)
        return DefWindowProcW(window, number, wParam, lParam);
    embeddedSaw = meaning;
    return 0;
}

HWND createWindow(const wchar_t *className, WNDPROC procedure, DWORD style, int width,
                  int height)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"", style, 0, 0, width, height, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

// A top-level window like the host's pane, whose client area is 320 x 240.
HWND createHost()
{
    RECT frame = {0, 0, 320, 240};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return createWindow(L"KelvraTestHost", DefWindowProcW, WS_OVERLAPPEDWINDOW,
                        frame.right - frame.left, frame.bottom - frame.top);
}

void checkClientSize(HWND host)
{
    int width = -1;
    int height = -1;
    check(Platform::clientSize(handle(host), width, height) && width == 320 && height == 240,
          "clientSize gives the host's client area, 320 x 240");
    check(!Platform::clientSize(0, width, height), "clientSize of handle 0 fails");
}

HWND createMessageOnly()
{
    return CreateWindowExW(0, L"KelvraTestHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void checkCanHost(HWND host)
{
    check(Platform::canHost(handle(host)), "canHost accepts a top-level window");
    const HWND child = CreateWindowExW(0, L"KelvraTestHost", L"", WS_CHILD, 0, 0, 10, 10, host,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    check(child && Platform::canHost(handle(child)), "canHost accepts a child window");
    DestroyWindow(child);
    check(!Platform::canHost(0), "canHost refuses handle 0");
    check(!Platform::canHost(handle(GetDesktopWindow())), "canHost refuses the desktop");
    const HWND messageOnly = createMessageOnly();
    check(messageOnly && !Platform::canHost(handle(messageOnly)),
          "canHost refuses a message-only window");
    DestroyWindow(messageOnly);
}

void checkEmbedding(HWND host, HWND embedded)
{
    check(!Platform::isChildOf(handle(embedded), handle(host)), "isChildOf before setParent");
    Platform::setParent(handle(embedded), handle(host));
    check(GetAncestor(embedded, GA_PARENT) == host, "setParent makes the host the parent");
    check(Platform::isChildOf(handle(embedded), handle(host)), "isChildOf after setParent");

    // The preview then moves itself to the client area's origin and takes its size.
    int width = 0;
    int height = 0;
    Platform::clientSize(handle(host), width, height);
    MoveWindow(embedded, 0, 0, width, height, FALSE);
    RECT covered;
    GetWindowRect(embedded, &covered);
    MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT *>(&covered), 2);
    RECT client;
    GetClientRect(host, &client);
    check(EqualRect(&covered, &client), "the embedded window covers the host's client area");
}

void checkClassify()
{
    const struct
    {
        UINT number;
        Platform::Message meaning;
        const char *what;
    } cases[] = {
        {WM_DESTROY, Platform::Message::HostDestroyed, "WM_DESTROY is the host going"},
        {WM_SYSCOMMAND, Platform::Message::SystemCommand, "WM_SYSCOMMAND is a system command"},
        {WM_NULL, Platform::Message::Other, "WM_NULL is no closing message"},
        {WM_CLOSE, Platform::Message::Other, "WM_CLOSE is no closing message"},
        {WM_NCDESTROY, Platform::Message::Other, "WM_NCDESTROY is no closing message"},
        {WM_QUIT, Platform::Message::Other, "WM_QUIT is no closing message"},
        {WM_KEYDOWN, Platform::Message::Other, "WM_KEYDOWN is no closing message"},
        {WM_MOUSEMOVE, Platform::Message::Other, "WM_MOUSEMOVE is no closing message"},
    };
    for (const auto &row : cases) {
        const MSG message = {nullptr, row.number, 0, 0, 0, {0, 0}};
        check(Platform::classify(&message) == row.meaning, row.what);
    }
    check(Platform::classify(nullptr) == Platform::Message::Other, "a null message is Other");
}

void checkHostDestroyed(HWND host, HWND embedded)
{
    DestroyWindow(host);
    check(embeddedSaw == Platform::Message::HostDestroyed,
          "the embedded window reads the host's destruction as HostDestroyed");
    // The preview asks this after embedding; a host gone by then must not pass for a parent.
    check(!Platform::isChildOf(handle(embedded), handle(host)),
          "isChildOf is false once the host is destroyed");
}

bool saverRunning()
{
    BOOL running = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

void checkSaverRunning()
{
    Platform::setSaverRunning(true);
    check(saverRunning(), "setSaverRunning(true) tells the system a saver runs");
    Platform::setSaverRunning(false);
    check(!saverRunning(), "setSaverRunning(false) tells the system none runs");
}

} // namespace

int main()
{
    const HWND host = createHost();
    // Like the preview's own window before it is embedded: a frameless top-level window.
    const HWND embedded = createWindow(L"KelvraTestEmbedded", embeddedProcedure, WS_POPUP, 10, 10);
    check(host && embedded, "the test windows exist");
    checkCanHost(host);
    checkClientSize(host);
    checkEmbedding(host, embedded);
    checkClassify();
    checkHostDestroyed(host, embedded);
    checkSaverRunning();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
