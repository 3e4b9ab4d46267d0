#pragma once
// A modal sheet rising from the bottom of the window, holding one content
// widget. Its height is a fraction of the height available under the caption
// strip; a draggable sheet can be resized by its grabber between two
// fractions, and dragged well below the lower one it closes.
#include "ui/kit/modalpage.h"

class KitCard;

class BottomSheet : public ModalPage {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *content, double heightFraction = 0.6, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    double heightFraction() const { return _fraction; }
    void setHeightFraction(double fraction);
    void setDraggable(double minFraction, double maxFraction);
    bool isDraggable() const { return _draggable; }
    // The sheet's fill (the user's background colour, for instance).
    void setSheetColor(const QColor &color);

    static constexpr int maxWidth = 720;
    static constexpr int cornerRadius = 16;
    static constexpr int grabberHeight = 20;

protected:
    void layoutPanel() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int _availableHeight() const;

    QWidget *_content;
    KitCard *_sheet;
    QWidget *_grabber;
    double _fraction;
    double _min = 0.0;
    double _max = 1.0;
    bool _draggable = false;
    bool _dragging = false;
};
