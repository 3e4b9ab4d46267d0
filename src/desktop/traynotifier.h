#pragma once
// Notifications as the tray icon's messages: on macOS Qt hands them to the
// notification centre. The icon is shown while a message needs it.
#include "desktop/desktopnotifier.h"

#include <QPointer>
#include <QSystemTrayIcon>

class TrayNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    explicit TrayNotifier(QSystemTrayIcon *tray, QObject *parent = nullptr);
    void notify(const QString &title, const QString &body, std::function<void()> onClick) override;

private:
    QPointer<QSystemTrayIcon> _tray;
    std::function<void()> _lastClick; // a message replaces the one before it
};
