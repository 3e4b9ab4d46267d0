#pragma once
// lumie's own icon (the window's, the tray's), drawn from the bundled SVG at
// whatever size is asked, so it shows before and without an installed theme.
#include <QIcon>

namespace appicon {
QIcon icon();
}
