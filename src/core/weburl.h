#pragma once
#include <QString>
#include <QUrl>

// The one rule for addresses that come from the board, a file or the user:
// only an absolute http or https address with a host is ever loaded or handed
// to the browser. Anything else (javascript:, file:, data:, ftp:, relative
// text) could make an outside input decide what the machine opens.
bool isWebUrl(const QUrl &url);
bool isWebUrl(const QString &text);

// The address in `text` (surrounding spaces ignored) when it passes
// isWebUrl, otherwise an invalid QUrl.
QUrl webUrl(const QString &text);

// A page of the board's web site: `origin` (surrounding spaces and trailing
// slashes dropped, as a configured origin may end in one) followed by `path`,
// which starts with "/". An invalid QUrl when the result fails isWebUrl.
QUrl boardWebUrl(const QString &origin, const QString &path);
