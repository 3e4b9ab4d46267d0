/*
 * Pure helpers for the settings screen: finding a background color among the choices, deciding
 * text colors by luminance, mapping font sizes to the slider, and laying out color swatches in
 * centered rows.
 */
#include "logic/settingsrules.h"

#include "storage/settingsservice.h"

#include <algorithm>
#include <cmath>

namespace settings_rules {

int selectedChoice(quint32 argb)
{
    const auto it = std::find(backgroundChoices.begin(), backgroundChoices.end(), argb);
    // -1 when the color is not one of the choices.
    return it == backgroundChoices.end() ? -1 : int(it - backgroundChoices.begin());
}

bool isDark(const QColor &color) { return SettingsService::relativeLuminance(color) < 0.5; }

int sliderValue(double fontSize)
{
    if (!std::isfinite(fontSize))
        return minFontSize;
    // 14.6 rounds to 15; out-of-range sizes are clamped before rounding, and a NaN or infinite
    // size gives minFontSize.
    return std::clamp(int(std::lround(std::clamp(fontSize, double(minFontSize), double(maxFontSize)))), minFontSize,
                      maxFontSize);
}

QString sizeCaption(double fontSize)
{
    return QStringLiteral("現在のサイズ: ") + QString::number(fontSize, 'f', 1);
}

QColor previewHeaderColor(bool dark)
{
    return dark ? QColor(255, 255, 255, qRound(0.70 * 255)) : QColor(0, 0, 0, qRound(0.54 * 255));
}

QColor previewTextColor(bool dark) { return dark ? QColor(Qt::white) : QColor(Qt::black); }

namespace {
int perRow(int width, int diameter, int spacing)
{
    // Width 200, diameter 40 and spacing 10 give 210 / 50 = 4 columns; the result is at least 1
    // even when the width is narrower than a swatch.
    return std::max(1, (width + spacing) / (diameter + spacing));
}
} // namespace

QList<QPoint> swatchPositions(int width, int count, int diameter, int spacing)
{
    QList<QPoint> out;
    const int columns = perRow(width, diameter, spacing);
    for (int first = 0, row = 0; first < count; first += columns, ++row) {
        const int inRow = std::min(columns, count - first);
        const int rowWidth = inRow * diameter + (inRow - 1) * spacing;
        // Each row is centered: with 4 columns in 200, a full row starts at 5 and a lone last
        // swatch at 80; a row wider than the width starts at 0.
        const int left = std::max(0, (width - rowWidth) / 2);
        for (int i = 0; i < inRow; ++i)
            out.append(QPoint(left + i * (diameter + spacing), row * (diameter + spacing)));
    }
    return out;
}

int swatchRowsHeight(int width, int count, int diameter, int spacing)
{
    if (count <= 0)
        return 0;
    const int columns = perRow(width, diameter, spacing);
    const int rows = (count + columns - 1) / columns;
    // Five swatches at 4 per row make 2 rows: 2 × 40 + 10 = 90.
    return rows * diameter + (rows - 1) * spacing;
}

} // namespace settings_rules
