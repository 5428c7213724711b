// The preview window's own logic on Qt's offscreen platform: its two timers and what it
// makes of native messages. Embedding and flag writes by other processes are end-to-end
// matters (e2e_preview).

#include "Kelvra2F.h"

#include <QtTest>

#include <xcb/xcb.h>

class tst_Kelvra2F : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void frameStepRunsBetweenPolls_data();
    void frameStepRunsBetweenPolls();
    void nativeEvent_data();
    void nativeEvent();

private:
    QString iniPath() const;
};

QString tst_Kelvra2F::iniPath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Kelvra.ini");
}

void tst_Kelvra2F::init()
{
    QFile::remove(iniPath());
}

void tst_Kelvra2F::frameStepRunsBetweenPolls_data()
{
    QTest::addColumn<QStringList>("openFlags");
    QTest::newRow("none") << QStringList();
    QTest::newRow("1F") << QStringList{QStringLiteral("1F")};
    QTest::newRow("3F") << QStringList{QStringLiteral("3F")};
    QTest::newRow("1F and 3F") << QStringList{QStringLiteral("1F"), QStringLiteral("3F")};
}

// Both timers end in a slot named slotTimer(): the 40 ms one must keep drawing frames and
// only the 1000 ms one may poll the flags.
void tst_Kelvra2F::frameStepRunsBetweenPolls()
{
    QFETCH(QStringList, openFlags);
    for (const QString &key : qAsConst(openFlags))
        QSettings(iniPath(), QSettings::IniFormat).setValue(key, true);

    const int noHost = 0;
    Kelvra2F preview(noHost);
    preview.resize(200, 100);
    int frames = 0;
    connect(&preview, &QtWidget::drawEvent, this, [&frames] { ++frames; });
    QTimer *poll = nullptr;
    const QList<QTimer *> timers = preview.findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        if (timer->interval() == 1000)
            poll = timer;
    }
    QVERIFY(poll);
    QSignalSpy polls(poll, &QTimer::timeout);
    preview.show();

    if (openFlags.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(polls.count(), 2, 5000);
        QVERIFY(preview.isVisible());
        // 50 ticks in two seconds; half of them is plenty to tell them from two polls.
        QVERIFY2(frames >= 25, qPrintable(QString::number(frames)));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isVisible(), 5000);
        QCOMPARE(polls.count(), 1);
        QVERIFY2(frames >= 12, qPrintable(QString::number(frames)));
    }
}

void tst_Kelvra2F::nativeEvent_data()
{
    QTest::addColumn<bool>("null");
    QTest::addColumn<quint32>("destroyed");   // the window a DestroyNotify names
    QTest::addColumn<bool>("handled");

    // The event is reported on window 7, the preview's own.
    QTest::newRow("null message") << true << 0u << false;
    QTest::newRow("own window destroyed") << false << 7u << true;
    QTest::newRow("a child destroyed") << false << 8u << false;
}

void tst_Kelvra2F::nativeEvent()
{
    QFETCH(bool, null);
    QFETCH(quint32, destroyed);
    QFETCH(bool, handled);
    const int noHost = 0;
    Kelvra2F preview(noHost);
    preview.resize(200, 100);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    xcb_destroy_notify_event_t event = {};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.event = 7;
    event.window = destroyed;
    long result = 0;
    QCOMPARE(preview.nativeEvent("xcb_generic_event_t", null ? nullptr : &event, &result),
             handled);
    QCOMPARE(preview.isVisible(), !handled);
}

QTEST_MAIN(tst_Kelvra2F)
#include "tst_Kelvra2F.moc"
