#ifndef KELVRA1F_H
#define KELVRA1F_H

#include "QtKelvra.h"

// The full-screen saver window, one per screen. The first key, the first mouse button or
// the twelfth mouse move over any of them ends the program on every screen.
class Kelvra1F : public QtKelvra
{
    Q_OBJECT

public:
    explicit Kelvra1F(QWidget *parent = nullptr);
    ~Kelvra1F() override;

    // Opens a window on every screen and runs until one of them closes.
    static int launch();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Shared by all saver windows: the moves count over every screen together.
    static quint8 moveCount;

    friend class tst_Kelvra1F;
};

#endif
