#pragma once
// The reading colours: the reader's chosen background and the text colour
// that reads on it (SettingsService), whatever the desktop's appearance.
// Every surface that shows a comment (the topic view, the reply list, ...)
// takes them from here, so a comment never reads dark on dark or light on light.
#include "ui/kit/colors.h"

#include <QColor>

class QPalette;
class QWidget;
class SettingsService;

namespace readingcolors {

// Window and Base take the background; WindowText and Text the text colour.
// Children that draw with their palette (comment tiles) inherit them.
void apply(QWidget *surface, const SettingsService &settings);

// Whether a surface with this palette reads as dark: its background, not the
// desktop's appearance, decides (a black page under a light desktop is dark).
bool isDark(const QPalette &palette);
// A system colour in the appearance of the surface it is painted on: a link
// card on the black page takes the dark grey, not the desktop's light one.
QColor on(const QPalette &palette, SystemColor role);

} // namespace readingcolors
