/*
 * Paints one comment with QPainter in a single widget: a header line, the word-wrapped body and,
 * when there is an image address, a labelled grey box. heightForWidth adds up the same pieces that
 * paintEvent draws and remembers the last width it measured. setFontSize clears that memory and
 * asks layouts to measure again; setHighlighted only repaints.
 */
#include "ui/reading/simplecommenttile.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QPainter>

namespace {
constexpr int kHeaderGap = 6;
constexpr int kImageGap = 8;
} // namespace

SimpleCommentTile::SimpleCommentTile(const Comment &comment, double fontSize, QWidget *parent)
    : QWidget(parent), _comment(comment), _fontSize(fontSize)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SimpleCommentTile::setFontSize(double fontSize)
{
    // An unchanged size keeps the cached height and skips the relayout.
    if (qFuzzyCompare(fontSize, _fontSize))
        return;
    _fontSize = fontSize;
    // -1 never matches a real width, so the next heightForWidth measures again.
    _cachedWidth = -1;
    updateGeometry();
    update();
}

void SimpleCommentTile::setHighlighted(bool on)
{
    if (on == _highlighted)
        return;
    _highlighted = on;
    update();
}

QString SimpleCommentTile::headerText() const
{
    return QStringLiteral("No.%1 %2 %3 \uFF0B%4 \u2212%5")
        .arg(_comment.no)
        .arg(_comment.name, _comment.postedAt)
        .arg(_comment.plus)
        .arg(_comment.minus);
}

QFont SimpleCommentTile::_bodyFont() const
{
    QFont f = Fonts::ui(12);
    f.setPointSizeF(_fontSize);
    return f;
}

QFont SimpleCommentTile::_headerFont() const
{
    QFont f = Fonts::ui(11);
    // The header is three points below the body but never under 9: a body of 10 gives a 9-point
    // header, and 14 gives 11.
    f.setPointSizeF(qMax(9.0, _fontSize - 3));
    return f;
}

int SimpleCommentTile::_bodyHeight(int textWidth) const
{
    const QFontMetrics fm(_bodyFont());
    // The very tall box lets word wrap alone decide the height. The width is at least 1, so even a
    // very narrow tile can be measured.
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(1, textWidth), 1 << 20), Qt::TextWordWrap, _comment.body);
    return r.height();
}

int SimpleCommentTile::heightForWidth(int width) const
{
    if (width == _cachedWidth)
        return _cachedHeight;
    const int textWidth = width - 2 * kPadding;
    // With a 16-pixel header line and a 40-pixel body, a tile with no image is 12+16+6+40+12 = 86
    // pixels tall; an image adds 8+90.
    int h = kPadding + QFontMetrics(_headerFont()).height() + kHeaderGap + _bodyHeight(textWidth);
    if (_comment.imageUrl && !_comment.imageUrl->isEmpty())
        h += kImageGap + kImageHeight;
    h += kPadding;
    _cachedWidth = width;
    _cachedHeight = h;
    return h;
}

void SimpleCommentTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (_highlighted)
        p.fillRect(rect(), QColor(255, 204, 0, 60));
    const int textWidth = width() - 2 * kPadding;
    int y = kPadding;

    p.setFont(_headerFont());
    const QFontMetrics hm(_headerFont());
    p.setPen(Colors::secondaryLabel());
    p.drawText(QRect(kPadding, y, textWidth, hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               hm.elidedText(headerText(), Qt::ElideRight, textWidth));
    y += hm.height() + kHeaderGap;

    const int bodyHeight = _bodyHeight(textWidth);
    p.setFont(_bodyFont());
    p.setPen(Colors::label());
    p.drawText(QRect(kPadding, y, textWidth, bodyHeight), Qt::TextWordWrap, _comment.body);
    y += bodyHeight;

    if (_comment.imageUrl && !_comment.imageUrl->isEmpty()) {
        y += kImageGap;
        const QRect box(kPadding, y, kImageWidth, kImageHeight);
        p.fillRect(box, Colors::grey6());
        p.setPen(Colors::separator());
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(Colors::secondaryLabel());
        p.setFont(_headerFont());
        p.drawText(box, Qt::AlignCenter, QStringLiteral("画像"));
    }
    p.setPen(Colors::separator());
    // The separator is drawn on the last pixel row, inside the height that heightForWidth reports.
    p.drawLine(0, height() - 1, width(), height() - 1);
}
