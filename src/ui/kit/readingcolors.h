#pragma once
// The reading colours: the reader's chosen background and the text colour
// that reads on it (SettingsService), whatever the desktop's appearance.
// Every surface that shows a comment (the topic view, the reply list, ...)
// takes them from here, so a comment never reads dark on dark or light on light.
class QWidget;
class SettingsService;

namespace readingcolors {

// Window and Base take the background; WindowText and Text the text colour.
// Children that draw with their palette (comment tiles) inherit them.
void apply(QWidget *surface, const SettingsService &settings);

} // namespace readingcolors
