#pragma once
// Work the first frame does not need, run once a widget has painted for the
// first time: start-up shows the window first and fills in the rest after.
#include <functional>

class QObject;
class QWidget;

namespace afterpaint {

// Runs `work` once, from the event loop, after `watched` has painted; never
// when `context` has gone by then. A widget that is never painted (never
// shown) never runs it.
void run(QWidget *watched, QObject *context, std::function<void()> work);

} // namespace afterpaint
