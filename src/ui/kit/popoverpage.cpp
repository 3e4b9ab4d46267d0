/*
 * Makes a transparent ModalPage whose panel is a rounded, shadowed card around the content, placed
 * by layoutPanel at a rectangle the caller gives. A hover origin turns on mouse tracking, so the
 * page closes once the pointer leaves both the origin and the card. A press on the origin clears
 * it instead, leaving a page that closes on a click outside.
 */
#include "ui/kit/popoverpage.h"

#include "ui/kit/colors.h"
#include "ui/kit/kitstyle.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

PopoverPage::PopoverPage(QWidget *content, QWidget *parent) : ModalPage(parent), _content(content)
{
    setBackdropColor(Qt::transparent);
    _card = new KitCard(cornerRadius, this);
    auto *layout = new QVBoxLayout(_card);
    // Keeps the content clear of the rounded corners.
    layout->setContentsMargins(4, 4, 4, 4);
    content->setParent(_card);
    layout->addWidget(content);
    auto *shadow = new QGraphicsDropShadowEffect(_card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    _card->setGraphicsEffect(shadow);
    // The default placement until setPanelGeometry is called.
    _geometry = QRect(16, 16, 360, 400);
    setPanel(_card);
}

void PopoverPage::setPanelGeometry(const QRect &geometry)
{
    _geometry = geometry;
    layoutPanel();
}

void PopoverPage::setCardColor(const QColor &color) { _card->setFillColor(color); }

void PopoverPage::setHoverOrigin(const QRect &origin)
{
    // Grows the origin by 4 on every side: (100, 100, 20 × 10) becomes (96, 96, 28 × 18).
    _hoverOrigin = origin.adjusted(-4, -4, 4, 4);
    setMouseTracking(true);
}

void PopoverPage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The card is a direct child, so its geometry is in the same page coordinates as the pointer
    // position.
    if (isHoverOpened() && !_hoverOrigin.contains(at) && !_card->geometry().contains(at))
        dismiss();
    ModalPage::mouseMoveEvent(event);
}

void PopoverPage::mousePressEvent(QMouseEvent *event)
{
    if (isHoverOpened() && _hoverOrigin.contains(event->position().toPoint())) {
        // The click that would open the preview: it stays, now until a click outside.
        _hoverOrigin = QRect();
        setMouseTracking(false);
        event->accept();
        return;
    }
    ModalPage::mousePressEvent(event);
}

void PopoverPage::layoutPanel()
{
    _card->setGeometry(_geometry);
}
