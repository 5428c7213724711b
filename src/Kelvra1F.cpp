/*
 * Runs the full-screen saver: launch makes a window on each screen, places and shows it, then runs
 * the event loop until any window closes. Each window keeps the 1F flag in Kelvra.ini set while it
 * lives, so a preview's poll sees the saver running.
 */
#include "Kelvra1F.h"

#include "Platform.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>

#include <memory>
#include <vector>

quint8 Kelvra1F::moveCount = 0;

Kelvra1F::Kelvra1F(QWidget *parent)
    : QtKelvra(parent)
{
    setCursor(QCursor(Qt::BlankCursor));
    setSaverRunning(true);
    Platform::setSaverRunning(true);
}

Kelvra1F::~Kelvra1F()
{
    Platform::setSaverRunning(false);
    setSaverRunning(false);
}

int Kelvra1F::launch()
{
    const int screens = QApplication::desktop()->screenCount();
    std::vector<std::unique_ptr<Kelvra1F>> windows;
    for (int i = 0; i < screens; ++i)
        windows.push_back(std::make_unique<Kelvra1F>());
    for (int i = 0; i < screens; ++i) {
        windows[i]->setGeometry(QApplication::desktop()->screenGeometry(i));
        Platform::coverDesktop(windows[i]->winId());
        windows[i]->showFullScreen();
    }
    const int result = QApplication::exec();
    // Each destructor writes the 1F flag false, so the flag is cleared before launch returns the
    // loop's result.
    while (!windows.empty())
        windows.pop_back(); // the last screen's window goes first
    return result;
}

void Kelvra1F::mousePressEvent(QMouseEvent *)
{
    close();
}

void Kelvra1F::mouseMoveEvent(QMouseEvent *)
{
    // A few moves are forgiven: a desk being bumped should not end the saver.
    const quint8 old = moveCount++;
    // old is the count before this move: moves one to eleven see 0 to 10, and only the twelfth
    // sees 11 and closes.
    if (old > 10)
        close();
}

void Kelvra1F::keyPressEvent(QKeyEvent *)
{
    close();
}

void Kelvra1F::closeEvent(QCloseEvent *)
{
    QCoreApplication::quit();
}
