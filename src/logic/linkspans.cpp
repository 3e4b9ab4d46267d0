/*
 * Splits a comment body into alternating plain and link spans by walking every match of one
 * compiled URL pattern.
 */
#include "logic/linkspans.h"

#include <QRegularExpression>
#include <QUrl>

const QRegularExpression &urlPattern()
{
    // Unicode properties so that \s means every white space, not ASCII only.
    static const QRegularExpression pattern(QStringLiteral("https?://[^\\s\u3000]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QList<LinkSpan> linkSpans(const QString &body)
{
    QList<LinkSpan> spans;
    qsizetype previousEnd = 0;
    auto matches = urlPattern().globalMatch(body);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const auto start = match.capturedStart();
        if (start > previousEnd)
            spans.append({int(previousEnd), body.mid(previousEnd, start - previousEnd), false});
        spans.append({int(start), match.captured(), true});
        previousEnd = match.capturedEnd();
    }
    if (previousEnd < body.size())
        spans.append({int(previousEnd), body.mid(previousEnd), false});
    return spans;
}

