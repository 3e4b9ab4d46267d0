#pragma once
// A transparent page over the whole window holding one raised panel at a
// given place (an anchored comment's preview at the pointer, for instance).
// A click outside the panel closes the page; clicks inside go to the content.
// Where the panel goes is the caller's decision.
#include "ui/kit/modalpage.h"

class KitCard;

class PopoverPage : public ModalPage {
    Q_OBJECT
public:
    explicit PopoverPage(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    // In the page's (the hosting stack's) coordinates.
    void setPanelGeometry(const QRect &geometry);
    QRect panelGeometry() const { return _geometry; }
    // The card's fill; the window's background by default.
    void setCardColor(const QColor &color);
    // Opened by hovering `origin` (page coordinates): the page closes as the
    // pointer leaves both the origin and the panel, and a click on the origin
    // keeps it open (as the click would have opened it).
    void setHoverOrigin(const QRect &origin);
    bool isHoverOpened() const { return !_hoverOrigin.isNull(); }

    static constexpr int cornerRadius = 12;

protected:
    void layoutPanel() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *_content;
    KitCard *_card;
    QRect _geometry;
    QRect _hoverOrigin;
};
