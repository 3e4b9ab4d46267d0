#include "ui/kit/plaintext.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // Escaped and wrapped as a paragraph: shown as rich text whose only markup
    // is our own, with the line breaks kept.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
