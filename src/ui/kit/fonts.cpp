#include "ui/kit/fonts.h"

#include <QApplication>

QStringList Fonts::families()
{
    return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Color Emoji")};
}

void Fonts::applyFamilies(QFont &font)
{
    font.setFamilies(families());
}

QFont Fonts::ui(int pointSize, QFont::Weight weight)
{
    QFont font;
    applyFamilies(font);
    font.setPixelSize(pointSize);
    font.setWeight(weight);
    return font;
}

void Fonts::applyToApplication()
{
    QApplication::setFont(ui(13));
}
