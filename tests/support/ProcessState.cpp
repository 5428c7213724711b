/*
 * Polls the process's /proc stat line every 5 ms until its state field reads T, or the time-out
 * passes.
 */
#include "ProcessState.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

bool ProcessState::waitUntilStopped(qint64 pid, int timeoutMs)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // "pid (name) state ...": T when stopped by a signal.
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            stat.close();
            // The last ')' skips any ')' inside the name.
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "T")
                return true;
        }
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return false;
}
