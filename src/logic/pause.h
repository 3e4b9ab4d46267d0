#pragma once
// A pause that belongs to an object. It ends when its time is up, soon after
// the object is destroyed, or when the application object goes, whichever
// comes first. A coroutine waiting on its owner's behalf then runs to its
// end (and finds its owner gone) instead of staying suspended with
// everything its frames hold: once the program is closing no timer fires.
#include <QCoroTask>
#include <QPointer>

#include <chrono>

class QObject;

// An owner already gone ends the pause at once.
QCoro::Task<> pauseFor(QPointer<const QObject> owner, std::chrono::milliseconds duration);
