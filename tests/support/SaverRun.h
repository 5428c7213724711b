#ifndef SAVERRUN_H
#define SAVERRUN_H

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

// One run of the real Kelvra.scr, copied into a temporary directory of its own so that the
// Kelvra.ini beside it belongs to this run alone. The process is killed if still running
// when the object goes.
class SaverRun
{
public:
    SaverRun();
    ~SaverRun();

    QString directory() const;
    QString iniPath() const;

    // The flag's text in Kelvra.ini, as the saver wrote it ("true", "false"), or an empty
    // string where the file or the key is absent.
    QString flag(const QString &key) const;
    // Writes Kelvra.ini with the given lines under [General], as another process would.
    void writeIni(const QStringList &lines) const;

    // With `displayOption`, the display is named by Qt's -display option and DISPLAY is unset.
    void start(const QStringList &arguments, bool displayOption = false);
    // Waits until the flag's text is `text`; false on time-out.
    bool waitForFlag(const QString &key, const QString &text, int timeoutMs = 5000) const;
    // Waits until the process shows a window on the display; returns its id, or 0.
    quint32 waitForWindow(int timeoutMs = 5000) const;
    // Waits until the process shows `count` windows; returns their ids, empty on time-out.
    QList<quint32> waitForWindows(int count, int timeoutMs = 5000) const;
    // Waits for the process to end; false on time-out.
    bool waitForExit(int timeoutMs = 5000);
    bool isRunning() const;
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    QByteArray standardError();
    qint64 pid() const;

    QProcess &process();

private:
    QTemporaryDir dir;
    QProcess saver;
};

// Real input and display control through the X server's own tools.
namespace Display {
// Runs xdotool with the arguments and returns what it printed.
QByteArray xdotool(const QStringList &arguments);
// Lays the screens out side by side: the first is DUMMY0, the next DUMMY1 and so on; the
// other outputs are switched off.
void setScreens(const QList<QSize> &sizes);
// Where the pointer is on the root window.
QPoint pointer();
// Moves the pointer and returns once the X server has moved it.
void movePointer(const QPoint &to);
// The window's rectangle on the root window.
QRect windowGeometry(quint32 window);
// The window's properties as xprop prints them.
QString properties(quint32 window);
// Pings the window's owner (_NET_WM_PING, which Qt answers through the root window) and
// waits for the answer: by then the owner has handled everything the X server sent it before.
bool roundTrip(quint32 window, int timeoutMs = 5000);
}

#endif
