/*
 * Builds clip and label records from a JSON map or a store row, and supplies the helpers that turn
 * a clip into what the clips screen shows: footer, anchor marker, menu entries and their texts,
 * copy text, accepted label names and shortened texts. fromMap and fromEntry fill the same
 * ClipItem fields. fromMap falls back to zero or empty for missing keys. fromEntry moves the row's
 * texts and lists out, so the entry is hollow afterwards. The helpers in clips are free functions
 * with no shared state.
 */
#include "logic/clipitem.h"

#include "logic/commenttext.h"

#include "core/json.h"
#include "core/postedat.h"
#include "storage/dbrows.h"

#include <QTextBoundaryFinder>

// Key spellings mix camel case ("topicId") and snake case ("posted_at") exactly as the map carries
// them. The vote counts are narrowed from qint64 to int.
ClipItem ClipItem::fromMap(const Json &map)
{
    json::requireObject(map, "clip");
    ClipItem c;
    c.topicId = json::optInt(map, "topicId").value_or(0);
    c.topicTitle = json::optString(map, "topicTitle").value_or(QString());
    c.no = json::optInt(map, "no").value_or(0);
    c.body = json::optString(map, "body").value_or(QString());
    c.postedAt = json::optString(map, "posted_at").value_or(QString());
    c.name = json::optString(map, "name");
    c.plus = int(json::optInt(map, "plus").value_or(0));
    c.minus = int(json::optInt(map, "minus").value_or(0));
    c.anchors = json::optIntList(map, "anchors").value_or(QList<qint64>());
    c.reverseAnchors = json::optIntList(map, "reverse_anchors").value_or(QList<qint64>());
    c.imageUrl = json::optString(map, "image_url");
    c.originalImageUrl = json::optString(map, "original_image_url");
    // A missing or unparsable "clipDate" leaves clipDate empty instead of raising. Only ISO text
    // with optional milliseconds is read.
    if (const auto text = json::optString(map, "clipDate")) {
        const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (at.isValid())
            c.clipDate = at;
    }
    c.labelId = json::optInt(map, "labelId").value_or(0);
    c.memo = json::optString(map, "memo");
    return c;
}

ClipItem ClipItem::fromEntry(ClippedCommentEntry &&entry)
{
    CommentEntry &row = entry.comment;
    ClipItem c;
    c.topicId = row.topicId;
    c.topicTitle = std::move(entry.topicTitle);
    c.no = row.number;
    c.body = std::move(row.body);
    // A row without a posting time leaves postedAt as the empty string, the same value fromMap
    // gives for a missing "posted_at".
    if (row.postedAt)
        c.postedAt = std::move(*row.postedAt);
    c.name = std::move(row.name);
    c.plus = row.plus;
    c.minus = row.minus;
    c.anchors = std::move(row.anchors);
    c.reverseAnchors = std::move(row.reverseAnchors);
    c.imageUrl = std::move(row.imageUrl);
    c.originalImageUrl = std::move(row.originalImageUrl);
    c.clipDate = std::move(row.clippedAt);
    c.labelId = row.labelId;
    c.memo = std::move(row.clipMemo);
    return c;
}

ClipLabelItem ClipLabelItem::fromMap(const Json &map)
{
    json::requireObject(map, "label");
    ClipLabelItem l;
    l.id = json::optInt(map, "id").value_or(0);
    l.name = json::optString(map, "name").value_or(QString());
    l.createdAt = json::optString(map, "createdAt").value_or(QString());
    return l;
}

