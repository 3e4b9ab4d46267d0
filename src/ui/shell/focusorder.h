#pragma once
// The order of the Tab key over the window's parts: every stop of the first
// part, then of the next, and round again. Within a part the stops keep the
// toolkit's chain order. A scroll area is no stop of its own: its content is.
#include <QList>

class QWidget;

namespace focusorder {

QList<QWidget *> stops(const QList<QWidget *> &parts);
// The stop after (or before) `current`; from outside every part, the first
// stop of the part after the one holding it (or of the first part).
QWidget *next(const QList<QWidget *> &parts, QWidget *current, bool forward);

} // namespace focusorder
