/*
 * Runs the start-up steps in a fixed order inside one try block, naming each step just before it
 * runs so that a failure can be logged with the step it broke in. Any exception, whatever its
 * type, ends the sequence: the remaining steps are skipped, the message and step are logged, and
 * the API base is overwritten with the configured fallback.
 */
#include "board/startup.h"

#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "core/errors.h"
#include "storage/cacheservice.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lumieStartup, "lumie.startup")

namespace startup {

QCoro::Task<void> initializeServices()
{
    BoardConfig::shared(); // read board.ini once, now
    // No stack traces in C++ exceptions: the step that failed stands in for one.
    const char *step = "AppConfig.initializeApiBase";
    QString failure;
    try {
        co_await AppConfig::initializeApiBase();
        qCDebug(lumieStartup).noquote() << QStringLiteral("✅ AppConfig 初期化完了: ") + AppConfig::apiBase();
        step = "CacheService.initialize";
        CacheService::initialize();
        step = "getOrCreateMyCommentLabel";
        api_service::getOrCreateMyCommentLabel();
        step = "SettingsService.load";
        SettingsService::instance().load();
        co_return;
    } catch (const LumieError &e) {
        failure = e.display();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    qCDebug(lumieStartup).noquote() << QStringLiteral("❌ AppConfig 初期化失敗: ") + failure;
    qCDebug(lumieStartup).noquote() << QStringLiteral("❌ スタックトレース: at ") + QString::fromLatin1(step);
    // Reached only after a failure, since the success path returns from inside the try block.
    AppConfig::setApiBase(BoardConfig::shared().fallbackApiBase);
}

} // namespace startup
