/*
 * Each accessor hands out its own function-local static notifier, built on first call and shared
 * by the whole process.
 */
#include "storage/notifiers.h"

CounterNotifier &historyUpdateNotifier()
{
    static CounterNotifier n;
    return n;
}

CounterNotifier &clipsUpdateNotifier()
{
    static CounterNotifier n;
    return n;
}

CounterNotifier &draftsUpdateNotifier()
{
    static CounterNotifier n;
    return n;
}
