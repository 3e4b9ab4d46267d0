#pragma once
// Start-up waits for the Drive file (up to 12 s offline) with the window
// already on screen. Closing the window in that time ends the wait at once,
// so that the program ends instead of running on without a window.
#include <QCoroTask>

#include <functional>

class QWidget;

namespace startupwait {

// Runs `task` in a local event loop until it ends (true) or `window` is
// closed first (false). A task left unfinished is abandoned: the caller
// ends the program without resuming it. When the task has to wait,
// `meanwhile` runs once in that time, after what the task and the window
// have already queued (its request, its first paint).
bool runUnlessClosed(QWidget *window, QCoro::Task<void> task, std::function<void()> meanwhile = {});

} // namespace startupwait
