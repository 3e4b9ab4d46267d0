#pragma once
// The desktop's notifications, whatever shows them: the freedesktop
// notification service on Linux, the notification centre through the tray
// icon on macOS.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows one notification; `onClick` runs when the reader clicks it. Where
    // the desktop shows none, nothing is shown and nothing fails.
    virtual void notify(const QString &title, const QString &body, std::function<void()> onClick) = 0;
};

// This platform's notifier. `tray`: the icon whose messages stand in where
// the platform has nothing better (macOS); may be null.
std::unique_ptr<DesktopNotifier> makeSystemNotifier(QSystemTrayIcon *tray);
