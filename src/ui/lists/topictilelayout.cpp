/*
 * Works out a topic row's geometry from its width, fonts and flags. wrapTitle shapes the title
 * with QTextLayout. at() places the remove button and spinner leftward from the right edge and the
 * thumbnail from the left. It then wraps the title in the width left over and centres the text
 * block and thumbnail vertically. The last few geometries are kept newest first, and at() returns
 * a reference into that store.
 */
#include "ui/lists/topictilelayout.h"

#include <QFontMetrics>
#include <QTextLayout>

QStringList TopicTileLayout::wrapTitle(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // A zero or negative width gets the whole text back as one unwrapped line.
    if (width <= 0)
        return {text};
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2, the first shaped line is kept as is and the second takes all remaining
        // text, elided to the width.
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes the rest, elided.
            lines << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimmed so the space at a wrap point is not part of the line.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // If no line was made, one empty line keeps the title one line high.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

int TopicTileLayout::heightFor(bool thumbnail, int titleHeight, int countHeight)
{
    const int textHeight = titleHeight + lineGap + countHeight;
    // Title 40 and count 16 give text 60; with a thumbnail max(60, 60) plus 20 padding makes 80.
    return padY * 2 + (thumbnail ? qMax(thumbSize, textHeight) : textHeight);
}

const TopicTileLayout::Geometry &TopicTileLayout::at(const Key &key, const QFont &titleFont,
                                                     const QFont &countFont) const
{
    for (const Geometry &known : _known) {
        if (known.key == key)
            return known;
    }
    Geometry g;
    g.key = key;
    int right = key.width - padRight;
    if (key.remove) {
        g.remove = QRect(right - removeSize, 0, removeSize, removeSize);
        right -= removeSize + 4;
    }
    if (key.opening) {
        g.spinner = QRect(right - spinnerSize, 0, spinnerSize, spinnerSize);
        right -= spinnerSize + 8;
    }
    g.textLeft = padLeft;
    if (key.thumbnail) {
        g.thumb = QRect(padLeft, padY, thumbSize, thumbSize);
        g.textLeft = padLeft + thumbSize + gap + 4; // the badges reach out a little
    }
    // Never under 40, however little room the buttons leave.
    g.textWidth = qMax(40, right - g.textLeft);
    // Room for the inline draft badge when there is no thumbnail to carry it.
    const bool inlineDraft = !key.thumbnail && key.draft;
    g.titleLines = wrapTitle(key.title, titleFont, g.textWidth - (inlineDraft ? inlineDraftRoom : 0), titleMaxLines);
    g.lineHeight = QFontMetrics(titleFont).lineSpacing();
    const int titleHeight = g.lineHeight * int(g.titleLines.size());
    g.countHeight = QFontMetrics(countFont).lineSpacing();
    const int textHeight = titleHeight + lineGap + g.countHeight;
    const int content = key.thumbnail ? qMax(thumbSize, textHeight) : textHeight;
    g.height = heightFor(key.thumbnail, titleHeight, g.countHeight);
    // A thumbnail of 60 with text 20 + 4 + 16 = 40 gives titleTop 10 + 10 = 20.
    g.titleTop = padY + (content - textHeight) / 2;
    g.countTop = g.titleTop + titleHeight + lineGap;
    if (key.thumbnail)
        g.thumb.moveTop(padY + (content - thumbSize) / 2);
    g.remove.moveTop((g.height - removeSize) / 2);
    g.spinner.moveTop((g.height - spinnerSize) / 2);
    // The oldest entry leaves when the store is full. Inserting at the front can move the others,
    // so a reference from an earlier call is only to be used before the next call that misses.
    if (_known.size() == kept)
        _known.pop_back();
    _known.insert(_known.begin(), std::move(g));
    return _known.front();
}
