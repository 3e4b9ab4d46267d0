#pragma once
// Text from the board, a file or the reader, shown as the text it is.
#include <QString>

// A tooltip that shows `text` literally. A tooltip takes any text that looks
// like markup as rich text: a title "<b>x</b><img src=file:///...>" would
// show bold and make the program read the named file (or fetch the named
// address, telling its owner the title was looked at). Empty stays empty:
// no tooltip.
QString plainToolTip(const QString &text);
