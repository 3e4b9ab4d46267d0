#pragma once
// What the reading view hands each of its parts: the topic's controller, the
// comments it displays, the widget that sheets and toasts are shown over, and
// a few requests. Parts never see the view's own state.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class DisplayedComments;
class TopicDetailController;

struct ReadingContext {
    std::shared_ptr<TopicDetailController> controller;
    const DisplayedComments *displayed = nullptr;
    QWidget *view = nullptr;
    // False once the view is being destroyed (a coroutine may resume inside
    // its destructor, while the controller is disposed).
    std::function<bool()> alive;
    // Something shown changed: the view draws again.
    std::function<void()> redraw;

    // Runs `action` after `delayMs` (0: after the next frame) unless the
    // part or the view went meanwhile.
    void afterFrames(const QObject *part, int delayMs, std::function<void()> action) const
    {
        QTimer::singleShot(delayMs, part, [alive = alive, action = std::move(action)] {
            if (alive())
                action();
        });
    }
    void afterFrame(const QObject *part, std::function<void()> action) const
    {
        afterFrames(part, 0, std::move(action));
    }
};
