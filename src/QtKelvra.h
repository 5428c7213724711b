#ifndef QTKELVRA_H
#define QTKELVRA_H

#include "QtWidget.h"

#include <QString>
#include <QVector>

class TrailWalker;

// The trail animation: 15 trails per logical inch of width on a black frame, all of them
// replaced at every resize. It also reads and writes the open-window flags that let the
// saver's processes see each other through Kelvra.ini beside the executable.
class QtKelvra : public QtWidget
{
    Q_OBJECT

public:
    explicit QtKelvra(QWidget *parent = nullptr);
    ~QtKelvra() override;

    void setConfigOpen(const bool &open);

protected:
    bool isSaverRunning() const;
    bool isConfigOpen() const;
    void setSaverRunning(const bool &running);
    void setPreviewOpen(const bool &open);

    void resizeEvent(QResizeEvent *event) override;
    void drawFrame() override;

private:
    void setWalkerCount(const int &count);
    bool readFlag(const QString &key) const;
    void writeFlag(const QString &key, const bool &value);

    QString iniPath;
    QVector<TrailWalker *> walkers;

    friend class tst_QtKelvra;
};

#endif
