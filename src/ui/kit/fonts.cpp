#include "ui/kit/fonts.h"

#include <QApplication>
#include <QFontMetrics>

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

void Fonts::warmUp()
{
    // Kana, kanji, digits and Latin: what a list of topics shows, in the
    // application's font and in the headings' weight (lists' and bars'
    // titles), both drawn by the first frame. The heavier face is the one
    // every weight above regular is drawn from.
    const QString sample = QStringLiteral("新着トピックのコメント 2024/01/01 12:34 abc");
    (void)QFontMetrics(ui(13)).horizontalAdvance(sample);
    (void)QFontMetrics(ui(16, QFont::DemiBold)).horizontalAdvance(sample);
}
