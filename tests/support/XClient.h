#ifndef XCLIENT_H
#define XCLIENT_H

#include <QImage>
#include <QRect>
#include <QVector>

#include <xcb/xcb.h>

// Another client of the test X server, on a connection of its own: it makes windows of the
// kinds a desktop has, holds input, and reads back what the server shows. Its windows and
// grabs go with it.
class XClient
{
public:
    enum Kind {
        Normal,
        Dock, // _NET_WM_WINDOW_TYPE_DOCK, as a panel
        Above, // _NET_WM_STATE_ABOVE, kept over other windows by a window manager
        Unmanaged, // override-redirect, as a notification or a menu: no window manager's
    };

    XClient();
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    xcb_connection_t *connection() const { return c; }
    quint32 root() const;
    quint8 depth() const; // the root window's
    xcb_atom_t atom(const char *name) const;
    // Returns once the server has handled every request sent so far.
    void sync() const;

    // Maps a window of the kind at `area` of the root, filled with `colour` (0xRRGGBB).
    quint32 createWindow(const QRect &area, quint32 colour, Kind kind = Normal);
    // Puts the window over its siblings, as a window that raises itself does.
    void raise(quint32 window);
    // Waits until the window is viewable, as it is once a window manager has shown it.
    bool waitForViewable(quint32 window, int timeoutMs = 5000) const;
    bool isViewable(quint32 window) const;
    // The window's rectangle in its parent, and on the root.
    QRect geometry(quint32 window) const;
    QRect placeOnRoot(quint32 window) const;
    quint32 parentOf(quint32 window) const;
    bool isOverrideRedirect(quint32 window) const;
    // The viewable children of the root, bottom to top.
    QVector<quint32> viewableTopLevels() const;

    // Sends a 32-bit client message to the window's owner, as a window manager would.
    void sendClientMessage(quint32 to, const char *type, const char *first, quint32 second = 0);
    // Asks the window manager to close the window, as a click on its close button does.
    void requestClose(quint32 window);
    // The name the running window manager gives itself; empty without one.
    QString windowManager() const;

    // What the screen shows in `area` of the window, children included.
    QImage image(quint32 window, const QRect &area) const;
    // Whether every pixel of the cursor that the server shows now is transparent.
    bool cursorIsBlank() const;

    // The grab's status: XCB_GRAB_STATUS_SUCCESS, or why not.
    int grabKeyboard(quint32 window);
    int grabPointer(quint32 window);
    void ungrab();
    // Whether another client holds the keyboard and the pointer: both grabs fail as taken.
    bool inputHeldElsewhere();
    void focus(quint32 window);

private:
    xcb_connection_t *c;
    const xcb_screen_t *screen;
};

#endif
