#pragma once
// The UI typeface. "Noto Sans CJK JP" is named explicitly because the
// locale-driven fallback may pick the Chinese glyph forms; emoji come from
// "Noto Color Emoji". Sizes are logical pixels so a 13-point caption looks the
// same on macOS and Linux.
#include <QFont>
#include <QStringList>

class Fonts {
public:
    static QStringList families(); // {"Noto Sans CJK JP", "Noto Color Emoji"}
    // A UI font of the given size in points (logical pixels) and weight.
    static QFont ui(int pointSize, QFont::Weight weight = QFont::Normal);
    // Makes the UI font the application default (13 points).
    static void applyToApplication();
    // Gives `font` the UI families, keeping its size and weight.
    static void applyFamilies(QFont &font);
    // Reads the font list and opens the regular and heavier faces, readied
    // for Japanese text in sizes the first frame draws, so that frame does
    // not: for a time the thread would wait anyway.
    static void warmUp();
};
