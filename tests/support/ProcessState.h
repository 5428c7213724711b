#ifndef PROCESSSTATE_H
#define PROCESSSTATE_H

#include <QtGlobal>

namespace ProcessState {
// Waits until the process is stopped by a signal (SIGSTOP); false on time-out.
bool waitUntilStopped(qint64 pid, int timeoutMs = 10000);
}

#endif