namespace clips {

QString myCommentLabelName() { return QStringLiteral("📝マイコメント"); }
QString unclassifiedName() { return QStringLiteral("未分類"); }

// For example, topic 123 and comment 45 give "123-45".
QString clipKey(qint64 topicId, qint64 no) { return QString::number(topicId) + QLatin1Char('-') + QString::number(no); }

// Labels carrying no clip get no entry, so callers must treat a missing key as 0. For example,
// clips with labels 0, 3 and 3 give {0: 1, 3: 2}.
QHash<qint64, int> countByLabel(const QList<ClipItem> &clips)
{
    QHash<qint64, int> counts;
    for (const ClipItem &c : clips)
        ++counts[c.labelId];
    return counts;
}

QString footerText(const ClipItem &clip, const QDateTime &now)
{
    // An empty name is treated like a missing one.
    const QString name = clip.name && !clip.name->isEmpty() ? *clip.name : QStringLiteral("匿名");
    // Concatenated: a name holding "%1" must not be read as a placeholder.
    const QString bullet = QStringLiteral(" \u2022 ");
    return QStringLiteral("No.") + QString::number(clip.no) + bullet + name + bullet
           // A relative time was relative to when the comment was clipped (it
           // was fetched no later), not to now.
           + postedAtForDisplay(clip.postedAt, clip.clipDate, now) + bullet
           + QStringLiteral("\uFF0B") + QString::number(clip.plus) + QStringLiteral(" \u2212") + QString::number(clip.minus);
}

QString anchorMarker(const ClipItem &clip)
{
    QStringList parts;
    // Counts are list sizes, duplicates included. For example, anchors [4, 7] and no reverse
    // anchors give "↔2".
    if (!clip.anchors.isEmpty())
        parts << QStringLiteral("↔%1").arg(clip.anchors.size());
    if (!clip.reverseAnchors.isEmpty())
        parts << QStringLiteral("⟸%1").arg(clip.reverseAnchors.size());
    return parts.join(QLatin1Char(' '));
}

QList<ClipMenuEntry> clipMenuEntries(const ClipItem &clip)
{
    // A clip with a memo gets edit and delete in place of add, so the list holds five entries
    // instead of four.
    if (clip.hasMemo())
        return {ClipMenuEntry::editMemo, ClipMenuEntry::deleteMemo, ClipMenuEntry::changeLabel, ClipMenuEntry::copy,
                ClipMenuEntry::removeClip};
    return {ClipMenuEntry::addMemo, ClipMenuEntry::changeLabel, ClipMenuEntry::copy, ClipMenuEntry::removeClip};
}

QString copyText(const ClipItem &clip)
{
    // Only the number, body and anchors are filled. plainText sees every other Comment field at
    // its default.
    Comment comment;
    comment.no = clip.no;
    comment.body = clip.body;
    comment.anchors = clip.anchors;
    return comment_text::plainText(comment);
}

QString clipMenuText(ClipMenuEntry entry)
{
    switch (entry) {
    case ClipMenuEntry::addMemo: return QStringLiteral("メモを追加");
    case ClipMenuEntry::editMemo: return QStringLiteral("メモを編集");
    case ClipMenuEntry::deleteMemo: return QStringLiteral("メモを削除");
    case ClipMenuEntry::changeLabel: return QStringLiteral("ラベルを変更…");
    case ClipMenuEntry::copy: return QStringLiteral("コピー");
    case ClipMenuEntry::removeClip: return QStringLiteral("クリップを削除");
    }
    // Reached only for a value outside the enum, which then gets an empty text.
    return {};
}

std::optional<QString> acceptedLabelName(const QString &typed)
{
    const QString name = typed.trimmed();
    // The check runs after trimming, so the reserved name padded with spaces is refused as well.
    if (name.isEmpty() || name == myCommentLabelName())
        return std::nullopt;
    return name;
}

// Counts grapheme boundaries and remembers the position of the limit-th one, returning at the
// first boundary past it. For example, "abcd" with limit 2 records cut 2 at the second boundary
// and returns "ab..." at the third. A text of exactly `limit` graphemes comes back whole. A limit
// of 0 turns any non-empty text into "...".
QString cutByGraphemes(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            cut = finder.position();
        if (count > limit)
            return text.left(cut) + QStringLiteral("...");
    }
    return text;
}

QString cardText(const QString &text)
{
    // The limit is in UTF-16 units, not graphemes, so no boundary finder is built for most texts.
    if (text.size() <= cardTextLimit)
        return text;
    // Boundaries are found in a short window only: the finder reads its whole text.
    const QString window = text.left(cardTextLimit + 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(int(cardTextLimit));
    qsizetype cut = cardTextLimit;
    // When unit 4000 falls inside a cluster, such as the second half of a surrogate pair at
    // 3999–4000, the cut moves back to the cluster's start (3999). If no earlier boundary is
    // found, the cut stays at 4000.
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        cut = previous > 0 ? previous : cardTextLimit;
    }
    return text.left(cut) + QStringLiteral("...");
}

} // namespace clips
