// Board configuration, the API base from the Drive file and the guarded
// start-up block, against the in-process demo board on loopback.
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "board/startup.h"
#include "core/errors.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QCoroTask>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include "waitfor.h"

using namespace std::chrono_literals;

namespace {

// Debug lines of the lumie.* categories, captured whatever the logging rules say.
QStringList &captured()
{
    static QStringList lines;
    return lines;
}
// Kept so that messages this file does not capture still reach whatever handler was installed
// before.
QtMessageHandler previousHandler = nullptr;
// Kept so that the logging rules in force before this file's filter still decide for every
// category it does not force on.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only debug messages whose category name begins with the six characters "lumie." are stored
    // and swallowed; warnings and errors of those same categories, and everything else, go on to
    // the earlier handler.
    if (context.category && qstrncmp(context.category, "lumie.", 6) == 0 && type == QtDebugMsg) {
        captured().append(message);
        return;
    }
    previousHandler(type, context, message);
}

void enableLumieDebug(QLoggingCategory *category)
{
    // The earlier filter runs first and the forcing comes after it, so a rule that disables
    // lumie.* debug output is overridden rather than overriding.
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "lumie.", 6) == 0)
        category->setEnabled(QtDebugMsg, true);
}

// Needs the whole message to match; loggedStartingWith is used where the tail carries error text
// that varies.
bool logged(const QString &line) { return captured().contains(line); }
bool loggedStartingWith(const QString &prefix)
{
    for (const QString &l : captured())
        if (l.startsWith(prefix))
            return true;
    return false;
}

// Tasks run to their end here; a failure is raised again (see waitfor.h).
template <typename T>
T wait(QCoro::Task<T> task)
{
    // Blocks the test until the coroutine finishes and hands back its value.
    return testing_support::waitFor(std::move(task));
}

using testing_support::failureOf;

// A loopback port with nobody listening.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port; closing the server before returning leaves a port
    // on which connections are refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cleanup();

    void readsBoardIniWithCompiledDefaults();
    void apiBaseMustBeAssignedBeforeReading();

    void sendsTheDriveRequest();
    void takesTheFirstLineOfTheDriveFile_data();
    void takesTheFirstLineOfTheDriveFile();
    void fallsBackWhenTheDriveFileFails_data();
    void fallsBackWhenTheDriveFileFails();
    void abandonsASlowDriveFile();

    void startsWithEverythingAvailable();
    void unopenableDatabaseGivesFallbackAndDefaults();
    void driveDownStillRunsTheRestOfTheBlock();

private:
    void configureBoard(const QString &driveUrl);
    QString freshDatabasePath();

    // Holds the redirected configuration, data and cache directories and the numbered per-test
    // preference and database files.
    QTemporaryDir _dir;
    DemoBoard _board{11};
    // Raised in init before any file name is built, so each test gets its own prefs and db file;
    // freshDatabasePath reuses the current value and so must run after the increment.
    int _count = 0;
    // Tests compare the API base with this value to tell that the fallback was taken.
    const QString _fallback = QStringLiteral("http://127.0.0.1:9/fallback");
};

void TestStartup::initTestCase()
{
    // redirectUserDirs must run before anything resolves a per-user path, because
    // readsBoardIniWithCompiledDefaults checks that the board.ini path lies inside _dir.
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // listen(0) picks a free port and yields 0 on failure, so a nonzero result means the board is
    // up.
    QVERIFY(_board.listen(0) != 0);
    _board.setGrowthInterval(0);
    // Both the handler and the filter are installed once for the whole run; init only empties the
    // captured list.
    previousHandler = qInstallMessageHandler(captureHandler);
    previousFilter = QLoggingCategory::installFilter(enableLumieDebug);
}

void TestStartup::cleanupTestCase()
{
    // The database must close while the application object still exists.
    AppDatabase::setShared(nullptr);
}

void TestStartup::init()
{
    // Each test starts with no captured lines, no injected faults, an empty request log and no API
    // base assigned, which apiBaseMustBeAssignedBeforeReading relies on.
    captured().clear();
    _board.clearFaults();
    _board.clearRequests();
    AppConfig::resetApiBase();
    // Tests that point the board elsewhere, such as at a closed port, are undone here before the
    // next test.
    configureBoard(_board.driveUrl());
    CacheService::reset();
    const QString prefsPath = _dir.filePath(QStringLiteral("prefs%1.ini").arg(++_count));
    Preferences::setShared(std::make_unique<Preferences>(prefsPath));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    AppDatabase::setShared(std::make_shared<AppDatabase>(freshDatabasePath()));
}

