// Which window the real Kelvra.scr opens for its first argument, on the test X server.

#include "SaverRun.h"

#include <QtTest>

// Runs the real executable with various first arguments and tells which window opened from the
// flags it writes: "1F" set true for the saver rows, "3F" set true for the dialog rows, the other
// absent. Saver rows end with a key press and must leave "1F" false. Dialog rows end with a
// termination request and must leave "3F" false and "1F" never written. Before each row, init
// leaves a single 1920 by 1080 screen.
class e2e_modes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saverArguments_data();
    void saverArguments();
    void otherArgumentsOpenTheDialog_data();
    void otherArgumentsOpenTheDialog();
};

void e2e_modes::init()
{
    Display::setScreens({QSize(1920, 1080)});
}

void e2e_modes::saverArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("/s") << QStringList{"/s"};
    // These rows still expect the saver: letter case, an option before the mode and words after it
    // do not change the mode.
    QTest::newRow("upper case") << QStringList{"/S"};
    QTest::newRow("toolkit option first") << QStringList{"-reverse", "/s"};
    QTest::newRow("arguments after the mode") << QStringList{"/s", "extra", "args"};
}

void e2e_modes::saverArguments()
{
    QFETCH(QStringList, arguments);
    SaverRun run;
    run.start(arguments);
    QVERIFY(run.waitForWindow());
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("true"));
    // An empty string means the key is absent from the flag file.
    QCOMPARE(run.flag(QStringLiteral("3F")), QString());

    Display::xdotool({QStringLiteral("key"), QStringLiteral("a")});

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("false"));
}

void e2e_modes::otherArgumentsOpenTheDialog_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("none") << QStringList{};
    QTest::newRow("toolkit option alone") << QStringList{"-reverse"};
    // Each of these is near "/s" but not it, so none may start the saver.
    QTest::newRow("mode with a number") << QStringList{"/s:5"};
    QTest::newRow("no slash") << QStringList{"s"};
    QTest::newRow("trailing space") << QStringList{"/s "};
    QTest::newRow("handle joined to /p") << QStringList{"/p:123"};
    QTest::newRow("configuration request") << QStringList{"/c"};
}

// Not the saver: the configuration dialog opens, and a close request ends it normally.
void e2e_modes::otherArgumentsOpenTheDialog()
{
    QFETCH(QStringList, arguments);
    SaverRun run;
    run.start(arguments);
    QVERIFY(run.waitForWindow());
    QVERIFY(run.waitForFlag(QStringLiteral("3F"), QStringLiteral("true")));
    QCOMPARE(run.flag(QStringLiteral("1F")), QString());

    // On Unix this sends SIGTERM, and the checks below expect it to end the dialog like a close
    // request, with status 0.
    run.process().terminate();

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("3F")), QStringLiteral("false"));
    QCOMPARE(run.flag(QStringLiteral("1F")), QString());
}

QTEST_GUILESS_MAIN(e2e_modes)
#include "e2e_modes.moc"
