#pragma once
// A comment as text outside its tile: the plain form that is copied (the
// reading view's "本文をコピー" and Ctrl+C, the clip card's "コピー"), its
// address on the board's web site, and the words a screen reader says for it.
#include "core/records.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace comment_text {

// The body as plain text: line breaks kept (as line feeds), an anchor written
// with full-width signs or digits in its plain form ">>12", and the anchors
// the body does not write itself on a first line, as the tile shows them
// above the body. Everything else (emoji, spaces inside a line) unchanged.
QString plainText(const Comment &comment);

// What copying a comment as it is shown gives: its plain text, or none while
// a mute rule keeps it collapsed (the reader opens it first). `collapsedRule`
// is the rule's label, empty when the comment shows in full.
std::optional<QString> copyText(const Comment &comment, const QString &collapsedRule);

// The topic's page on the board's web site, and one comment on it
// ("…/topics/<id>/#comment<no>"); invalid when the origin is no web address.
QUrl topicWebUrl(const QString &origin, qint64 topicId);
QUrl commentWebUrl(const QString &origin, qint64 topicId, qint64 no);

// What a screen reader names a comment tile: "No.12 匿名 3分前", then
// "ローカル", "自分のコメント" or "クリップ済み", and "ミュート中" when a rule
// collapses it.
QString accessibleName(const Comment &comment, CommentUserStatus status, const QString &collapsedRule);
// And what it reads as the tile's text: the plain text, or the collapsed line.
QString accessibleText(const Comment &comment, const QString &collapsedRule);
// "ミュートしたコメント（ルール: …）"
QString collapsedLine(const QString &ruleLabel);

} // namespace comment_text