// abandonsASlowDriveFile shortens the shared Drive timeout, so the defaults are put back after
// every test.
void TestStartup::cleanup() { http::timeouts() = http::Timeouts(); }

void TestStartup::configureBoard(const QString &driveUrl)
{
    // Starting from the defaults keeps every field not set here at its compiled value, while the
    // fallback is made recognisable.
    BoardConfig config = BoardConfig::defaults();
    config.driveUrl = driveUrl;
    config.driveFileId = _board.driveFileId();
    config.webOrigin = _board.webOrigin();
    config.fallbackApiBase = _fallback;
    BoardConfig::setShared(config);
}

QString TestStartup::freshDatabasePath() { return _dir.filePath(QStringLiteral("db%1.sqlite").arg(_count)); }

void TestStartup::readsBoardIniWithCompiledDefaults()
{
    const QString path = BoardConfig::filePath();
    QVERIFY(path.startsWith(_dir.path()));
    QVERIFY(path.endsWith(QStringLiteral("/lumie/board.ini")));
    // With no file on disk, load must give the compiled defaults.
    QFile::remove(path);
    const BoardConfig defaults = BoardConfig::defaults();
    QCOMPARE(BoardConfig::load().webOrigin, defaults.webOrigin);
    QCOMPARE(defaults.driveUrl, QStringLiteral("https://drive.google.com/uc"));

    // Only the keys present replace defaults; a comma does not split a URL.
    QDir().mkpath(QFileInfo(path).path());
    {
        // The inner scope destroys the QSettings object, which writes the file before load reads
        // it; the key outside the board group must be ignored.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("board/web_origin"), QStringLiteral("https://web.example.test"));
        ini.setValue(QStringLiteral("board/drive_file_id"), QStringLiteral("abc,def"));
        ini.setValue(QStringLiteral("other/fallback_api_base"), QStringLiteral("https://ignored.example.test"));
    }
    BoardConfig loaded = BoardConfig::load();
    QCOMPARE(loaded.webOrigin, QStringLiteral("https://web.example.test"));
    QCOMPARE(loaded.driveFileId, QStringLiteral("abc,def"));
    QCOMPARE(loaded.fallbackApiBase, defaults.fallbackApiBase);
    QCOMPARE(loaded.driveUrl, defaults.driveUrl);
    QCOMPARE(loaded.reportFormUrl, defaults.reportFormUrl);

    // The demo board's own file is read back as written.
    QVERIFY(_board.writeBoardIni(path));
    loaded = BoardConfig::load();
    QCOMPARE(loaded.driveUrl, _board.driveUrl());
    QCOMPARE(loaded.driveFileId, _board.driveFileId());
    QCOMPARE(loaded.webOrigin, _board.webOrigin());
    QCOMPARE(loaded.reportFormUrl, _board.reportFormUrl());
    QFile::remove(path);
}

void TestStartup::apiBaseMustBeAssignedBeforeReading()
{
    QVERIFY(!AppConfig::hasApiBase());
    // failureOf gives the text of the raised error; its first 11 characters are exactly
    // "StateError:".
    QCOMPARE(failureOf([] { AppConfig::apiBase(); }).left(11), QStringLiteral("StateError:"));
    // An empty string still counts as assigned, so apiBase returns it instead of raising.
    AppConfig::setApiBase(QString());
    QCOMPARE(AppConfig::apiBase(), QString()); // assigned, even if empty
}

