#pragma once
// The mute rules file, "mute_rules.json" beside the database: read once at
// start, written whole at every change through a temporary file renamed over
// the old one, so a crash leaves either the old rules or the new ones.
#include "core/muterule.h"

#include <QString>

class MuteStore {
public:
    // An empty path keeps nothing on disk (a profile-less run, tests).
    explicit MuteStore(QString filePath);

    static QString defaultFilePath();
    QString filePath() const { return _filePath; }

    struct Loaded {
        muterule::File file;
        // Empty when the file was read or absent; else why it was not, and
        // where it was set aside.
        QString error;
    };
    // A file that cannot be read is moved to "<file>.unreadable" (kept for
    // the reader, never overwritten by the next save) and no rules are used.
    Loaded load() const;
    // Raises GeneralError when the file cannot be written; the old one stays.
    void save(const muterule::File &file) const;

private:
    QString _filePath;
};
