#pragma once
// Writes still waiting on a timer (a debounced reading position, the window
// geometry, a composer's draft). Each owner registers how to perform its
// write at once, for as long as the returned Subscription lives:
//     _flushSub = pendingWrites().listen([this] { _saveNow(); });
// Every way of quitting calls flushAll() before the window goes, so nothing
// the user did in the last half second is lost.
#include "storage/notifiers.h"

class PendingWrites : public Observable {
public:
    // Runs every registered write now, in registration order.
    void flushAll() { notifyListeners(); }
};

PendingWrites &pendingWrites();
