#ifndef KELVRA3F_H
#define KELVRA3F_H

#include <QDialog>

class QtKelvra;

// The configuration dialog: the saver has nothing to configure, so it shows the animation
// with the credits over it and an OK button.
class Kelvra3F : public QDialog
{
    Q_OBJECT

public:
    explicit Kelvra3F(QWidget *parent = nullptr);
    ~Kelvra3F() override;

    // Shows the dialog and runs until it closes.
    static int launch();

private:
    QtKelvra *pAnimation = nullptr;
};

#endif
