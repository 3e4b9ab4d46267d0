/*
 * Copies the reader's background and text colours from the settings into a widget's palette. It
 * also chooses system colours by the lightness of a palette's Base colour.
 */
#include "ui/kit/readingcolors.h"

#include "storage/settingsservice.h"

#include <QPalette>
#include <QWidget>

namespace readingcolors {

void apply(QWidget *surface, const SettingsService &settings)
{
    const QColor background = settings.backgroundColor();
    const QColor text = settings.getTextColor();
    QPalette pal = surface->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        pal.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        pal.setColor(role, text);
    surface->setPalette(pal);
}

// Lightness below 0.5 counts as dark, so exactly 0.5 counts as light.
bool isDark(const QPalette &palette) { return palette.color(QPalette::Base).lightnessF() < 0.5; }

QColor on(const QPalette &palette, SystemColor role) { return Colors::get(role, isDark(palette)); }

} // namespace readingcolors
