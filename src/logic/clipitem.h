#pragma once
// A clipped comment and a clip label as the clips screen holds them, read
// from the store's clip and label maps, with the rules for showing them:
// label of a clip, counts per label, chip and footer texts, menu entries.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

using Json = nlohmann::ordered_json;
struct ClippedCommentEntry;

struct ClipItem {
    qint64 topicId = 0;
    QString topicTitle;
    qint64 no = 0;
    QString body;
    QString postedAt; // the board's text; empty when the store has none
    std::optional<QString> name;
    int plus = 0;
    int minus = 0;
    QList<qint64> anchors;
    QList<qint64> reverseAnchors;
    std::optional<QString> imageUrl;
    std::optional<QString> originalImageUrl;
    std::optional<QDateTime> clipDate; // the moment of clipping (the map's "clipDate" text)
    qint64 labelId = 0;              // a null label counts as 0
    std::optional<QString> memo;

    // From a map with the keys of getClippedComments; raises TypeError on a
    // present key of the wrong type.
    static ClipItem fromMap(const Json &map);
    // The same clip straight from the store's row, as getClippedComments maps it.
    // Takes the row's texts and lists over instead of copying them.
    static ClipItem fromEntry(ClippedCommentEntry &&entry);
    bool hasMemo() const { return memo && !memo->isEmpty(); }
    bool operator==(const ClipItem &) const = default;
};

struct ClipLabelItem {
    qint64 id = 0;
    QString name;
    QString createdAt;
    static ClipLabelItem fromMap(const Json &map);
    bool operator==(const ClipLabelItem &) const = default;
};

namespace clips {

// The name of the label that holds the user's own posted comments.
QString myCommentLabelName();
// "未分類", the chip of label id 0 (and of any label with an empty name).
QString unclassifiedName();

// The key of a clip in the notice map: topic id, "-", comment number.
QString clipKey(qint64 topicId, qint64 no);
inline QString clipKey(const ClipItem &clip) { return clipKey(clip.topicId, clip.no); }

// How many clips carry each label.
QHash<qint64, int> countByLabel(const QList<ClipItem> &clips);

// "No.5 • 名無し • 2024/01/05 09:07 • ＋3 −1" ("匿名" for a null name); a
// relative posting time is told again against `now` (postedAtForDisplay).
QString footerText(const ClipItem &clip, const QDateTime &now = QDateTime::currentDateTime());
// "↔2 ⟸3", "↔2", "⟸3", or empty when the clip has neither list.
QString anchorMarker(const ClipItem &clip);

// What the clip menu offers, in order; the menu adds "キャンセル".
enum class ClipMenuEntry { addMemo, editMemo, deleteMemo, changeLabel, copy, removeClip };
QList<ClipMenuEntry> clipMenuEntries(const ClipItem &clip);
QString clipMenuText(ClipMenuEntry entry);
// What "コピー" puts on the clipboard: the comment's plain text, as the
// reading view copies it (a clip is never collapsed).
QString copyText(const ClipItem &clip);

// The name a label may get, trimmed; nothing when the name is blank or is the
// my-comment label's (a second one would be hidden from label management).
std::optional<QString> acceptedLabelName(const QString &typed);

// The first `limit` characters as a reader sees them (grapheme clusters: an
// emoji sequence or a surrogate pair is never split), followed by "..." when
// the text is longer; the text itself otherwise.
QString cutByGraphemes(const QString &text, int limit);

// What a card lays out of a body or memo: a card is a preview (the full text
// is in the topic and in "コピー"), and laying out a stored text of millions
// of characters held the window for minutes. Longer texts are cut at a
// grapheme boundary within the first cardTextLimit units, followed by "...".
inline constexpr qsizetype cardTextLimit = 4000;
QString cardText(const QString &text);

} // namespace clips
