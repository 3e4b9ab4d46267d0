#pragma once
// Notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus. Every call is
// asynchronous: a missing or slow service never holds the window up, and
// where no service answers nothing is shown.
#include "desktop/desktopnotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

#include <optional>

class FreedesktopNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    // bus: none for the session bus, joined at the first notification (not
    // at start, where nothing needs it yet).
    explicit FreedesktopNotifier(std::optional<QDBusConnection> bus = std::nullopt, QObject *parent = nullptr);

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override;

    // Notifications shown and not yet clicked or closed.
    int pending() const { return int(_clicks.size()); }

signals:
    // The service showed a notification under this id.
    void shown(uint id);
    // It could not be shown (no bus, no service, a refusal).
    void failed(const QString &reason);

private slots:
    void _onActionInvoked(uint id, const QString &action);
    void _onClosed(uint id, uint reason);

private:
    void _send(const QString &title, const QString &body, std::function<void()> onClick);
    QDBusConnection &_connection();

    std::optional<QDBusConnection> _bus;
    bool _listening = false;
    std::optional<QStringList> _capabilities; // asked once, at the first notification
    QHash<uint, std::function<void()>> _clicks;
};
