#pragma once
// Splitting a comment body into plain runs and web links, and the check that
// decides whether a link from the board may be handed to the browser.
#include <QList>
#include <QString>

class QRegularExpression;
class QUrl;

struct LinkSpan {
    int start = 0;  // offset in the body, UTF-16 units
    QString text;
    bool isLink = false;
    bool operator==(const LinkSpan &) const = default;
};

// "https?://[^\s　]+", compiled once per process. Lower-case scheme only.
const QRegularExpression &urlPattern();

// Plain and link spans in body order; an empty body gives none, a body
// without links one plain span.
QList<LinkSpan> linkSpans(const QString &body);

