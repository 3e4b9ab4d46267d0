// The start-up guards: one lumie per profile (lock file and local socket,
// stale locks taken over) and closing the window while start-up still waits.
#include "board/http.h"
#include "demoboard.h"
#include "singleinstance.h"
#include "startupwait.h"

#include <QCoroTimer>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A later start, as another process runs it: its blocking waits must not
// stall the running instance's event loop, which is this thread's.
std::future<SingleInstance::Claim> startAnother(const QString &directory)
{
    return std::async(std::launch::async, [directory] {
        SingleInstance other(directory);
        return other.claim();
    });
}

bool ready(const std::future<SingleInstance::Claim> &f) { return f.wait_for(0s) == std::future_status::ready; }

// A process id that ran and is gone.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished(10000);
    return p.processId() ? p.processId() : 999999;
}

} // namespace

class TestAppStart : public QObject {
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirstAndEnds();
    void aLaterStartWaitsForTheAnswer();
    void profilesAreIndependent();
    void takesOverALockOfADeadProcess();
    void aHeldProfileTurnsAwayAQLockFile();
    void closingTheWindowEndsTheWait_data();
    void closingTheWindowEndsTheWait();
    void theProgramRunsOncePerProfile();

private:
    QTemporaryDir _dir;
};

void TestAppStart::secondStartRaisesTheFirstAndEnds()
{
    const QString profile = _dir.filePath(QStringLiteral("profile"));
    SingleInstance first(profile);
    QCOMPARE(first.claim(), SingleInstance::Claim::primary);
    QVERIFY(QFile::exists(first.lockPath()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    auto second = startAnother(profile);
    QTRY_VERIFY_WITH_TIMEOUT(ready(second), 10000);
    QCOMPARE(second.get(), SingleInstance::Claim::raised);
    QCOMPARE(raised.size(), 1);

    // Still held: a third start is turned away the same way.
    auto third = startAnother(profile);
    QTRY_VERIFY_WITH_TIMEOUT(ready(third), 10000);
    QCOMPARE(third.get(), SingleInstance::Claim::raised);
    QCOMPARE(raised.size(), 2);
}

void TestAppStart::aLaterStartWaitsForTheAnswer()
{
    // The first start holds the profile but answers only once its window has painted.
    const QString profile = _dir.filePath(QStringLiteral("answers-later"));
    SingleInstance first(profile);
    QCOMPARE(first.claim(SingleInstance::Listen::later), SingleInstance::Claim::primary);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    auto second = startAnother(profile);
    // Still waiting: it neither took the profile nor gave up.
    QTest::qWait(200);
    QVERIFY(!ready(second));
    first.listen();
    QTRY_VERIFY_WITH_TIMEOUT(ready(second), 10000);
    QCOMPARE(second.get(), SingleInstance::Claim::raised);
    QCOMPARE(raised.size(), 1);
}

void TestAppStart::profilesAreIndependent()
{
    SingleInstance a(_dir.filePath(QStringLiteral("a")));
    SingleInstance b(_dir.filePath(QStringLiteral("b")));
    QVERIFY(a.serverName() != b.serverName());
    QCOMPARE(a.claim(), SingleInstance::Claim::primary);
    QCOMPARE(b.claim(), SingleInstance::Claim::primary);
}

void TestAppStart::takesOverALockOfADeadProcess()
{
    const QString profile = _dir.filePath(QStringLiteral("killed"));
    QDir().mkpath(profile);
    {
        // What a killed run leaves: its lock file naming a process that is gone.
        SingleInstance probe(profile);
        QSaveFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid()) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n"
                   + QSysInfo::machineHostName().toUtf8() + "\n" + QByteArray(300, 'x') + "\n");
        QVERIFY(lock.commit());
    }
    SingleInstance next(profile);
    QCOMPARE(next.claim(), SingleInstance::Claim::primary);

    // It names the new holder only: nothing of the longer old lines is left.
    QFile held(next.lockPath());
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(held.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + "\n"
                                 + QCoreApplication::applicationName().toUtf8() + "\n"
                                 + QSysInfo::machineHostName().toUtf8() + "\n");

    // A lock held a long time is not stale by age.
    QVERIFY(held.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    auto later = startAnother(profile);
    QTRY_VERIFY_WITH_TIMEOUT(ready(later), 10000);
    QCOMPARE(later.get(), SingleInstance::Claim::raised);
}

void TestAppStart::aHeldProfileTurnsAwayAQLockFile()
{
    // What an older lumie does: it must read the profile as held, not as
    // left over, and not take it.
    const QString profile = _dir.filePath(QStringLiteral("older"));
    SingleInstance first(profile);
    QCOMPARE(first.claim(), SingleInstance::Claim::primary);
    QLockFile older(first.lockPath());
    older.setStaleLockTime(0);
    QVERIFY(!older.tryLock(0));
    QCOMPARE(older.error(), QLockFile::LockFailedError);
}

void TestAppStart::closingTheWindowEndsTheWait_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("finished");
    QTest::newRow("closed while waiting") << true << false;
    QTest::newRow("left open") << false << true;
}

void TestAppStart::closingTheWindowEndsTheWait()
{
    QFETCH(bool, close);
    QFETCH(bool, finished);
    QWidget window;
    window.show();
    // Start-up offline: the Drive file never comes, as from a server that
    // takes the connection and never answers. The abandoned request is
    // ended when the program's network manager goes, like any other.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/drive").arg(silent.serverPort());
    auto offline = [](QString url) -> QCoro::Task<void> {
        http::Request request;
        request.url = url;
        co_await http::send(request);
    };
    auto quick = []() -> QCoro::Task<void> { co_await QCoro::sleepFor(100ms); };
    if (close)
        QTimer::singleShot(50, &window, &QWidget::close);
    // Work given for the wait runs in it, either way it ends.
    bool ranMeanwhile = false;
    const bool done =
        startupwait::runUnlessClosed(&window, close ? offline(address) : quick(), [&ranMeanwhile] { ranMeanwhile = true; });
    QCOMPARE(done, finished);
    QVERIFY(ranMeanwhile);
}

// The program itself, twice on one profile: the second start brings the
// first to the front and ends at once, with success, while the first runs on.
void TestAppStart::theProgramRunsOncePerProfile()
{
    DemoBoard board;
    QVERIFY(board.listen(0) != 0);
    const QString home = _dir.filePath(QStringLiteral("binary"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *dir : {"config", "data", "cache", "tmp"})
        QVERIFY(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(dir)));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The first start's raise is the sync point: it logs it.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\nlumie.app.debug=true"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/config/lumie")));
    QVERIFY(board.writeBoardIni(home + QStringLiteral("/config/lumie/board.ini")));
    const SingleInstance probe(home + QStringLiteral("/data/lumie"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(LUMIE_BINARY), {});
    QVERIFY(first.waitForStarted(10000));
    const auto stopFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });
    QByteArray firstLog;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probe.lockPath()) || first.state() != QProcess::Running, 30000);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(LUMIE_BINARY), {});
    QVERIFY(second.waitForStarted(10000));
    // Waited for with the event loop running: the board answers the first meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((firstLog += first.readAll()).contains("同じプロファイルで再び起動されました"), 10000);
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_MAIN(TestAppStart)
#include "test_appstart.moc"
