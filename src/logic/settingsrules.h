#pragma once
// What the settings screen shows, free of widgets: the background choices
// and which one is selected, the slider's range and caption, the preview's
// colours, and where the colour circles go in a pane of a given width.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <array>

namespace settings_rules {

// The seven background colours offered, in order (ARGB).
inline constexpr std::array<quint32, 7> backgroundChoices{0xFFFFFFFF, 0xFFF5F5DC, 0xFFE0F7FA, 0xFFFFF3E0,
                                                          0xFFF3E5F5, 0xFFFAFAFA, 0xFF121212};
// The choice whose ARGB value equals `argb`, or -1: a stored colour that is
// not offered selects none.
int selectedChoice(quint32 argb);

// Relative luminance below 0.5 (the same rule that picks white text).
bool isDark(const QColor &color);

// The slider runs over whole points.
inline constexpr int minFontSize = 10;
inline constexpr int maxFontSize = 24;
// The slider position showing `fontSize`: rounded and kept within the range.
int sliderValue(double fontSize);
// "現在のサイズ: 16.0": one decimal.
QString sizeCaption(double fontSize);

// The preview's header line (white at 70 % on dark, black at 54 % on light) and its text.
QColor previewHeaderColor(bool dark);
QColor previewTextColor(bool dark);

// Colour circles of `diameter` in rows `spacing` apart both ways, each row
// centred in `width`, wrapping when the next circle would not fit; at least
// one per row. Top-left corners, in order.
QList<QPoint> swatchPositions(int width, int count, int diameter, int spacing);
// The height those rows take.
int swatchRowsHeight(int width, int count, int diameter, int spacing);

} // namespace settings_rules
