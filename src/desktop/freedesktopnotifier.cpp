/*
 * Shows notifications over the freedesktop D-Bus Notifications interface and routes their clicks
 * back. _connection() opens the session bus lazily and subscribes to the ActionInvoked and
 * NotificationClosed signals. notify() asks the service for its capabilities the first time, keeps
 * them, and then _send() issues Notify. Each click callback is kept in _clicks under the id the
 * service returned, until that notification is clicked or closed.
 */
#include "desktop/freedesktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lumieNotify, "lumie.notify")

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes.
const QString defaultAction = QStringLiteral("default");
} // namespace

// A bus given here replaces the session bus; without one, the session bus is taken on first use.
FreedesktopNotifier::FreedesktopNotifier(std::optional<QDBusConnection> bus, QObject *parent)
    : DesktopNotifier(parent), _bus(std::move(bus))
{
}

QDBusConnection &FreedesktopNotifier::_connection()
{
    if (!_bus)
        _bus = QDBusConnection::sessionBus();
    // _listening keeps the signal connections from being made twice. While the bus is disconnected
    // they are tried again at the next call.
    if (!_listening && _bus->isConnected()) {
        _listening = true;
        _bus->connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(_onActionInvoked(uint,QString)));
        _bus->connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(_onClosed(uint,uint)));
    }
    return *_bus;
}

void FreedesktopNotifier::notify(const QString &title, const QString &body, std::function<void()> onClick)
{
    if (!_connection().isConnected()) {
        qCDebug(lumieNotify).noquote() << QStringLiteral("🔕 [notify] no session bus: not shown: ") + body;
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    // Once a reply has arrived, later notifications go straight to Notify. Every notification
    // issued while the first GetCapabilities is still pending sends a query of its own.
    if (_capabilities) {
        _send(title, body, std::move(onClick));
        return;
    }
    // Whether the body is read as markup decides how it is written: asked once.
    const QDBusMessage ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(_connection().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, body, onClick = std::move(onClick)](QDBusPendingCallWatcher *call) mutable {
                // deleteLater is used because the watcher is the sender of the signal being
                // handled.
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    qCDebug(lumieNotify).noquote() << QStringLiteral("🔕 [notify] no notification service: ")
                            + reply.error().message();
                    // On an error _capabilities stays unset, so the next notify asks again.
                    emit failed(reply.error().message());
                    return;
                }
                _capabilities = reply.value();
                _send(title, body, std::move(onClick));
            });
}

void FreedesktopNotifier::_send(const QString &title, const QString &body, std::function<void()> onClick)
{
    const bool markup = _capabilities->contains(QStringLiteral("body-markup"));
    QStringList actions;
    // Without a callback, or on a service lacking actions, no action is offered and a click
    // reaches nothing.
    if (onClick && _capabilities->contains(QStringLiteral("actions")))
        actions << defaultAction << QStringLiteral("開く");
    QVariantMap hints;
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));

    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Notify's arguments are, in order: application name, replaces_id 0 for a new notification,
    // app icon (here the desktop entry), summary, body, actions, hints, and the expire timeout -1
    // for the server's default.
    message << QGuiApplication::applicationDisplayName() << uint(0) << desktopEntry << title
            // Titles come from the board: on a service that reads markup they are escaped.
            << (markup ? body.toHtmlEscaped() : body) << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(_connection().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, body, onClick = std::move(onClick)](QDBusPendingCallWatcher *call) mutable {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    qCDebug(lumieNotify).noquote() << QStringLiteral("🔕 [notify] refused: ") + reply.error().message();
                    emit failed(reply.error().message());
                    return;
                }
                const uint id = reply.value();
                qCDebug(lumieNotify).noquote() << QStringLiteral("🔔 [notify] #%1: %2").arg(id).arg(body);
                if (onClick)
                    _clicks.insert(id, std::move(onClick));
                emit shown(id);
            });
}

void FreedesktopNotifier::_onActionInvoked(uint id, const QString &action)
{
    // Any action of ours opens: the body's click and the "開く" button are one.
    const auto it = _clicks.find(id);
    if (it == _clicks.end())
        return; // another program's notification
    Q_UNUSED(action);
    // The callback is moved out and erased before it runs, so it runs at most once, even if it
    // leads to more notifications.
    const std::function<void()> click = std::move(it.value());
    _clicks.erase(it);
    click();
}

void FreedesktopNotifier::_onClosed(uint id, uint)
{
    // Removing an id that is not kept, such as one from another program, does nothing.
    _clicks.remove(id);
}