void TestStartup::sendsTheDriveRequest()
{
    QCOMPARE(wait(AppConfig::_fetchApiBaseFromGoogleDrive()), _board.apiBase());
    // Each request carries a t= value taken from the clock; without the pause the two values could
    // be equal and the inequality check below would fail.
    QTest::qWait(5); // the clock moves on between two starts
    wait(AppConfig::_fetchApiBaseFromGoogleDrive());
    const auto sent = _board.requests(QStringLiteral("/uc"));
    QCOMPARE(sent.size(), 2);
    // The file id is escaped because it is spliced into a regular expression.
    const QRegularExpression form(QStringLiteral("^/uc\\?export=download&id=%1&t=(\\d+)$")
                                      .arg(QRegularExpression::escape(_board.driveFileId())));
    const auto first = form.match(sent[0].path);
    const auto second = form.match(sent[1].path);
    QVERIFY2(first.hasMatch(), qPrintable(sent[0].path));
    QVERIFY(second.hasMatch());
    QVERIFY(first.captured(1) != second.captured(1));
    QCOMPARE(sent[0].method, QByteArray("GET"));
    // The logged URL is the board's origin followed by the exact path that was sent.
    QVERIFY(logged(QStringLiteral("📥 Google Drive から読み込み開始: ") + _board.origin().toString() + sent[0].path));
    QVERIFY(logged(QStringLiteral("📊 ステータスコード: 200")));

    // The length counts decoded characters, not bytes.
    _board.answerCustom(QStringLiteral("/uc"), QStringLiteral("https://x.test\nルミエ\n").toUtf8(),
                        QByteArrayLiteral("text/plain; charset=utf-8"));
    QCOMPARE(wait(AppConfig::_fetchApiBaseFromGoogleDrive()), QStringLiteral("https://x.test"));
    QVERIFY(logged(QStringLiteral("📋 レスポンスボディ長: 19 文字")));
}

void TestStartup::takesTheFirstLineOfTheDriveFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    // Rows pair a body with the trimmed first non-blank line the fetch should return, and whether
    // that line passes the check for an http or https URL with a host.
    QTest::addColumn<bool>("usable"); // whether initializeApiBase keeps it
    QTest::newRow("CRLF lines") << QByteArray("https://api.one.test\r\nhttps://api.two.test\r\n")
                                << QStringLiteral("https://api.one.test") << true;
    QTest::newRow("blank lines first") << QByteArray("\r\n\n  https://api.one.test  \nx")
                                       << QStringLiteral("https://api.one.test") << true;
    QTest::newRow("one line") << QByteArray("http://api.one.test:8080") << QStringLiteral("http://api.one.test:8080") << true;
    QTest::newRow("white space only") << QByteArray(" \r\n\t\n ") << QString() << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
    QTest::newRow("not a URL") << QByteArray("api base here\n") << QStringLiteral("api base here") << false;
    QTest::newRow("no host") << QByteArray("https://\n") << QStringLiteral("https://") << false;
    QTest::newRow("other scheme") << QByteArray("ftp://api.one.test\n") << QStringLiteral("ftp://api.one.test") << false;
}

void TestStartup::takesTheFirstLineOfTheDriveFile()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    QFETCH(bool, usable);
    _board.answerCustom(QStringLiteral("/uc"), body, QByteArrayLiteral("text/plain"));
    // The fetch returns the line even when it is unusable; only initializeApiBase rejects it and
    // takes the fallback.
    QCOMPARE(wait(AppConfig::_fetchApiBaseFromGoogleDrive()), line);
    wait(AppConfig::initializeApiBase());
    QCOMPARE(AppConfig::apiBase(), usable ? line : _fallback);
}

void TestStartup::fallsBackWhenTheDriveFileFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("Exception: HTTP 404");
    QTest::newRow("500") << QStringLiteral("500") << QStringLiteral("Exception: HTTP 500");
    // An empty expected error means only that some failure is raised; the exact text is not
    // compared.
    QTest::newRow("dropped") << QStringLiteral("drop") << QString();
    // "http://127.0.0." would be taken for the base of the whole run.
    QTest::newRow("cut after the scheme") << QStringLiteral("cut") << QString();
    QTest::newRow("over-size") << QStringLiteral("large") << QStringLiteral("Exception: 応答が大きすぎます（上限 32 MB）");
    QTest::newRow("nobody listening") << QStringLiteral("down") << QString();
}

void TestStartup::fallsBackWhenTheDriveFileFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    if (fault == QLatin1String("drop"))
        _board.dropConnection(QStringLiteral("/uc"));
    else if (fault == QLatin1String("cut"))
        _board.cutBody(QStringLiteral("/uc"), 15);
    else if (fault == QLatin1String("large"))
        _board.answerOversize(QStringLiteral("/uc"), 32LL * 1024 * 1024 + 1); // the base, then blanks
    else if (fault == QLatin1String("down"))
        configureBoard(QStringLiteral("http://127.0.0.1:%1/uc").arg(closedPort()));
    else
        _board.failWithStatus(QStringLiteral("/uc"), fault.toInt());

    // Every fault must make the fetch raise, so the failure text is never empty.
    const QString failure = failureOf([] { wait(AppConfig::_fetchApiBaseFromGoogleDrive()); });
    QVERIFY(!failure.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(failure, error);
    // The detailed error line must carry the same text that was raised.
    QVERIFY(logged(QStringLiteral("❌ Google Drive 読み込みエラー詳細: ") + failure));

    // initializeApiBase swallows the failure, logs it with the same text and assigns the fallback.
    wait(AppConfig::initializeApiBase()); // never raises
    QCOMPARE(AppConfig::apiBase(), _fallback);
    QVERIFY(logged(QStringLiteral("エラー: Google Drive から apiBase の読み込みに失敗しました: ") + failure));
}

