#include "ui/kit/afterpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace afterpaint {

namespace {

const QEvent::Type runType = QEvent::Type(QEvent::registerEventType());

// Watches for the first paint, then runs the work from the event loop. A
// child of the context, so it goes (and the work with it) when the context does.
class PaintWatch : public QObject {
public:
    PaintWatch(QObject *context, std::function<void()> work) : QObject(context), _work(std::move(work)) {}

    bool event(QEvent *event) override
    {
        if (event->type() != runType)
            return QObject::event(event);
        const std::function<void()> work = std::move(_work);
        deleteLater();
        work();
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || _fired)
            return false;
        _fired = true;
        watched->removeEventFilter(this);
        // Posted at low priority: the rest of this frame, and whatever else
        // is waiting (input, the frame's own follow-ups), goes first.
        QCoreApplication::postEvent(this, new QEvent(runType), Qt::LowEventPriority);
        return false;
    }

private:
    std::function<void()> _work;
    bool _fired = false;
};

} // namespace

void run(QWidget *watched, QObject *context, std::function<void()> work)
{
    auto *watch = new PaintWatch(context, std::move(work));
    watched->installEventFilter(watch);
}

} // namespace afterpaint
