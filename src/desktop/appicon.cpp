#include "desktop/appicon.h"

static void initAppIconResources()
{
    // The resource lives in a static library; without a reference the linker drops it.
    Q_INIT_RESOURCE(app_icon);
}

namespace appicon {

QIcon icon()
{
    static const bool loaded = [] {
        initAppIconResources();
        return true;
    }();
    Q_UNUSED(loaded);
    return QIcon(QStringLiteral(":/lumie/lumie.svg"));
}

} // namespace appicon
