#include "ui/kit/fontconfigpreload.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace fontconfigpreload {

std::jthread start()
{
#if defined(__linux__)
    // fontconfig comes with the toolkit's own libraries: looked up there
    // rather than linked, for one call.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        return std::jthread([init] { (void)init(); });
#endif
    return {};
}

} // namespace fontconfigpreload
