#include "appcontext.h"

#include "board/boardconfig.h"
#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"

#include <QDir>

AppContext::AppContext(const QString &dataDirectory)
{
    const bool custom = !dataDirectory.isEmpty();
    const QDir dir(dataDirectory);
    // Reading positions and block lists sit beside the database, in a file of their own.
    Preferences::setShared(std::make_unique<Preferences>(
        custom ? dir.filePath(QStringLiteral("lumie.ini")) : Preferences::defaultFilePath(),
        custom ? dir.filePath(QStringLiteral("topic_state.sqlite")) : Preferences::defaultTopicStatePath()));
    // Opened (created, migrated) by the start-up block's first database access.
    AppDatabase::setShared(std::make_shared<AppDatabase>(
        custom ? dir.filePath(QStringLiteral("app_db.sqlite")) : AppDatabase::defaultFilePath()));
    // Reads the shared preferences at each call, so it follows the store above.
    SettingsService::setInstance(std::make_unique<SettingsService>());
    BoardConfig::setShared(BoardConfig::load());
}

AppContext::~AppContext()
{
    AppDatabase::setShared(nullptr);
    // Reading positions saved on the way out are written behind: on disk before the process ends.
    Preferences::shared().flush();
}
