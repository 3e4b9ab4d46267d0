/*
 * Turns a comment into text outside its tile: plainText rewrites the body's anchors in plain signs
 * and digits and puts the anchors it does not write on a first line. copyText and accessibleText
 * both build on plainText, and while a mute rule collapses the comment they give nothing or the
 * collapsed line instead. The web addresses add the topic path, and for a comment its fragment, to
 * the board's origin.
 */
#include "logic/commenttext.h"

#include "core/weburl.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// ">>" or "＞＞" (or one of each) and the number, in plain or full-width digits.
const QRegularExpression &anchorPattern()
{
    // Greedy up to seven digits: ">>12345678" matches ">>1234567" and leaves the "8" as plain text
    // after it.
    static const QRegularExpression pattern(QStringLiteral("[>＞]{2}([0-9０-９]{1,7})"));
    return pattern;
}

QString plainDigits(const QString &digits)
{
    QString out;
    out.reserve(digits.size());
    for (const QChar c : digits)
        out += (c >= QChar(0xFF10) && c <= QChar(0xFF19)) ? QChar(u'0' + (c.unicode() - 0xFF10)) : c;
    return out;
}

} // namespace

namespace comment_text {

QString plainText(const Comment &comment)
{
    QString body = comment.body;
    // CRLF is replaced first so it becomes one line feed, not two; a lone CR is replaced after.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QString normalised;
    normalised.reserve(body.size());
    QSet<qint64> written;
    qsizetype from = 0;
    // The body is rebuilt piece by piece: text between matches is copied unchanged, each anchor is
    // rewritten as ">>" and plain digits, and its number is recorded.
    for (auto it = anchorPattern().globalMatch(body); it.hasNext();) {
        const auto match = it.next();
        normalised += QStringView(body).mid(from, match.capturedStart() - from);
        const QString digits = plainDigits(match.captured(1));
        normalised += QLatin1String(">>") + digits;
        // At most seven plain digits, so the conversion cannot overflow.
        written.insert(digits.toLongLong());
        from = match.capturedEnd();
    }
    normalised += QStringView(body).mid(from);
    // Only trailing line feeds are dropped; leading ones stay.
    while (normalised.endsWith(QLatin1Char('\n')))
        normalised.chop(1);

    QStringList missing;
    // Anchors the body already writes are not repeated: anchors {3, 7} with a body writing ">>３"
    // give the first line ">>7".
    for (qint64 no : comment.anchors)
        if (!written.contains(no))
            missing << QStringLiteral(">>%1").arg(no);
    if (missing.isEmpty())
        return normalised;
    const QString line = missing.join(QLatin1Char(' '));
    // An empty body gives the anchors line alone, with no line feed after it.
    return normalised.isEmpty() ? line : line + QLatin1Char('\n') + normalised;
}

std::optional<QString> copyText(const Comment &comment, const QString &collapsedRule)
{
    // A collapsed comment has nothing to copy until the reader opens it.
    if (!collapsedRule.isEmpty())
        return std::nullopt;
    return plainText(comment);
}

QUrl topicWebUrl(const QString &origin, qint64 topicId)
{
    // The id enters the address only as a decimal integer.
    return boardWebUrl(origin, QStringLiteral("/topics/%1/").arg(topicId));
}

QUrl commentWebUrl(const QString &origin, qint64 topicId, qint64 no)
{
    QUrl url = topicWebUrl(origin, topicId);
    // The fragment is set only on a valid address, so an invalid origin stays invalid.
    if (url.isValid())
        url.setFragment(QStringLiteral("comment%1").arg(no));
    return url;
}

QString accessibleName(const Comment &comment, CommentUserStatus status, const QString &collapsedRule)
{
    // Parts are joined by single spaces; a blank name or time is left out, and at most one of own
    // comment or clipped is named.
    QStringList parts{QStringLiteral("No.%1").arg(comment.no)};
    if (!comment.name.trimmed().isEmpty())
        parts << comment.name.trimmed();
    if (!comment.postedAt.trimmed().isEmpty())
        parts << comment.postedAt.trimmed();
    if (comment.isLocal)
        parts << QStringLiteral("ローカル");
    if (status == CommentUserStatus::myComment)
        parts << QStringLiteral("自分のコメント");
    else if (status == CommentUserStatus::clipped)
        parts << QStringLiteral("クリップ済み");
    if (!collapsedRule.isEmpty())
        parts << QStringLiteral("ミュート中");
    return parts.join(QLatin1Char(' '));
}

QString accessibleText(const Comment &comment, const QString &collapsedRule)
{
    return collapsedRule.isEmpty() ? plainText(comment) : collapsedLine(collapsedRule);
}

QString collapsedLine(const QString &ruleLabel)
{
    return QStringLiteral("ミュートしたコメント（ルール: %1）").arg(ruleLabel);
}

} // namespace comment_text
