// lumie-notify-listener: a stand-in notification service on the session bus
// that prints every notification it is sent, one line each, so a headless
// session (Xvfb, a private bus) can show what lumie told the desktop.
// --click-after S clicks each notification S seconds after it came.
#include "standinnotifications.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the desktop notifications sent on the session bus."));
    parser.addHelpOption();
    const QCommandLineOption clickAfter(QStringLiteral("click-after"),
                                        QStringLiteral("Click each notification after <seconds>."), QStringLiteral("seconds"));
    parser.addOption(clickAfter);
    parser.process(app);

    StandInNotifications service;
    if (!service.registerOn(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "lumie-notify-listener: cannot take org.freedesktop.Notifications on the session bus\n");
        return 1;
    }
    const int clickMs = parser.isSet(clickAfter) ? int(parser.value(clickAfter).toDouble() * 1000) : -1;
    service.onNotify = [&service, clickMs](const StandInNotifications::Call &call) {
        std::printf("%s notification #%u app=\"%s\" icon=\"%s\" summary=\"%s\" body=\"%s\" actions=[%s] desktop-entry=\"%s\"\n",
                    qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), call.id, qPrintable(call.appName),
                    qPrintable(call.icon), qPrintable(call.summary), qPrintable(call.body),
                    qPrintable(call.actions.join(QLatin1Char(','))),
                    qPrintable(call.hints.value(QStringLiteral("desktop-entry")).toString()));
        std::fflush(stdout);
        if (clickMs >= 0) {
            const uint id = call.id;
            QTimer::singleShot(clickMs, &service, [&service, id] {
                std::printf("clicked notification #%u\n", id);
                std::fflush(stdout);
                service.click(id);
            });
        }
    };
    std::printf("lumie-notify-listener: listening\n");
    std::fflush(stdout);
    return app.exec();
}
