#pragma once
// Start-up loads Qt's SQLite driver (a plugin and the SQLite library it
// links) on a thread of its own while the window paints, so that the
// database's first open finds it loaded instead of loading it then.
#include <thread>

namespace sqldriverpreload {

// The thread doing the load; it is joined when the returned object goes.
std::jthread start();

} // namespace sqldriverpreload
