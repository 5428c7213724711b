/*
 * Runs the preview: launch checks that argument 2 names a window that can host it, then makes the
 * preview a child of that window, sized to its client area, and runs the event loop. The preview
 * keeps the 2F flag set while it lives, and closes on a host message or when a flag poll finds the
 * saver or the dialog open.
 */
#include "Kelvra2F.h"

#include "Platform.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

Kelvra2F::Kelvra2F(const int &host, QWidget *parent)
    : QtKelvra(parent)
{
    setPreviewOpen(true);
    const auto hostHandle = Platform::WindowHandle(unsigned(host));
    Platform::setParent(Platform::WindowHandle(winId()), hostHandle);
    int width = 0;
    int height = 0;
    Platform::clientSize(hostHandle, width, height);
    move(0, 0);
    resize(width, height);

    auto *poll = new QTimer(this);
    poll->start(1000);
    // Connected after the base's constructor, the string slot name resolves to this class's
    // slotTimer, while the base's frame timer keeps its own.
    connect(poll, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
}

Kelvra2F::~Kelvra2F()
{
    setPreviewOpen(false);
}

int Kelvra2F::launch(const QStringList &arguments)
{
    // A missing or non-numeric argument 2 gives 0 here.
    const int host = arguments.value(2).toInt(nullptr, 10);
    const auto hostHandle = Platform::WindowHandle(unsigned(host));
    if (!Platform::canHost(hostHandle)) {
        std::fprintf(stderr, "Kelvra: \"/p\" needs the decimal id of an existing window.\n");
        return 2;
    }
    Kelvra2F preview(host);
    // The host can go at any moment, also before the preview joined it; a preview outside
    // its host ends as one whose host went, without ever showing.
    if (!Platform::isChildOf(Platform::WindowHandle(preview.winId()), hostHandle))
        return 0;
    preview.show();
    return QApplication::exec();
}

bool Kelvra2F::nativeEvent(const QByteArray &, void *message, long *)
{
    if (Platform::classify(message) == Platform::Message::Other)
        return false;
    close();
    return true;
}

void Kelvra2F::slotTimer()
{
    if (isSaverRunning() || isConfigOpen())
        close();
}
