/*
 * Watches a comment tile's pointer through an event filter, which passes every event on except the
 * tooltips it answers itself. Moving without buttons onto a different chip restarts a rest timer.
 * When the timer fires, the tile's onAnchorHover receives the chip's window rectangle and the last
 * pointer position. Presses, leaving and hiding cancel the wait.
 */
#include "ui/reading/tilehover.h"

#include "ui/kit/plaintext.h"
#include "ui/reading/commentpaint.h"
#include "ui/reading/commenttile.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

TileHover::TileHover(CommentTile *tile) : QObject(tile), _tile(tile)
{
    // Moves without a button reach the tile only with tracking on.
    tile->setMouseTracking(true);
    tile->installEventFilter(this);
}

void TileHover::_stop()
{
    _timer.stop();
    _chip = -1;
}

bool TileHover::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves with a button held never start a preview.
        if (mouse->buttons() != Qt::NoButton)
            return false;
        const auto hit = _tile->layoutGeometry().hitAt(mouse->position());
        const int chip = hit.kind == CommentLayout::HitKind::Chip ? hit.index : -1;
        _at = mouse->position().toPoint();
        // Only a change of chip restarts the timer, so small moves over the same chip do not delay
        // the preview; _at still follows the pointer.
        if (chip != _chip) {
            _chip = chip;
            if (chip >= 0 && _tile->onAnchorHover)
                _timer.start(restMs, this);
            else
                _timer.stop();
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Leave:
    case QEvent::Hide:
        _stop();
        return false;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = comment_paint::toolTip(_tile->layoutGeometry(), _tile->layoutGeometry().hitAt(help->pos()));
        if (tip.isEmpty())
            return false; // the tile's own (a mute mark's rule)
        QToolTip::showText(help->globalPos(), plainToolTip(tip), _tile);
        return true;
    }
    default:
        return false;
    }
}

void TileHover::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId())
        return QObject::timerEvent(event);
    _timer.stop();
    const auto &chips = _tile->layoutGeometry().chips();
    // The chip index is checked again against the current list, and the handler may have been
    // cleared while the timer ran.
    if (_chip < 0 || _chip >= chips.size() || !_tile->onAnchorHover)
        return;
    const auto &chip = chips.at(_chip);
    QWidget *window = _tile->window();
    // Both the chip rectangle and the pointer position are mapped from tile to window coordinates.
    const QRect inWindow(_tile->mapTo(window, chip.rect.topLeft().toPoint()), chip.rect.size().toSize());
    _tile->onAnchorHover(chip.no, _tile->mapTo(window, _at), inWindow);
}
