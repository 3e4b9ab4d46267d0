#pragma once
// Hands an address to the desktop's browser. When none can be opened the
// reader is told with a toast instead of pressing a button that does nothing.
#include <QUrl>

#include <functional>

class QWidget;

namespace browser {

inline const QString failedText = QStringLiteral("ブラウザを開けませんでした");

// Opens `url` (which the caller has checked with isWebUrl, or a local page it
// wrote); on failure shows the toast over `context`. Answers whether it opened.
bool open(QWidget *context, const QUrl &url);

// The opener; the desktop's by default. Tests put their own in place.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);
const Opener &opener();

} // namespace browser
