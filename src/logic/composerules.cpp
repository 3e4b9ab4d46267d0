/*
 * Chooses the composer's starting text, tells whether quitting keeps the text as a draft, and
 * finds the reader's posted comment among the topic's newer comments.
 */
#include "logic/composerules.h"

namespace compose_rules {

QString startingText(const std::optional<QString> &initialText, const std::optional<QString> &draft)
{
    // An empty initial text falls through to the draft, as an empty draft falls through to
    // nothing.
    if (initialText && !initialText->isEmpty())
        return *initialText;
    if (draft && !draft->isEmpty())
        return *draft;
    return QString();
}

bool keepsTextOnQuit(const QString &text, const QString &startingText)
{
    const QString kept = text.trimmed();
    // Both sides are trimmed: "  >>5 " against a starting ">>5" counts as unchanged and is not
    // kept.
    return !kept.isEmpty() && kept != startingText.trimmed();
}

std::optional<qint64> findOwnComment(const QList<Comment> &comments, const QString &sentText, qint64 heldAtOpen)
{
    const QString wanted = sentText.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // Searching from the end lets the newest match win: with heldAtOpen 120 and comments 121 and
    // 125 of the same body, the index of 125 is answered, an index in `comments` rather than a
    // number.
    for (int i = int(comments.size()) - 1; i >= 0; --i) {
        const Comment &c = comments[i];
        if (c.no > heldAtOpen && c.body.trimmed() == wanted)
            return i;
    }
    return std::nullopt;
}

} // namespace compose_rules
