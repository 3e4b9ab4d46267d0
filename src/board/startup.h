#pragma once
// The guarded start-up block that runs after the window is prepared and
// before the interface root is installed.
#include <QCoroTask>

namespace startup {

// Reads board.ini, then in order: resolves the API base, initialises the file
// cache, makes sure the "📝マイコメント" label exists (the first database
// access) and loads the display settings. When a step fails the rest is
// skipped and the configured fallback base is assigned, even over a base
// already read from Drive; skipped steps keep their defaults. Never fails.
QCoro::Task<void> initializeServices();

} // namespace startup
