#include "appcontext.h"

#include "board/boardconfig.h"
#include "logic/muterules.h"
#include "storage/appdatabase.h"
#include "storage/archiveindex.h"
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
    _database = std::make_shared<AppDatabase>(
        custom ? dir.filePath(QStringLiteral("app_db.sqlite")) : AppDatabase::defaultFilePath());
    AppDatabase::setShared(_database);
    // The searchable copy of the archive, kept beside it and fed by every write.
    _archiveIndex = std::make_unique<ArchiveIndex>(
        custom ? dir.filePath(QStringLiteral("archive_index.sqlite")) : ArchiveIndex::defaultFilePath(),
        _database->filePath(), _database->writeGate(), custom ? 0 : 3000);
    ArchiveIndex::setShared(_archiveIndex.get());
    _database->setChangeListener([index = _archiveIndex.get()](const StoreChanges &changes) { index->noteChanges(changes); });
    // Reads the shared preferences at each call, so it follows the store above.
    SettingsService::setInstance(std::make_unique<SettingsService>());
    BoardConfig::setShared(BoardConfig::load());
    // The reader's mute rules, in a file of their own beside the database.
    _muteRules = std::make_unique<MuteRules>(
        MuteStore(custom ? dir.filePath(QStringLiteral("mute_rules.json")) : MuteStore::defaultFilePath()));
    MuteRules::setShared(_muteRules.get());
}

AppContext::~AppContext()
{
    _muteRules.reset();
    _database->setChangeListener(nullptr);
    _archiveIndex.reset();
    AppDatabase::setShared(nullptr);
    // Reading positions saved on the way out are written behind: on disk before the process ends.
    Preferences::shared().flush();
}
