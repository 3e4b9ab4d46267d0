/*
 * Holds the process-wide API base in a static slot and resolves it at start-up. initializeApiBase
 * fetches a small Drive file through http::send and takes its first line. On any failure, or when
 * that line is not a web URL, it falls back to BoardConfig's fallbackApiBase instead. A second
 * static records whether the Drive request reached a server; only a NetworkError sets it to false.
 * apiBase() raises until setApiBase or initializeApiBase has assigned a value.
 */
#include "board/appconfig.h"

#include "board/boardconfig.h"
#include "board/http.h"
#include "core/errors.h"
#include "core/weburl.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QUrl>
#include <optional>

Q_LOGGING_CATEGORY(lumieConfig, "lumie.config")

static std::optional<QString> &baseSlot()
{
    static std::optional<QString> slot;
    return slot;
}

QString AppConfig::apiBase()
{
    const auto &slot = baseSlot();
    if (!slot)
        throw StateError(QStringLiteral("AppConfig.apiBase は初期化前に読まれました"));
    return *slot;
}

bool AppConfig::hasApiBase() { return baseSlot().has_value(); }
void AppConfig::setApiBase(const QString &base) { baseSlot() = base; }
void AppConfig::resetApiBase() { baseSlot().reset(); }

static bool &driveReachedSlot()
{
    static bool reached = false;
    return reached;
}

bool AppConfig::driveReachedAtStart() { return driveReachedSlot(); }

QString AppConfig::driveRequestUrl(qint64 nowMs)
{
    const BoardConfig &config = BoardConfig::shared();
    // setQuery replaces any query that driveUrl already carries. Example: nowMs 1000 gives
    // "export=download&id=<encoded id>&t=1000".
    QUrl url(config.driveUrl);
    // Keys in this order; "t" defeats caches between starts.
    url.setQuery(QStringLiteral("export=download&id=%1&t=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(config.driveFileId)), QString::number(nowMs)));
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<QString> AppConfig::_fetchApiBaseFromGoogleDrive()
{
    const QString url = driveRequestUrl(QDateTime::currentMSecsSinceEpoch());
    qCDebug(lumieConfig).noquote() << QStringLiteral("📥 Google Drive から読み込み開始: ") + url;

    http::Request request;
    request.url = url;
    request.timeout = http::timeouts().drive;
    // The Drive answer may redirect to any https host.
    request.redirects = http::Redirects::anyHttps;

    std::optional<http::Response> response;
    try {
        response = co_await http::send(request);
    } catch (const LumieError &e) {
        qCDebug(lumieConfig).noquote() << QStringLiteral("❌ Google Drive 読み込みエラー詳細: ") + e.display();
        throw;
    }
    // An empty optional from http::send is raised as NetworkError, which marks the Drive as not
    // reached.
    if (!response)
        throw NetworkError(QStringLiteral("タイムアウト: 12秒以内に応答なし"));

    qCDebug(lumieConfig).noquote() << QStringLiteral("📊 ステータスコード: ") + QString::number(response->status);
    qCDebug(lumieConfig).noquote()
        << QStringLiteral("📋 レスポンスボディ長: ") + QString::number(response->text.size()) + QStringLiteral(" 文字");

    if (response->status != 200) {
        GeneralError error(QStringLiteral("HTTP ") + QString::number(response->status));
        qCDebug(lumieConfig).noquote() << QStringLiteral("❌ Google Drive 読み込みエラー詳細: ") + error.display();
        throw error;
    }
    co_return baseFromDriveBody(response->text);
}

QString AppConfig::baseFromDriveBody(const QString &text)
{
    // Example: the body "\n  X \r\n second" trims to "X \r\n second", whose first line "X \r"
    // trims to "X". An empty body gives an empty string, since splitting an empty string still
    // yields one element.
    return text.trimmed().split(QLatin1Char('\n')).first().trimmed();
}

QCoro::Task<void> AppConfig::initializeApiBase()
{
    const QString fallback = BoardConfig::shared().fallbackApiBase;
    QString base;
    // Set to true before the request; only a NetworkError sets it back to false, so a bad status
    // or a malformed answer still counts as reached.
    driveReachedSlot() = true;
    try {
        base = (co_await _fetchApiBaseFromGoogleDrive()).trimmed();
    } catch (const LumieError &e) {
        driveReachedSlot() = dynamic_cast<const NetworkError *>(&e) == nullptr;
        qCDebug(lumieConfig).noquote()
            << QStringLiteral("エラー: Google Drive から apiBase の読み込みに失敗しました: ") + e.display();
        qCDebug(lumieConfig).noquote() << QStringLiteral("⚠️ 既定の apiBase を使用します: ") + fallback;
        setApiBase(fallback);
        co_return;
    } catch (const std::exception &e) {
        qCDebug(lumieConfig).noquote() << QStringLiteral("エラー: Google Drive から apiBase の読み込みに失敗しました: ")
                + QString::fromUtf8(e.what());
        qCDebug(lumieConfig).noquote() << QStringLiteral("⚠️ 既定の apiBase を使用します: ") + fallback;
        setApiBase(fallback);
        co_return;
    }
    // The Drive's line is used only when isWebUrl accepts it.
    if (!isWebUrl(base)) {
        // An empty or broken first line would fail every request until the
        // next start; the configured base at least keeps the board reachable.
        qCDebug(lumieConfig).noquote() << QStringLiteral("⚠️ Google Drive の apiBase が URL ではありません: \"") + base
                + QStringLiteral("\"。既定の apiBase を使用します: ") + fallback;
        setApiBase(fallback);
        co_return;
    }
    setApiBase(base);
}
