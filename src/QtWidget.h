#ifndef QTWIDGET_H
#define QTWIDGET_H

#include <QWidget>

class QImage;
class QTimer;

// Base of every animated widget: a frame image as large as the widget, recomputed by the
// subclass on every tick of a 40 ms timer and copied onto the widget when it paints.
class QtWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget *parent = nullptr);
    ~QtWidget() override;

signals:
    void drawEvent(QImage *_pImage);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Computes the next frame into pImage.
    virtual void drawFrame() = 0;

    // The same object for the widget's whole life: a resize replaces only its pixels, so
    // whoever holds this pointer keeps reaching the current frame.
    QImage *pImage;
    QTimer *pTimer;

private slots:
    void slotTimer();
};

#endif
