#pragma once
// Test set-up shared by the programs that talk to the in-process demo board.
#include "board/boardconfig.h"
#include "demoboard.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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

} // namespace testing_support
