#pragma once
// The composer's rules without widgets: what the field starts with, and how
// the comment the reader just posted is recognised among the topic's newer
// comments once the composer returns.
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace compose_rules {

// A non-empty initial text (a reply's ">>N") wins; otherwise a non-empty
// stored draft; otherwise nothing.
QString startingText(const std::optional<QString> &initialText, const std::optional<QString> &draft);

// Whether quitting keeps the field's text as the topic's draft: only text
// the reader changed from what the page started with (a reply's untouched
// ">>N" must not replace an older draft), and never blank text.
bool keepsTextOnQuit(const QString &text, const QString &startingText);

// The position of the reader's posted comment: searching from the last
// comment to the first, the first whose body equals the sent text, both with
// surrounding white space removed. Only comments numbered above
// `heldAtOpen` (the highest board number the topic held when the composer
// opened) count: an older comment with the same words is someone else's.
std::optional<qint64> findOwnComment(const QList<Comment> &comments, const QString &sentText, qint64 heldAtOpen);

} // namespace compose_rules
