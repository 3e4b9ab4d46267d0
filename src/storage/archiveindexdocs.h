#pragma once
// How the archive index names its documents, and the limits its worker's
// parts share (the connections, the build, the searches).
#include "core/archivetext.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lumieIndexLog)

namespace archivedocs {

// A document's id orders the archive as the board numbers it, newest
// first: topic, then comment (0, the title, last), a comment's clip memo
// just before it; counted down from idBase, so newest first is the smallest
// id first. That is the order a full-text table reads fastest, and the
// order it writes fastest: it keeps tokens in memory only while ids rise,
// and a build takes the newest rows first.
constexpr int numberBits = 23;
constexpr qint64 maxTopicId = qint64(1) << 38;
constexpr qint64 idBase = qint64(1) << 62; // even: an id's lowest bit still says "memo"
constexpr int maxNumber = (1 << numberBits) - 1;

inline qint64 docId(qint64 topicId, qint64 number, bool memo)
{
    return idBase - ((topicId << 24) | (qint64(number) << 1) | (memo ? 1 : 0));
}
inline bool fits(qint64 topicId, qint64 number) { return topicId >= 0 && topicId < maxTopicId && number >= 0 && number <= maxNumber; }
inline qint64 topicOf(qint64 id) { return (idBase - id) >> 24; }
inline int numberOf(qint64 id) { return int(((idBase - id) >> 1) & maxNumber); }
inline bool isMemo(qint64 id) { return id & 1; }
// Every id of a topic: its title, comments and memos.
inline qint64 firstId(qint64 topicId) { return docId(topicId, maxNumber, true); }
inline qint64 lastId(qint64 topicId) { return docId(topicId, 0, false); }

constexpr int chunkRows = 1000;     // rows read from the store at a time
constexpr int commitRows = 50000;   // rows indexed per transaction during a build
constexpr int pendingBytes = 48 << 20; // tokens a full-text table holds in memory before it writes a segment
constexpr int maxScanned = 20000;   // candidates checked per search before giving up on more
constexpr int walLimitBytes = 8 << 20; // what the index's log keeps between transactions

// The text a document's tokens are made from: its name and body, normalised.
inline QString indexedText(const QString &name, const QString &body)
{
    return archivetext::normalise(name) + QLatin1Char('\n') + archivetext::normalise(body);
}

} // namespace archivedocs
