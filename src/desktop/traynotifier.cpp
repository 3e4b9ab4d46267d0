/*
 * Shows notifications as tray messages, and picks the notifier for the platform: tray messages on
 * macOS, the freedesktop notifier elsewhere. Only the latest message's click callback is kept.
 */
#include "desktop/traynotifier.h"

#include "desktop/appicon.h"
#if !defined(Q_OS_MACOS)
#include "desktop/freedesktopnotifier.h"
#endif

#include <utility>

TrayNotifier::TrayNotifier(QSystemTrayIcon *tray, QObject *parent) : DesktopNotifier(parent), _tray(tray)
{
    if (_tray)
        connect(_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // std::exchange empties _lastClick before calling it, so a second click on the same
            // message runs nothing.
            if (const std::function<void()> click = std::exchange(_lastClick, {}))
                click();
        });
}

void TrayNotifier::notify(const QString &title, const QString &body, std::function<void()> onClick)
{
    // No tray, or no tray messages on this platform: the notification is dropped and onClick is
    // never run.
    if (!_tray || !QSystemTrayIcon::supportsMessages())
        return;
    if (!_tray->isVisible())
        _tray->show();
    _lastClick = std::move(onClick);
    _tray->showMessage(title, body, appicon::icon());
}

std::unique_ptr<DesktopNotifier> makeSystemNotifier(QSystemTrayIcon *tray)
{
#if defined(Q_OS_MACOS)
    return std::make_unique<TrayNotifier>(tray);
#else
    Q_UNUSED(tray);
    return std::make_unique<FreedesktopNotifier>();
#endif
}
