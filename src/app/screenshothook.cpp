#include "screenshothook.h"

#include "logic/topicliststate.h"
#include "ui/lists/topiclistscreen.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace screenshothook {

namespace {
// Time for thumbnails and painting to settle after the list has loaded.
constexpr int settleMs = 2000;
// A list that never reports still gets its picture taken.
constexpr int giveUpMs = 30000;
// A 新着 section that is not a list screen: taken this long after start.
constexpr int fallbackMs = 3000;
} // namespace

QString requestedPath()
{
    return qEnvironmentVariable("LUMIE_SCREENSHOT");
}

void arm(QWidget *window, QWidget *newList, const QString &path)
{
    QPointer<QWidget> target(window);
    auto taken = std::make_shared<bool>(false);
    auto take = [target, path, taken] {
        if (*taken)
            return;
        *taken = true;
        QTimer::singleShot(settleMs, qApp, [target, path] {
            const bool ok = target && target->grab().save(path, "PNG");
            if (ok)
                std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
            else
                std::fprintf(stderr, "screenshot: could not write %s\n", qPrintable(path));
            std::fflush(stdout);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    };

    auto *list = qobject_cast<TopicListScreen *>(newList);
    if (!list) {
        QTimer::singleShot(fallbackMs, qApp, take);
        return;
    }
    auto loaded = [list] {
        return !list->tiles().isEmpty() && !list->showsLoadingSpinner() && !list->state().isFetching();
    };
    if (loaded())
        take();
    const auto check = [loaded, take] {
        if (loaded())
            take();
    };
    QObject::connect(list, &TopicListScreen::listChanged, qApp, check);
    QObject::connect(&list->state(), &TopicListState::fetchingChanged, qApp, check);
    QTimer::singleShot(giveUpMs, qApp, take);
}

} // namespace screenshothook
