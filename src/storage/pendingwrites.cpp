/*
 * Hands out the one process-wide PendingWrites, built on first call.
 */
#include "storage/pendingwrites.h"

PendingWrites &pendingWrites()
{
    static PendingWrites writes;
    return writes;
}
