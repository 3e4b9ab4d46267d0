#include "ui/kit/popoverpage.h"

#include "ui/kit/colors.h"
#include "ui/kit/kitstyle.h"

#include <QGraphicsDropShadowEffect>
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
    _geometry = QRect(16, 16, 360, 400);
    setPanel(_card);
}

void PopoverPage::setPanelGeometry(const QRect &geometry)
{
    _geometry = geometry;
    layoutPanel();
}

void PopoverPage::setCardColor(const QColor &color) { _card->setFillColor(color); }

void PopoverPage::layoutPanel()
{
    _card->setGeometry(_geometry);
}
