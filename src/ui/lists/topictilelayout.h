#pragma once
// Where a topic row puts what it shows at a width: the thumbnail square, the
// title wrapped to at most two lines (the last elided), the count line, the
// remove button and the spinner, and the row's height. Pure layout from the
// fonts, tested without a window. A list lays its rows out many times over
// (size hints, height for width, resizes, paints) and shaping the title each
// time is most of a list's cost: the last few layouts are kept.
#include <QFont>
#include <QRect>
#include <QStringList>

#include <vector>

class TopicTileLayout {
public:
    static constexpr int padLeft = 16; // room for the cached bar and some air
    static constexpr int padRight = 12;
    static constexpr int padY = 10;
    static constexpr int gap = 12;
    static constexpr int lineGap = 4;
    static constexpr int removeSize = 28;
    static constexpr int spinnerSize = 20;
    static constexpr int thumbSize = 60;
    static constexpr int titleMaxLines = 2;
    static constexpr int inlineDraftRoom = 22;

    // What a layout is made from.
    struct Key {
        int width = 0;
        bool bold = false;
        int fontSize = 0;
        bool remove = false;
        bool opening = false;
        bool draft = false;
        bool thumbnail = true;
        QString title;
        bool operator==(const Key &) const = default;
    };
    struct Geometry {
        Key key;
        QRect thumb; // empty without a thumbnail
        int textLeft = 0;
        int textWidth = 0;
        QStringList titleLines;
        int lineHeight = 0;
        int titleTop = 0;
        int countTop = 0;
        int countHeight = 0;
        int height = 0;
        QRect remove;
        QRect spinner;
    };

    // `titleFont` and `countFont` belong to the key (its boldness and font size).
    const Geometry &at(const Key &key, const QFont &titleFont, const QFont &countFont) const;

    // The height of a row whose title takes `titleHeight` and count line `countHeight`.
    static int heightFor(bool thumbnail, int titleHeight, int countHeight);
    // Up to `maxLines` lines of `text` in `width`, the last one cut with an ellipsis.
    static QStringList wrapTitle(const QString &text, const QFont &font, int width, int maxLines);

private:
    static constexpr size_t kept = 3;
    mutable std::vector<Geometry> _known; // newest first
};
