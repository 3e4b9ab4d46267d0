/*
 * Keeps one replaceable opener in a function-local static; open tries it, or else the
 * desktop-services opener when none is set, and on failure shows the failure toast over the
 * context.
 */
#include "ui/kit/browser.h"

#include "ui/kit/apptoast.h"

#include <QDesktopServices>

namespace browser {

namespace {
Opener &slot()
{
    static Opener o;
    return o;
}
} // namespace

void setOpener(Opener opener) { slot() = std::move(opener); }

const Opener &opener()
{
    static const Opener desktop = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return slot() ? slot() : desktop;
}

bool open(QWidget *context, const QUrl &url)
{
    if (opener()(url))
        return true;
    AppToast::instance().show(context, failedText);
    return false;
}

} // namespace browser
