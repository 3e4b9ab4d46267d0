/*
 * Paints parts of a comment tile into the rectangles a CommentLayout has computed: the thumbnail
 * box in its loaded, failed or loading state, the vote texts and the replies pill, the keyboard
 * focus frame, and the tooltip text for what the pointer is over. The only thing measured here is
 * the replies text's width, and it repeats the layout's arithmetic so that the icon, text and
 * chevron land inside the pill.
 */
#include "ui/reading/commentpaint.h"

#include "ui/kit/colors.h"
#include "ui/kit/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QColor withAlpha(QColor color, double alpha)
{
    // Returns a copy with its alpha replaced, not multiplied.
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

namespace comment_paint {

void thumbnail(QPainter &p, const QRectF &r, const QImage &thumb, bool failed, int spinStep, double dpr)
{
    // No box (no image URL) paints nothing.
    if (r.isEmpty())
        return;
    if (!thumb.isNull()) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(r, 8, 8);
        p.setClipPath(clip);
        // The image fills the whole rounded box, scaled with its aspect ratio kept and centred so
        // the overflow is clipped evenly. A 200×100 image in a 40×40 box becomes 80×40 and
        // overhangs 20 on each side.
        const QSizeF scaled = QSizeF(thumb.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(r.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), thumb);
        p.restore();
        return;
    }
    if (failed) {
        // A failed load shows the photo icon, thumbnailHeight in size, at the box's top left.
        p.drawPixmap(r.topLeft(), Icons::pixmap(IconRole::Photo, CommentLayout::thumbnailHeight, Colors::secondaryLabel(),
                                                dpr));
        return;
    }
    // Loading: a turning spinner of eight spokes, radius 10, in the fixed box.
    p.save();
    p.translate(r.left() + r.width() / 2, r.center().y());
    // Each spinStep turns the spinner one spoke, 45 degrees. The spokes' opacity rises from 0.25
    // to 0.88 around the circle.
    p.rotate(45 * spinStep);
    for (int i = 0; i < 8; ++i) {
        p.setPen(QPen(withAlpha(Colors::secondaryLabel(), 0.25 + 0.09 * i), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -5), QPointF(0, -10));
        p.rotate(45);
    }
    p.restore();
}

void bottomRow(QPainter &p, const CommentLayout &layout, const QColor &text, double dpr)
{
    p.setFont(layout.voteFont());
    // Plus is drawn in red, minus in the secondary colour for this text colour.
    p.setPen(Colors::red());
    p.drawText(layout.plusRect(), Qt::AlignCenter, layout.plusText());
    p.setPen(Colors::secondaryOn(text));
    p.drawText(layout.minusRect(), Qt::AlignCenter, layout.minusText());

    const QRectF pill = layout.repliesRect();
    if (pill.isEmpty())
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Colors::blue(), 0.1));
    // The pill is fully rounded, with a radius of half its height, filled with 10% blue.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    double x = pill.left() + 10;
    p.drawPixmap(QPointF(x, pill.center().y() - CommentLayout::repliesIconSize / 2.0),
                 Icons::pixmap(IconRole::Reply, CommentLayout::repliesIconSize, Colors::blue(), dpr));
    x += CommentLayout::repliesIconSize + 4;
    p.setFont(layout.repliesFont());
    p.setPen(Colors::blue());
    const double textWidth = QFontMetricsF(layout.repliesFont()).horizontalAdvance(layout.repliesText());
    // The text box is its advance plus 1; x then moves 2 past the text to the chevron, as in
    // CommentLayout's width.
    p.drawText(QRectF(x, pill.top(), textWidth + 1, pill.height()), Qt::AlignLeft | Qt::AlignVCenter, layout.repliesText());
    x += textWidth + 2;
    p.drawPixmap(QPointF(x, pill.center().y() - CommentLayout::chevronSize / 2.0),
                 Icons::pixmap(IconRole::ChevronRight, CommentLayout::chevronSize, Colors::blue(), dpr));
}

void focusMark(QPainter &p, const QRect &tileRect)
{
    p.save();
    p.setPen(QPen(Colors::blue(), 2));
    p.setBrush(Qt::NoBrush);
    // A frame inset 2 from the tile, plus a 4-wide solid bar down the left edge.
    p.drawRoundedRect(QRectF(tileRect).adjusted(2, 2, -2, -2), 6, 6);
    p.fillRect(QRectF(2, 2, 4, tileRect.height() - 4), Colors::blue());
    p.restore();
}

QString toolTip(const CommentLayout &layout, const CommentLayout::Hit &hit)
{
    switch (hit.kind) {
    case CommentLayout::HitKind::Link: return layout.links().at(hit.index).url;
    case CommentLayout::HitKind::Preview: return layout.previews().at(hit.index).url;
    case CommentLayout::HitKind::Thumbnail: return QStringLiteral("画像を開く");
    case CommentLayout::HitKind::PlusVote: return QStringLiteral("プラス評価");
    case CommentLayout::HitKind::MinusVote: return QStringLiteral("マイナス評価");
    case CommentLayout::HitKind::Replies: return QStringLiteral("返信を表示");
    case CommentLayout::HitKind::Collapsed: return QStringLiteral("クリックで表示");
    // Chips give no tooltip, the same as no hit.
    case CommentLayout::HitKind::Chip:
    case CommentLayout::HitKind::None: return QString();
    }
    return QString();
}

} // namespace comment_paint
