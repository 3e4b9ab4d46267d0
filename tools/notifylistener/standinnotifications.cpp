#include "standinnotifications.h"

bool StandInNotifications::registerOn(QDBusConnection bus)
{
    // The path is exported before the name is taken. The && skips requesting the name when the
    // path cannot be registered.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint StandInNotifications::Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                                  const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
{
    // A nonzero replacesId keeps that id and leaves the counter alone; otherwise the counter moves
    // first, so new ids start at 1 and 0 stays "none".
    Call call{appName, replacesId, icon, summary, body, actions, hints, timeout, replacesId ? replacesId : ++_lastId};
    calls.append(call);
    if (onNotify)
        onNotify(call);
    return call.id;
}

QString StandInNotifications::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("lumie");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("lumie-notify-listener");
}
