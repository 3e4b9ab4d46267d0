#include "firstpainthook.h"

#include "ui/lists/topiclistscreen.h"
#include "ui/lists/topictile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace firstpainthook {

namespace {

// Milliseconds since this process started, from its start time in
// /proc/self/stat (Linux); -1 elsewhere. The parent also times from its
// side; this figure is for reading the logs.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold spaces) start after ") ".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22: starttime
    timespec up{};
    clock_gettime(CLOCK_BOOTTIME, &up);
    const double upMs = double(up.tv_sec) * 1000.0 + double(up.tv_nsec) / 1e6;
    return upMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class PaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_reported) {
            _reported = true;
            // Once this paint is done and on screen.
            QTimer::singleShot(0, qApp, [] {
                std::printf("first paint: %.1f ms\n", msSinceProcessStart());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _reported = false;
};

} // namespace

bool requested() { return qEnvironmentVariableIsSet("LUMIE_REPORT_FIRST_PAINT"); }

void arm(QWidget *newList)
{
    auto *list = qobject_cast<TopicListScreen *>(newList);
    if (!list)
        return;
    auto *watch = new PaintWatch(list);
    auto watchFirstTile = [list, watch] {
        const QList<TopicTile *> tiles = list->tiles();
        if (!tiles.isEmpty())
            tiles.first()->installEventFilter(watch);
    };
    watchFirstTile();
    QObject::connect(list, &TopicListScreen::listChanged, watch, watchFirstTile);
}

} // namespace firstpainthook
