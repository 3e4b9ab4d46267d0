/*
 * Draws a comment's anchor numbers as rounded chips laid out by CommentLayout::layoutChips at the
 * widget's current width, and turns a press on a chip into onAnchorTap with the pointer's window
 * position. Height, painting and hit-testing each recompute the same layout, so they agree for any
 * given width.
 */
#include "ui/reading/anchorchips.h"

#include "ui/kit/colors.h"
#include "ui/kit/readingcolors.h"
#include "ui/kit/fonts.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

AnchorChips::AnchorChips(const QList<qint64> &anchors, std::function<bool(qint64)> anchorExists, QWidget *parent)
    : QWidget(parent), _anchors(anchors), _exists(std::move(anchorExists))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    // With a parent and no anchors the widget hides, so its layout gives it no space.
    setVisible(!anchors.isEmpty() || !parent); // no anchors: no space
}

int AnchorChips::heightForWidth(int width) const
{
    const auto laid = CommentLayout::layoutChips(_anchors, _exists, {}, width);
    // Height is the last chip's bottom rounded up plus CommentLayout::gap, e.g. a bottom of 41.3
    // gives 42 + gap; no chips gives 0.
    return laid.isEmpty() ? 0 : int(std::ceil(laid.last().rect.bottom())) + CommentLayout::gap;
}

void AnchorChips::paintChips(QPainter &p, const QList<CommentLayout::Chip> &chips, const QPalette &surface)
{
    // The method is static and works on whatever painter it is given, so save and restore hand
    // that painter back with its pen, brush, font and hints unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Fonts::ui(12, QFont::Medium));
    for (const auto &chip : chips) {
        QColor fill = chip.available ? Colors::blue() : readingcolors::on(surface, SystemColor::Grey);
        fill.setAlphaF(0.1f);
        p.setPen(QPen(chip.available ? Colors::blue() : readingcolors::on(surface, SystemColor::Grey3), 1));
        p.setBrush(fill);
        // Insetting by half a pixel keeps the 1-pixel outline inside the chip rect.
        p.drawRoundedRect(chip.rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(chip.available ? Colors::blue() : readingcolors::on(surface, SystemColor::SecondaryLabel));
        p.drawText(chip.rect, Qt::AlignCenter, QStringLiteral(">>%1").arg(chip.no));
    }
    p.restore();
}

void AnchorChips::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChips(p, chips(), palette());
}

void AnchorChips::mousePressEvent(QMouseEvent *event)
{
    for (const auto &chip : chips()) {
        // The first chip containing the press takes it and accepts the event even with no callback
        // set; a press between chips goes on to QWidget.
        if (chip.rect.contains(event->position())) {
            if (onAnchorTap)
                onAnchorTap(chip.no, mapTo(window(), event->position().toPoint()));
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
