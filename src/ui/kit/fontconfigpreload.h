#pragma once
// The toolkit reads the system's font configuration (a score of XML files
// and the font caches) the first time text is measured, on the thread that
// builds the window. Start-up has a thread of its own read it first, from
// before the toolkit is up, while the window is made; the first measurement
// then finds it read.
#include <thread>

namespace fontconfigpreload {

// The thread reading the configuration; an empty one where the toolkit does
// not use fontconfig. Join it before text is first measured: two readers
// would each read all of it.
std::jthread start();

} // namespace fontconfigpreload
