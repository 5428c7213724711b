#ifndef KELVRA2F_H
#define KELVRA2F_H

#include "QtKelvra.h"

// The preview inside the host's pane. It closes when the pane goes, when the system asks
// it to, or as soon as a full-screen saver or a configuration dialog opens elsewhere.
class Kelvra2F : public QtKelvra
{
    Q_OBJECT

public:
    explicit Kelvra2F(const int &host, QWidget *parent = nullptr);
    ~Kelvra2F() override;

    // Opens the preview in the window whose decimal handle is argument 2 and runs until it
    // closes; without such a window it says so and returns a failure status.
    static int launch(const QStringList &arguments);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private slots:
    // Once a second, the flag poll. Not virtual: the frame timer stays bound to the base's
    // slot of the same name.
    void slotTimer();

    friend class tst_Kelvra2F;
};

#endif
