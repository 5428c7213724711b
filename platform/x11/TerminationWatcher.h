#ifndef TERMINATIONWATCHER_H
#define TERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP, the system's close requests here, into closing the
// application's windows, so the event loop ends normally and every window clears its flag.
// The handler only writes to a pipe; the closing happens in the event loop.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);

private slots:
    void closeWindows();

private:
    static void onSignal(int number);

    static int pipeEnds[2];
    QSocketNotifier *notifier = nullptr;
};

#endif
