#pragma once
// A stand-in for the desktop's notification service
// (org.freedesktop.Notifications): it records every notification it is
// sent and can "click" one, as a reader would. Tests register it on a
// private session bus; lumie-notify-listener on the real one.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };

    explicit StandInNotifications(QObject *parent = nullptr) : QObject(parent) {}

    // Takes the service's name and path on the bus; false when another holds them.
    bool registerOn(QDBusConnection bus);

    QList<Call> calls;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    std::function<void(const Call &)> onNotify;

    // What the reader does: clicks the notification (its default action).
    void click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint _lastId = 0;
};
