#pragma once
// For the start-up benchmark: when LUMIE_REPORT_FIRST_PAINT is set, the
// program prints "first paint: <ms since the process started>" once the
// 新着 list has painted its first tile, and quits. Ordinary runs never set it.
class QWidget;

namespace firstpainthook {

bool requested();
// newList: the 新着 section's screen.
void arm(QWidget *newList);

} // namespace firstpainthook
