// Desktop notifications against a stand-in notification service on a
// private session bus (a dbus-daemon started here): the calls and their
// texts, one notification per check run, none while the window is active or
// when 設定 has turned them off, a click that opens the topic or the
// section, titles escaped where the service reads markup, and no error where
// no service answers.
#include "desktop/freedesktopnotifier.h"
#include "desktop/newsannouncer.h"
#include "standinnotifications.h"
#include "storage/desktopsettings.h"
#include "storage/preferences.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps topics into a check report whose other fields keep their defaults.
HistoryCheckReport grown(QList<HistoryCheckReport::Grown> topics)
{
    HistoryCheckReport report;
    report.grown = std::move(topics);
    return report;
}

// Builds a clip reply banner. The title is fixed; only the text, topic id and comment number vary
// per call.
ClipReplyBanner reply(const QString &text, qint64 topicId, int no)
{
    ClipReplyBanner banner;
    banner.text = text;
    banner.open.topicId = topicId;
    banner.open.title = QStringLiteral("クリップのトピック");
    banner.open.commentNo = no;
    return banner;
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // A private dbus-daemon lives for the whole test case. Its address is read from its first
    // output line.
    QProcess _daemon;
    QString _address;
    // Numbers the preferences file and the connection names, so no test reuses another's settings
    // or bus connections.
    int _round = 0;

    // Per test: a service and a client connection of their own on the bus.
    std::unique_ptr<StandInNotifications> _service;
    std::unique_ptr<FreedesktopNotifier> _notifier;
    std::unique_ptr<DesktopSettings> _settings;
    std::unique_ptr<NewsAnnouncer> _announcer;
    // Answers the announcer's windowActive question; tests set it to suppress notifications.
    bool _active = false;
    // Records each opener call as text, in call order, so a click's effects can be compared as a
    // list.
    QStringList _opened;

    // Qt returns the existing connection when a name is reused, so each caller passes a name that
    // includes the round.
    QDBusConnection connection(const QString &name) { return QDBusConnection::connectToBus(_address, name); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // The test case is skipped, not failed, on machines without the daemon.
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (./dev installs it)");
        // --nofork keeps the daemon a child that terminate() can stop. --print-address writes the
        // bus address to stdout.
        _daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(_daemon.waitForStarted());
        // The address line can take a moment to appear, so this waits up to ten seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(_daemon.canReadLine(), 10000);
        _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        QVERIFY(!_address.isEmpty());
    }

    void cleanupTestCase()
    {
        _daemon.terminate();
        _daemon.waitForFinished();
    }

    void init()
    {
        ++_round;
        // A fresh preferences file per round keeps settings such as the notifications switch from
        // leaking between tests.
        Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("prefs%1.ini").arg(_round))));
        _settings = std::make_unique<DesktopSettings>();
        _service = std::make_unique<StandInNotifications>();
        // The service and the notifier use separate connections, so every notify call really
        // crosses the bus.
        QVERIFY(_service->registerOn(connection(QStringLiteral("service%1").arg(_round))));
        _notifier = std::make_unique<FreedesktopNotifier>(connection(QStringLiteral("client%1").arg(_round)));
        _active = false;
        _opened.clear();
        NewsAnnouncer::Openers openers;
        openers.windowActive = [this] { return _active; };
        openers.bringToFront = [this] { _opened << QStringLiteral("front"); };
        // The topic opener records id, title and comment count. The rows compare those values
        // after a click.
        openers.openTopic = [this](const checknews::OpenTopic &t) {
            _opened << QStringLiteral("topic %1 %2 %3").arg(t.topicId).arg(t.title).arg(t.commentCount);
        };
        openers.openClip = [this](const ClipOpenRequest &r) {
            _opened << QStringLiteral("clip %1 at %2").arg(r.topicId).arg(r.commentNo);
        };
        openers.openSection = [this](const QString &id) { _opened << QStringLiteral("section ") + id; };
        // Built last, after the notifier and settings it is given. cleanup() resets it first.
        _announcer = std::make_unique<NewsAnnouncer>(*_notifier, *_settings, openers);
    }

    void cleanup()
    {
        // Order matters: the announcer goes before the notifier it uses, and the service name and
        // object are unregistered before the connections are dropped.
        _announcer.reset();
        _notifier.reset();
        // noServiceOrNoBusIsNoError resets _service itself, so cleanup only unregisters when a
        // service is still held.
        if (_service) {
            QDBusConnection bus = QDBusConnection(QStringLiteral("service%1").arg(_round));
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
        _service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service%1").arg(_round));
        QDBusConnection::disconnectFromBus(QStringLiteral("client%1").arg(_round));
    }

    void oneNotificationPerRunWithItsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("opens");
        // One grown topic: the body quotes the title with old and new counts, and a click opens
        // that topic at its new count.
        QTest::newRow("one topic") << QStringLiteral("history") << 1
                                   << QStringLiteral("「猫の爪切りで得したこと」に新着 (10 → 15)")
                                   << QStringLiteral("topic 101 猫の爪切りで得したこと 15");
        // Several topics make one notification that names the count and the first title. A click
        // opens the favorites section.
        QTest::newRow("three topics") << QStringLiteral("history") << 3
                                      << QStringLiteral("3件のトピックに新着（猫の爪切りで得したこと ほか）")
                                      << QStringLiteral("section tab_favorites");
        // One reply: the body quotes the reply text, and a click opens the clip at comment 9.
        QTest::newRow("one reply") << QStringLiteral("clips") << 1
                                   << QStringLiteral("クリップに1件の返信（「わかる、うちもそう」）")
                                   << QStringLiteral("clip 201 at 9");
        // Two replies: only the count is shown, and a click opens the clips section.
        QTest::newRow("two replies") << QStringLiteral("clips") << 2 << QStringLiteral("クリップに2件の返信")
                                     << QStringLiteral("section tab_clips");
    }
    void oneNotificationPerRunWithItsText()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(QString, body);
        QFETCH(QString, opens);
        if (kind == QStringLiteral("history")) {
            QList<HistoryCheckReport::Grown> topics;
            // The first topic carries the title expected in the bodies; the others only add to the
            // count. Each one grows from 10 to 15.
            for (int i = 0; i < count; ++i)
                topics.append({101 + i, i == 0 ? QStringLiteral("猫の爪切りで得したこと") : QStringLiteral("トピック%1").arg(i),
                               10, 15, QStringLiteral("2026/12/15 09:00")});
            _announcer->historyChecked(grown(topics));
        } else {
            ClipCheckReport report;
            for (int i = 0; i < count; ++i)
                report.replies.append(reply(QStringLiteral("「わかる、うちもそう」"), 201 + i, 9));
            _announcer->clipsChecked(report);
        }
        // However many items the report has, the service gets exactly one call.
        QTRY_COMPARE(_service->calls.size(), 1);
        const StandInNotifications::Call call = _service->calls.constFirst();
        QCOMPARE(call.summary, QStringLiteral("ルミエ"));
        QCOMPARE(call.body, body);
        // Without the default action the service could not report a click back.
        QVERIFY(call.actions.contains(QStringLiteral("default")));

        QSignalSpy shown(_notifier.get(), &FreedesktopNotifier::shown);
        // The click is sent only after the notifier counts the notification as pending. That
        // happens once the service's reply has arrived.
        QTRY_COMPARE(_notifier->pending(), 1);
        _service->click(call.id);
        // A click first brings the window to the front, then opens the row's destination.
        QTRY_COMPARE(_opened, (QStringList{QStringLiteral("front"), opens}));
        QCOMPARE(_notifier->pending(), 0);
        // A second click (or another program's notification) opens nothing more.
        _service->click(call.id);
        _service->click(call.id + 100);
        QTest::qWait(50);
        QCOMPARE(_opened.size(), 2);
    }

    void nothingWhenNothingCameTheWindowIsActiveOrNotificationsAreOff()
    {
        // Empty reports for both kinds produce no call.
        _announcer->historyChecked(HistoryCheckReport{});
        _announcer->clipsChecked(ClipCheckReport{});
        const HistoryCheckReport news = grown({{7, QStringLiteral("t"), 1, 2, QString()}});
        // An active window suppresses the notification.
        _active = true;
        _announcer->historyChecked(news);
        _active = false;
        _settings->setNotificationsEnabled(false);
        _announcer->historyChecked(news);
        // Absence of a call cannot be polled for, so the test waits a fixed time before counting.
        QTest::qWait(200);
        QCOMPARE(_service->calls.size(), 0);

        // After switching back on, the same report notifies; the two suppressed runs did not stop
        // it.
        _settings->setNotificationsEnabled(true);
        _announcer->historyChecked(news);
        QTRY_COMPARE(_service->calls.size(), 1);
    }

    void titlesAreEscapedWhereTheServiceReadsMarkup_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain service") << false << QStringLiteral("「<b>A&B</b>」に新着 (1 → 2)");
        QTest::newRow("markup service") << true << QStringLiteral("「&lt;b&gt;A&amp;B&lt;/b&gt;」に新着 (1 → 2)");
    }
    void titlesAreEscapedWhereTheServiceReadsMarkup()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        // Advertising body-markup makes the notifier escape the title. Without it the title is
        // sent verbatim.
        if (markup)
            _service->capabilities << QStringLiteral("body-markup");
        _announcer->historyChecked(grown({{7, QStringLiteral("<b>A&B</b>"), 1, 2, QString()}}));
        QTRY_COMPARE(_service->calls.size(), 1);
        QCOMPARE(_service->calls.constFirst().body, body);
    }

    void noServiceOrNoBusIsNoError()
    {
        // The bus without a notification service.
        cleanup();
        _notifier = std::make_unique<FreedesktopNotifier>(connection(QStringLiteral("lonely")));
        QSignalSpy failed(_notifier.get(), &FreedesktopNotifier::failed);
        _notifier->notify(QStringLiteral("ルミエ"), QStringLiteral("本文"), [] {});
        // The failure arrives asynchronously, once the call to the missing service returns an
        // error, so it is polled for.
        QTRY_COMPARE(failed.size(), 1);
        // A failed notification never becomes pending.
        QCOMPARE(_notifier->pending(), 0);
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

        // No bus at all.
        FreedesktopNotifier offline(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        QSignalSpy offlineFailed(&offline, &FreedesktopNotifier::failed);
        offline.notify(QStringLiteral("ルミエ"), QStringLiteral("本文"), [] {});
        // Compared without waiting: on a connection that is not connected, failed is emitted
        // before notify returns.
        QCOMPARE(offlineFailed.size(), 1);
        // Cleared so that the cleanup run after this test skips unregistering from a bus that is
        // already gone.
        _service.reset(); // cleanup() runs again after this test
    }
};

QTEST_MAIN(TestNotifications)
#include "test_notifications.moc"
