// The real Kelvra.scr in its full-screen mode, on the test X server, driven by real input.

#include "SaverRun.h"

#include <QtTest>

class e2e_fullscreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyEndsTheSaver();
};

void e2e_fullscreen::init()
{
    Display::setScreens({QSize(1920, 1080)});
}

void e2e_fullscreen::keyEndsTheSaver()
{
    SaverRun run;
    run.start({QStringLiteral("/s")});
    QVERIFY(run.waitForWindow());
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("true"));

    Display::xdotool({QStringLiteral("key"), QStringLiteral("a")});

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("false"));
}

QTEST_GUILESS_MAIN(e2e_fullscreen)
#include "e2e_fullscreen.moc"
