#pragma once
// The composition root: creates and installs the process-wide instances
// (preferences, database, display settings, board configuration) before
// anything uses them. The file cache is initialised by the start-up block.
#include <QString>

#include <memory>

class AppDatabase;
class ArchiveIndex;
class MuteRules;

class AppContext {
public:
    // Paths default to the XDG locations; tests hand in a temporary directory.
    explicit AppContext(const QString &dataDirectory = QString());
    // Closes the database while the toolkit is still up: left to static
    // destruction it would close after Qt's SQL registry is gone.
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

private:
    std::shared_ptr<AppDatabase> _database;
    std::unique_ptr<ArchiveIndex> _archiveIndex;
    std::unique_ptr<MuteRules> _muteRules;
};
