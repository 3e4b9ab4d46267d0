#pragma once
// The demo's headless screenshot: when LUMIE_SCREENSHOT names a PNG file,
// the window is grabbed into it once the 新着 list has loaded, and the
// program then quits (exit status 1 when the file could not be written).
// Used by `./dev run` without a display; ordinary runs never set it.
#include <QString>

class QWidget;

namespace screenshothook {

QString requestedPath();
// window: what is grabbed; newList: the 新着 section's screen.
void arm(QWidget *window, QWidget *newList, const QString &path);

} // namespace screenshothook
