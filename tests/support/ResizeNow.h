#ifndef RESIZENOW_H
#define RESIZENOW_H

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

// Resizes the widget and sends it the resize event that Qt would send once it is shown, so a
// hidden widget takes its new size at once.
inline void resizeNow(QWidget &widget, const QSize &size)
{
    const QSize old = widget.size();
    widget.resize(size);
    QResizeEvent event(widget.size(), old);
    QCoreApplication::sendEvent(&widget, &event);
}

#endif
