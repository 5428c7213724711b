#include "QtKelvra.h"

#include "TrailWalker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QSettings>
#include <QThread>
#include <QTime>
#include <QtGlobal>

namespace {

// How long a write waits for a lock on the file before it gives up, and how often it tries.
const int LockWaitMs = 1000;
const int LockTryIntervalMs = 1;

// QLockFile's own wait sleeps ever longer between its tries, a tenth of a second at first, and
// so gives up on a lock that the writers take and release many times within the wait.
bool lockWithinWait(QLockFile &lock)
{
    const QDeadlineTimer deadline(LockWaitMs);
    while (!lock.tryLock(0)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(LockTryIntervalMs);
    }
    return true;
}

// Qt's settings wait for their own lock without limit. A lock that can't be had within the
// wait (a directory in its place, a stale lock that can't be removed) fails the write instead.
bool lockCanBeHad(const QString &lockPath)
{
    QLockFile lock(lockPath);
    return lockWithinWait(lock);
}

QDateTime lastModified(const QString &path)
{
    return QFileInfo(path).lastModified();
}

} // namespace

QtKelvra::QtKelvra(QWidget *parent)
    : QtWidget(parent)
    , iniPath(QCoreApplication::applicationDirPath() + QStringLiteral("/Kelvra.ini"))
{
    qsrand(uint(QTime::currentTime().msecsSinceStartOfDay()));
}

QtKelvra::~QtKelvra()
{
    qDeleteAll(walkers);
}

void QtKelvra::drawFrame()
{
    pImage->fill(Qt::black);
    for (TrailWalker *walker : qAsConst(walkers))
        walker->grow();
    emit drawEvent(pImage);
}

void QtKelvra::resizeEvent(QResizeEvent *event)
{
    QtWidget::resizeEvent(event);
    // An empty frame has no row or column to start a trail on.
    const bool empty = width() <= 0 || height() <= 0;
    setWalkerCount(empty ? 0 : width() * 15 / logicalDpiX());
    for (TrailWalker *walker : qAsConst(walkers)) {
        const int row = qrand();
        walker->reset(row % height());
    }
}

void QtKelvra::setWalkerCount(const int &count)
{
    qDeleteAll(walkers);
    walkers.resize(count);
    for (TrailWalker *&walker : walkers)
        walker = new TrailWalker(pImage);
}

bool QtKelvra::isSaverRunning() const
{
    return readFlag(QStringLiteral("1F"));
}

bool QtKelvra::isConfigOpen() const
{
    return readFlag(QStringLiteral("3F"));
}

void QtKelvra::setSaverRunning(const bool &running)
{
    writeFlag(QStringLiteral("1F"), running);
}

void QtKelvra::setPreviewOpen(const bool &open)
{
    writeFlag(QStringLiteral("2F"), open);
}

void QtKelvra::setConfigOpen(const bool &open)
{
    writeFlag(QStringLiteral("3F"), open);
}

// Each access opens the file anew, so every read sees what other processes wrote since.
bool QtKelvra::readFlag(const QString &key) const
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    return settings.value(key, QVariant()).toBool();
}

// A settings object reads the file when it is made, without Qt's lock, and notes the file's size
// and modification time only after reading. Before writing, under Qt's lock, it reads the file
// again only if the size or the time differ from those noted, so another process's write that
// lands in between goes unseen and is written over with the stale copy. Hence the writers take
// turns under a lock of their own, from before the settings object reads the file until it has
// written it (not Qt's lock, which the settings object takes itself).
// A lock that can't be had within the wait fails the write, and a failed write is ignored.
void QtKelvra::writeFlag(const QString &key, const bool &value)
{
    QLockFile turn(iniPath + QStringLiteral(".write.lock"));
    if (!lockWithinWait(turn) || !lockCanBeHad(iniPath + QStringLiteral(".lock")))
        return;
    writeFlagAndMoveTimeOn(key, value);
    // The waiting writers try the lock once an interval; one that wrote again at once would
    // take the lock back before they woke, and could keep it from them beyond their wait.
    turn.unlock();
    QThread::msleep(LockTryIntervalMs);
}

// The process keeps what its settings objects read for later ones, and trusts it while the
// file's size and modification time, to the millisecond, are those it noted. A write of the
// same size in the same millisecond (file systems that count time coarsely) would go unseen,
// so the file is written until its time has moved on from the last write's.
void QtKelvra::writeFlagAndMoveTimeOn(const QString &key, const bool &value)
{
    const QDateTime before = lastModified(iniPath);
    const QDeadlineTimer deadline(LockWaitMs);
    while (writeFlagOnce(key, value) && lastModified(iniPath) == before && !deadline.hasExpired())
        QThread::msleep(1);
}

// The settings object changes only this key in the file as it is now.
bool QtKelvra::writeFlagOnce(const QString &key, const bool &value)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.setValue(key, QVariant(value));
    settings.sync();
    return settings.status() == QSettings::NoError;
}
