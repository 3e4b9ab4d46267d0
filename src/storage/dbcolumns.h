#pragma once
// Column names, indices and value binding shared by the store's reads and writes.
#include "storage/dbconverters.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace dbcolumns {

// Column names in table order; the indices below follow them.
inline constexpr const char *topicColumns[] = {"id", "title", "comment_count", "posted_at",
                                               "thumbnail", "last_viewed_at", "fetched_at"};
enum TopicColumn { tId, tTitle, tCommentCount, tPostedAt, tThumbnail, tLastViewedAt, tFetchedAt, tCount };

inline constexpr const char *commentColumns[] = {"topic_id", "number", "body", "name", "posted_at",
                                                 "plus", "minus", "image_url", "original_image_url",
                                                 "anchors", "reverse_anchors", "is_clipped", "clipped_at",
                                                 "clip_memo", "label_id"};
enum CommentColumn {
    cTopicId, cNumber, cBody, cName, cPostedAt, cPlus, cMinus, cImageUrl, cOriginalImageUrl, cAnchors,
    cReverseAnchors, cIsClipped, cClippedAt, cClipMemo, cLabelId, cCount
};

constexpr quint32 bit(int column) { return quint32(1) << column; }

inline QVariant sqlValue(qint64 v) { return QVariant(qlonglong(v)); }
inline QVariant sqlValue(int v) { return QVariant(v); }
inline QVariant sqlValue(bool v) { return QVariant(v ? 1 : 0); }
// A null QString would bind as SQL NULL; an empty text must stay an empty text.
inline QVariant sqlValue(const QString &v) { return QVariant(v.isNull() ? QStringLiteral("") : v); }
inline QVariant sqlValue(const QDateTime &v) { return QVariant(qlonglong(DateTimeConverter::toSql(v))); }
inline QVariant sqlValue(const QList<qint64> &v) { return QVariant(IntListConverter::toSql(v)); }

inline QString quoted(const char *column) { return QLatin1Char('"') + QLatin1String(column) + QLatin1Char('"'); }

template <size_t N>
QString columnList(const char *const (&columns)[N], const char *prefix = "")
{
    QString out;
    for (size_t i = 0; i < N; ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += QLatin1String(prefix) + quoted(columns[i]);
    }
    return out;
}

} // namespace dbcolumns
