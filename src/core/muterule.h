#pragma once
// The reader's mute rules: what a rule is, how it is named on screen, which
// rules are acceptable, and the rules file (kept in the profile and exported
// or imported as a file of its own). Pure: no storage, no widgets.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// 語句: the text occurs in the comment body or title after NFKC and case
// folding; 名前: the comment's name is the text; 正規表現: the pattern matches.
enum class MuteKind { phrase, name, regex };
enum class MuteTarget { comments, titles, both };

struct MuteRule {
    qint64 id = 0; // given when the rule is kept; not in the file
    MuteKind kind = MuteKind::phrase;
    QString text;
    MuteTarget target = MuteTarget::comments;
    bool enabled = true;
    std::optional<QDateTime> endsAt; // UTC; the rule stops applying from then on
    qint64 hits = 0;                  // comments and topics it has hidden so far
    QDateTime createdAt;

    bool appliesToComments() const { return kind == MuteKind::name || target != MuteTarget::titles; }
    bool appliesToTitles() const { return kind != MuteKind::name && target != MuteTarget::comments; }
    bool hasEnded(const QDateTime &now) const { return endsAt && *endsAt <= now; }
    // Switched on and not ended.
    bool isActive(const QDateTime &now) const { return enabled && !hasEnded(now); }
    // The same rule as far as the reader can tell (kind, text, target).
    bool sameAs(const MuteRule &other) const;
};

namespace muterule {

constexpr int maxTextLength = 500;
constexpr int maxRules = 1000;
constexpr qint64 maxFileBytes = 1024 * 1024;

QString kindName(MuteKind kind);     // 語句 / 名前 / 正規表現
QString targetName(MuteTarget target); // コメント / タイトル / 両方
// How the collapsed comment and the lists name the rule: 語句「…」.
QString label(const MuteRule &rule);

// Why the rule cannot be kept, or nothing when it can: an empty text or one
// of only spaces, a text over the length cap, a regular expression that does
// not compile (with the place of the fault), a duplicate of another rule of
// `others` (a rule of the same id is the one being edited).
std::optional<QString> problem(const MuteRule &rule, const QList<MuteRule> &others);

// What makes two rules the same: kind, target and text (a 語句 normalised).
QString identity(const MuteRule &rule);

// The text a rule keeps: trimmed, except a pattern (its spaces may matter).
QString keptText(MuteKind kind, const QString &typed);

struct File {
    bool muteReplies = false; // comments anchoring a muted comment are muted too
    QList<MuteRule> rules;
};

// UTF-8 JSON, keys in a fixed order.
QByteArray encode(const File &file);
// Reads a rules file; anything but a well-formed file within the bounds
// (size, count, nesting, types, each rule acceptable) raises FormatError with
// a message for the reader, and nothing of it is used.
File decode(const QByteArray &bytes);

} // namespace muterule
