/*
 * Builds a modal sheet from a card rounded only at the top, holding a grabber pill above the
 * content, and places it at the bottom of the page at a fraction of the height left under the
 * host's top inset. The constructor, setHeightFraction and setDraggable each clamp the fraction
 * and then lay the sheet out again. The grabber stays hidden and inert until setDraggable runs;
 * after that, this object's event filter turns presses, moves and releases on it into new
 * fractions or a dismissal.
 */
#include "ui/kit/bottomsheet.h"

#include "ui/kit/colors.h"
#include "ui/kit/kitstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The small pill at the top of a draggable sheet.
class Grabber : public QWidget {
public:
    explicit Grabber(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(BottomSheet::grabberHeight);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::grey3());
        // A 36 by 5 pill centred horizontally, 7 px from the top of the 20 px grabber; a radius of
        // 2.5, half its height, rounds its ends fully.
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 7, 36, 5), 2.5, 2.5);
    }
};

} // namespace

BottomSheet::BottomSheet(QWidget *content, double heightFraction, QWidget *parent)
    : ModalPage(parent), _content(content), _fraction(qBound(0.05, heightFraction, 1.0))
{
    _sheet = new KitCard(cornerRadius, this);
    _sheet->setTopCornersOnly(true);
    auto *layout = new QVBoxLayout(_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _grabber = new Grabber(_sheet);
    _grabber->hide();
    // The filter is installed now but passes everything on to ModalPage until the sheet is made
    // draggable.
    _grabber->installEventFilter(this);
    layout->addWidget(_grabber);
    content->setParent(_sheet);
    // Stretch 1 gives the content all the height below the grabber.
    layout->addWidget(content, 1);
    setPanel(_sheet);
}

void BottomSheet::setHeightFraction(double fraction)
{
    // Once the sheet is draggable, its band applies to programmatic changes too; before that, only
    // the general 0.05 to 1 range applies.
    _fraction = _draggable ? qBound(_min, fraction, _max) : qBound(0.05, fraction, 1.0);
    layoutPanel();
}

void BottomSheet::setDraggable(double minFraction, double maxFraction)
{
    _draggable = true;
    // The bounds may come in either order: (0.9, 0.3) gives the band 0.3 to 0.9. The current
    // fraction is then pulled into that band.
    _min = qBound(0.05, qMin(minFraction, maxFraction), 1.0);
    _max = qBound(_min, qMax(minFraction, maxFraction), 1.0);
    _fraction = qBound(_min, _fraction, _max);
    _grabber->show();
    layoutPanel();
}

void BottomSheet::setSheetColor(const QColor &color)
{
    _sheet->setFillColor(color);
}

int BottomSheet::_availableHeight() const
{
    // Never negative, so a page shorter than its inset gets a sheet of zero height.
    return qMax(0, height() - hostTopInset());
}

void BottomSheet::layoutPanel()
{
    const int w = qMin(maxWidth, width());
    // Rounded to the nearest pixel: 700 available at 0.6 gives 420. The width is capped at 720 and
    // centred, so a 1000 px page places the sheet at x 140.
    const int h = int(_availableHeight() * _fraction + 0.5);
    _sheet->setGeometry((width() - w) / 2, height() - h, w, h);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _grabber || !_draggable)
        return ModalPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is consumed whichever button it is, but only the left button starts a drag.
        _dragging = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseMove:
        if (_dragging) {
            // The fraction is the pointer's distance from the page bottom over the available
            // height: with a page 800 tall, an inset of 100 and the pointer at y 380, it is 420 /
            // 700 = 0.6.
            const int y = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()).y();
            const int available = _availableHeight();
            if (available > 0) {
                // Follow the pointer but never leave the allowed band while dragging.
                _fraction = qBound(_min, double(height() - y) / available, _max);
                layoutPanel();
            }
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (_dragging) {
            _dragging = false;
            // The release is measured as moves are. With a minimum of 0.3 the threshold is 0.18,
            // so on 700 available pixels a release less than 126 px above the bottom dismisses the
            // sheet.
            const int y = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()).y();
            const int available = _availableHeight();
            // Released far below the lowest height: the reader pulled it away.
            if (available > 0 && double(height() - y) / available < _min * 0.6)
                dismiss();
        }
        return true;
    default:
        return ModalPage::eventFilter(watched, event);
    }
}
