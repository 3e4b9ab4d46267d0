#pragma once
// Per topic, the comment numbers the user chose to hide. Stored as a compact
// JSON array text under "blocked_comments_<topic id>", in the order hidden,
// without duplicates. Numbers are never removed.
#include "storage/preferences.h"

#include <QSet>
#include <QString>

#include <functional>

class BlockService {
public:
    // Empty when the key is absent. A stored value that is not a JSON array of
    // integers raises FormatError (not JSON) or TypeError (wrong shape).
    static QSet<qint64> loadBlockedComments(qint64 topicId, Preferences &prefs = Preferences::shared());
    // Appends no to the topic's list unless present and writes the list back.
    // Raises like loadBlockedComments when the stored list is unreadable, and
    // leaves it as it is then; GeneralError when the write fails.
    static void addBlockedComment(qint64 topicId, qint64 no, Preferences &prefs = Preferences::shared());
    // As addBlockedComment, without waiting for the disk: stored is called
    // once with whether the list was written (at once when no was already
    // there or the write was refused outright, else once the write ran).
    // Raises like loadBlockedComments, before anything is written.
    static void addBlockedComment(qint64 topicId, qint64 no, std::function<void(bool)> stored,
                                  Preferences &prefs = Preferences::shared());
    static QString _key(qint64 topicId);
};
