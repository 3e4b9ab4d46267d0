#include "ui/kit/readingcolors.h"

#include "storage/settingsservice.h"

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

} // namespace readingcolors
