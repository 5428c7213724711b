/*
 * Carries termination signals from their handler into the event loop. The constructor opens a
 * socket pair, watches its read end and installs one handler for three signals. The handler writes
 * a byte; once the loop sees the read end readable, it drains the pipe and closes each visible
 * top-level window.
 */
#include "TerminationWatcher.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

int TerminationWatcher::pipeEnds[2] = {-1, -1};

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return; // without the pipe the default handlers stay: the process just ends
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationWatcher::closeWindows);

    struct sigaction action = {};
    action.sa_handler = &TerminationWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    // Restarts system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

void TerminationWatcher::onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

void TerminationWatcher::closeWindows()
{
    char bytes[64];
    // The read end is non-blocking, so this stops once the pipe is empty; several signals then
    // close the windows once.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible())
            window->close();
    }
}
