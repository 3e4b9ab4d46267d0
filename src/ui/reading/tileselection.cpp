/*
 * Lets a drag over a comment tile's body select text, with at most one selection across all tiles,
 * tracked by a shared guarded pointer. A press clears the selection and records the body position
 * under it as the anchor. Moves beyond the drag distance cancel the tile's press and extend the
 * range. A release copies the text to the platform selection clipboard where one exists. current()
 * returns the holder only while its text is non-empty.
 */
#include "ui/reading/tileselection.h"

#include "ui/reading/commenttile.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

namespace {
QPointer<TileSelection> &holder()
{
    // QPointer clears itself when its TileSelection is destroyed.
    static QPointer<TileSelection> selection;
    return selection;
}
} // namespace

TileSelection::TileSelection(CommentTile *tile) : QObject(tile), _tile(tile)
{
    tile->installEventFilter(this);
}

TileSelection::~TileSelection()
{
    if (holder() == this)
        holder() = nullptr;
}

TileSelection *TileSelection::current()
{
    TileSelection *s = holder();
    return s && !s->selectedText().isEmpty() ? s : nullptr;
}

QString TileSelection::selectedText() const
{
    // _from and _to index into the comment body, and equal values give an empty string.
    return _tile->comment().body.mid(_from, _to - _from);
}

void TileSelection::_select(int from, int to)
{
    _from = std::min(from, to);
    _to = std::max(from, to);
    _tile->setSelectedRange(_from, _to);
    // Only a non-empty range claims the shared slot. Clearing leaves the holder in place, and
    // current() then reports nothing because its text is empty.
    if (_to > _from) {
        // One selection at a time: another tile's goes.
        if (TileSelection *other = holder(); other && other != this)
            other->_select(0, 0);
        holder() = this;
    }
}

bool TileSelection::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        _select(0, 0);
        _pressAt = mouse->position();
        _dragging = false;
        const QRectF body(_tile->layoutGeometry().bodyOrigin(),
                          _tile->layoutGeometry().bodyLayout().boundingRect().size());
        // -1 means no selection can start here: the tile is collapsed or the press fell outside
        // the body.
        _anchor = !_tile->isCollapsed() && body.contains(_pressAt) ? _tile->layoutGeometry().bodyPositionAt(_pressAt) : -1;
        return false; // the tile still sees its press (a click jumps)
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_anchor < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        if (!_dragging && (mouse->position() - _pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        if (!_dragging) {
            _dragging = true;
            _tile->cancelPress(); // a drag to select is no click
        }
        _select(_anchor, _tile->layoutGeometry().bodyPositionAt(mouse->position()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = _dragging;
        _dragging = false;
        _anchor = -1;
        if (dragged && _to > _from && QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        // A drag consumes the release so the tile does not treat it as a click, while a plain
        // click passes through.
        return dragged;
    }
    default:
        return false;
    }
}
