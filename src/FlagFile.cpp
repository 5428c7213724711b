#include "FlagFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QThread>

namespace {

// QLockFile never removes a lock whose holder lives (it holds a native lock on it), and removes
// at once one whose holder has gone. One that a process killed at the wrong moment left empty
// tells no holder, and is taken for stale after this time. The lock is empty, too, for the
// moment between its making and its native lock, and its time may count whole seconds: a
// second's time would take a lock just made for stale.
const int StaleLockMs = 2000;
// A turn lasts one settings object's read, or its read and one rewrite of a small file:
// milliseconds, up to about a second on a disk kept busy with flushes. A turn held for this long
// is held by a process that stopped or hung with it, or its lock can't be removed (a directory
// in its place), and the waiter gives it up. The time is counted from the lock's making, in
// whole seconds on some file systems.
const int LongestHoldMs = 5000;
const int TryIntervalMs = 10;

QDateTime lastModified(const QString &path)
{
    return QFileInfo(path).lastModified();
}

// Each question to QFileInfo may look at the file anew, and a lock released meanwhile reads as
// neither a directory nor old.
bool isHeldTooLong(const QString &lockPath)
{
    const QFileInfo lock(lockPath);
    const QDateTime made = lock.lastModified();
    return lock.isDir()
        || (made.isValid() && qAbs(made.msecsTo(QDateTime::currentDateTime())) > LongestHoldMs);
}

} // namespace

FlagFile::FlagFile(const QString &path)
    : path(path)
{
}

bool FlagFile::read(const std::function<bool(const QSettings &)> &read) const
{
    QLockFile turn(turnPath());
    // A read changes nothing: where the turn can't be had, it goes on without it.
    takeTurn(turn);
    if (!isFileOrAbsent())
        return false;
    const QSettings settings(path, QSettings::IniFormat);
    return read(settings);
}

void FlagFile::write(const std::function<void(QSettings &)> &change) const
{
    QLockFile turn(turnPath());
    if (!takeTurn(turn) || !isFileOrAbsent() || !clearLeftoverQtLock())
        return;
    const QDateTime before = lastModified(path);
    QSettings settings(path, QSettings::IniFormat);
    change(settings);
    settings.sync();
    // A line it can't parse (a hand edit) is reported as FormatError after the write.
    if (settings.status() != QSettings::AccessError)
        moveTimeOn(before);
}

QString FlagFile::turnPath() const
{
    return path + QStringLiteral(".write.lock");
}

// The waiter tries often: QLockFile's own wait sleeps ever longer between its tries, and would
// let the turn pass it by while other writers take it. It waits as long as the turn passes from
// holder to holder, and fails at once where the lock can never be made (a read-only file system,
// a directory the user can't write).
bool FlagFile::takeTurn(QLockFile &turn) const
{
    turn.setStaleLockTime(StaleLockMs);
    while (!turn.tryLock(0)) {
        if (turn.error() != QLockFile::LockFailedError || isHeldTooLong(turnPath()))
            return false;
        QThread::msleep(TryIntervalMs);
    }
    return true;
}

// A settings object opens whatever has the file's name, and would block for good on a FIFO.
bool FlagFile::isFileOrAbsent() const
{
    const QFileInfo file(path);
    return !file.exists() || file.isFile();
}

// A settings object takes Qt's own lock to write, and waits for it without limit: 30 s for an
// empty one, for ever for one it can't remove. Every writer here takes it only while it holds the
// turn, so a Qt lock that the holder of the turn finds was left by a writer killed in its write.
bool FlagFile::clearLeftoverQtLock() const
{
    const QString qtLock = path + QStringLiteral(".lock");
    QFile::remove(qtLock);
    return !QFileInfo(qtLock).exists();
}

// A process trusts what it last read of the file while the file's size and time, to the
// millisecond, are those it noted then. A rewrite within one tick of the file system's clock
// (a whole second on some) may keep both, so the time is moved on past the last content's: every
// content of the file has a time of its own.
void FlagFile::moveTimeOn(const QDateTime &before) const
{
    if (!before.isValid() || lastModified(path) > before)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const int stepMs : {1, 1000}) {
        file.setFileTime(before.addMSecs(stepMs), QFileDevice::FileModificationTime);
        if (lastModified(path) > before)
            return;
    }
}
