/*
 * Applies the isWebUrl rule to QUrl and text input. A rejected address comes back as an invalid
 * QUrl, which the text overload reads as false.
 */
#include "core/weburl.h"

bool isWebUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl webUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    return isWebUrl(url) ? url : QUrl();
}

bool isWebUrl(const QString &text) { return webUrl(text).isValid(); }

QUrl boardWebUrl(const QString &origin, const QString &path)
{
    QString base = origin.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path);
    return isWebUrl(url) ? url : QUrl();
}