void TestStartup::abandonsASlowDriveFile()
{
    // The 150 ms limit set here is far below the board's 5000 ms delay; the expected message is
    // the fixed text the code raises, not a figure derived from 150 ms.
    http::timeouts().drive = 150ms;
    _board.delayResponses(QStringLiteral("/uc"), 5000);
    QCOMPARE(failureOf([] { wait(AppConfig::_fetchApiBaseFromGoogleDrive()); }),
             QStringLiteral("Exception: タイムアウト: 12秒以内に応答なし"));
    // A timeout must not produce the detailed error line that other fetch failures log.
    QVERIFY(!loggedStartingWith(QStringLiteral("❌ Google Drive 読み込みエラー詳細: ")));
    wait(AppConfig::initializeApiBase());
    QCOMPARE(AppConfig::apiBase(), _fallback);
}

void TestStartup::startsWithEverythingAvailable()
{
    // The font size stored beforehand must come back through SettingsService, which shows that the
    // block loads settings from the shared preferences.
    Preferences::shared().setReal(PrefKeys::settingsFontSize, 20);
    wait(startup::initializeServices());
    QCOMPARE(AppConfig::apiBase(), _board.apiBase());
    QVERIFY(logged(QStringLiteral("✅ AppConfig 初期化完了: ") + _board.apiBase()));
    QVERIFY(!loggedStartingWith(QStringLiteral("❌")));
    QCOMPARE(CacheService::directory(), CacheService::defaultDirectory());
    bool hasLabel = false;
    // The fresh database must contain the default comment label once the block has run.
    for (const ClipLabel &label : AppDatabase::shared().getClipLabels())
        hasLabel = hasLabel || label.name == QStringLiteral("📝マイコメント");
    QVERIFY(hasLabel);
    QCOMPARE(SettingsService::instance().fontSize(), 20.0);
}

void TestStartup::unopenableDatabaseGivesFallbackAndDefaults()
{
    // A directory where the database file should be cannot be opened.
    const QString path = _dir.filePath(QStringLiteral("not-a-file%1").arg(_count));
    // Creating a directory where the database file belongs makes opening the database fail.
    QVERIFY(QDir().mkpath(path));
    AppDatabase::setShared(std::make_shared<AppDatabase>(path));
    Preferences::shared().setReal(PrefKeys::settingsFontSize, 20);

    wait(startup::initializeServices());
    // The Drive fetch itself succeeded, as the log line shows, but the later database failure
    // makes the whole block end on the fallback base and default settings.
    QCOMPARE(AppConfig::apiBase(), _fallback); // even though the Drive file answered
    QVERIFY(logged(QStringLiteral("✅ AppConfig 初期化完了: ") + _board.apiBase()));
    QVERIFY(loggedStartingWith(QStringLiteral("❌ AppConfig 初期化失敗: ")));
    QVERIFY(loggedStartingWith(QStringLiteral("❌ スタックトレース: ")));
    QCOMPARE(SettingsService::instance().fontSize(), SettingsService::defaultFontSize);
}

void TestStartup::driveDownStillRunsTheRestOfTheBlock()
{
    // Only the Drive step fails here; the checks below show that settings loading and label
    // creation still run afterwards.
    configureBoard(QStringLiteral("http://127.0.0.1:%1/uc").arg(closedPort()));
    Preferences::shared().setReal(PrefKeys::settingsFontSize, 18);
    wait(startup::initializeServices());
    QCOMPARE(AppConfig::apiBase(), _fallback);
    QVERIFY(logged(QStringLiteral("✅ AppConfig 初期化完了: ") + _fallback));
    QVERIFY(!loggedStartingWith(QStringLiteral("❌ AppConfig 初期化失敗: ")));
    QCOMPARE(SettingsService::instance().fontSize(), 18.0);
    // A positive id shows that the database works after the Drive failure.
    QVERIFY(api_service::getOrCreateMyCommentLabel() > 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
