#pragma once
// Test set-up shared by the programs that talk to the in-process demo board.
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "demoboard.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"

#include "board/http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>

namespace testing_support {

// Points every per-user location of the process into dir, so a test never
// reads or writes the user's own configuration, data or cache.
inline void redirectUserDirs(const QTemporaryDir &dir)
{
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
}

// A request of the test's own through the program's network manager, waited
// for until the board has answered it: a request the code under test had
// sent before it has reached the board by then. Absence checks ("nothing
// was asked") sync on it instead of sleeping. False when no answer came.
inline bool boardRoundTrip(DemoBoard &board)
{
    QNetworkReply *reply = http::network().get(QNetworkRequest(board.origin().resolved(QUrl(QStringLiteral("/uc")))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const bool answered = reply->isFinished();
    reply->deleteLater();
    return answered;
}

// The board configuration of a listening demo board (growth switched off so
// totals stay put unless a test grows a topic itself).
inline BoardConfig demoBoardConfig(DemoBoard &board)
{
    board.setGrowthInterval(0);
    BoardConfig config = BoardConfig::defaults();
    config.driveUrl = board.driveUrl();
    config.driveFileId = board.driveFileId();
    config.webOrigin = board.webOrigin();
    return config;
}

// A fresh database, file cache, preferences and settings for one test (files
// numbered by `round` inside dir), the API pointed at the board, the board's
// faults and request log cleared.
inline void freshStores(const QTemporaryDir &dir, int round, DemoBoard &board)
{
    AppDatabase::setShared(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("db%1.sqlite").arg(round))));
    CacheService::reset();
    CacheService::initialize(dir.filePath(QStringLiteral("cache%1").arg(round)));
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs%1.ini").arg(round))));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    AppConfig::setApiBase(board.apiBase());
    api_service::resetApiBase();
    board.clearFaults();
    board.clearRequests();
}

} // namespace testing_support
