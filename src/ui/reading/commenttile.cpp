/*
 * Makes up the comment tile widget: CommentLayout holds the geometry and the hit testing, and the
 * widget lays it out at its current width before it paints or handles a press. Images are
 * requested once per comment through loadInto, whose callbacks run only while the tile lives; a
 * changed image or link list resets them for a new request. A press runs through a small state
 * machine. The press records the hit and starts the long-press timer, movement past the drag
 * distance cancels it, and the release activates the hit only when it matches the pressed one and
 * no long press fired. One timerEvent serves both the spinner and the long press, told apart by
 * timer id.
 */
#include "ui/reading/commenttile.h"

#include "board/imageloader.h"
#include "ui/kit/browser.h"
#include "core/archivetext.h"
#include "logic/linkspans.h"
#include "ui/kit/colors.h"
#include "ui/kit/readingcolors.h"
#include "ui/kit/icons.h"
#include "ui/kit/plaintext.h"
#include "ui/reading/anchorchips.h"
#include "ui/reading/commentpaint.h"
#include "ui/reading/commenttileaccessible.h"
#include "ui/reading/tilehover.h"
#include "ui/reading/tileselection.h"
#include "ui/reading/urlpreview.h"
#include "ui/reading/votebar.h"
#include "core/weburl.h"

#include <QCoroTask>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

const QColor highlightYellow = QColor::fromRgba(0xFFFFEB3B);

// Returns a copy with only its alpha replaced, for example the text colour at 0.08 for the hover
// shade.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Both guards are checked after the await. The shared flag turns false at the very start of the
// tile's destructor, before the QPointer is cleared, so a load finishing during destruction is
// dropped too.
QCoro::Task<> loadInto(QPointer<CommentTile> tile, std::shared_ptr<bool> alive, QString url, int width,
                       std::function<void(const QImage &)> done)
{
    const QImage image = co_await ImageLoader::shared().load(url, width);
    if (!tile || !*alive)
        co_return;
    done(image);
}

} // namespace

// The height-for-width policy makes parent layouts ask heightForWidth, which CommentLayout
// answers, instead of relying on a fixed hint.
CommentTile::CommentTile(const Comment &comment, double fontSize, QWidget *parent) : QWidget(parent)
{
    installCommentTileAccessible();
    _layout.setComment(comment);
    _layout.setFontSize(fontSize);
    setCursor(Qt::PointingHandCursor);
    new TileHover(this);
    setAttribute(Qt::WA_Hover, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Any image load still in flight sees this and skips its callback.
CommentTile::~CommentTile() { *_alive = false; }

void CommentTile::setMarkedWords(const QStringList &words)
{
    // An equal list returns early, so the matches are not searched again.
    if (words == _markedWords)
        return;
    _markedWords = words;
    _marksDirty = true;
    update();
}

// Computed lazily on the first ask after the words or the body changed; the mutable members let
// this const getter cache the result. No words give an empty list without a search.
const QList<std::pair<int, int>> &CommentTile::markedRanges() const
{
    if (_marksDirty) {
        _marks = _markedWords.isEmpty() ? QList<std::pair<int, int>>()
                                        : archivetext::findMatches(_layout.comment().body, _markedWords);
        _marksDirty = false;
    }
    return _marks;
}

void CommentTile::setComment(const Comment &comment)
{
    // Only a different image address or link list resets the images. A change in the body alone
    // only marks the search ranges stale.
    const bool imagesChanged = comment.imageUrl != _layout.comment().imageUrl || comment.urls != _layout.comment().urls;
    _marksDirty = _marksDirty || comment.body != _layout.comment().body;
    _layout.setComment(comment);
    if (imagesChanged) {
        _thumb = QImage();
        _thumbFailed = false;
        _previewImages.clear();
        _layout.setThumbnailWidth(0);
        _imagesRequested = false;
        // A hidden tile leaves the request to showEvent, which calls loadImages.
        if (isVisible())
            loadImages();
    }
    _relayout();
}

void CommentTile::setMute(const QString &ruleLabel, bool collapsed)
{
    const QString collapsedRule = collapsed ? ruleLabel : QString();
    // The call ends early when both the label and the collapsed state are unchanged. An empty
    // label with collapsed true gives an empty rule and so an expanded tile.
    if (ruleLabel == _muteLabel && collapsedRule.isEmpty() == !_layout.isCollapsed())
        return;
    _muteLabel = ruleLabel;
    _layout.setCollapsedRule(collapsedRule);
    setToolTip(hasMuteMark() ? plainToolTip(QStringLiteral("ミュート中（ルール: %1）").arg(ruleLabel)) : QString());
    // Collapsing or expanding changes the tile's height, so the layout around it must ask again.
    updateGeometry();
    update();
}

void CommentTile::setFontSize(double fontSize)
{
    _layout.setFontSize(fontSize);
    _relayout();
}

void CommentTile::setFocusMarked(bool on)
{
    if (on == _focusMarked)
        return;
    _focusMarked = on;
    update();
}

void CommentTile::setTextSelectable(bool on)
{
    // At most one TileSelection is ever made; turning selection off does not remove it.
    if (on && !findChild<TileSelection *>(QString(), Qt::FindDirectChildrenOnly))
        new TileSelection(this);
}

void CommentTile::setSelectedRange(int from, int to)
{
    _selectedFrom = from;
    _selectedTo = to;
    update();
}

void CommentTile::setUserStatus(CommentUserStatus status)
{
    _status = status;
    update();
}

void CommentTile::setAnchorExists(std::function<bool(int)> test)
{
    _layout.setAnchorExists(std::move(test));
    update();
}

// The level is animated from wherever it stands to 1 or 0, so a reversal halfway through a fade
// continues from that point. A hidden tile is set straight to the end value.
void CommentTile::setHighlighted(bool on)
{
    if (on == _highlighted)
        return;
    _highlighted = on;
    if (!_highlightAnimation) {
        _highlightAnimation = new QVariantAnimation(this);
        _highlightAnimation->setDuration(highlightMs);
        connect(_highlightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _highlightLevel = v.toDouble();
            update();
        });
    }
    _highlightAnimation->stop();
    _highlightAnimation->setStartValue(_highlightLevel);
    _highlightAnimation->setEndValue(on ? 1.0 : 0.0);
    if (isVisible()) {
        _highlightAnimation->start();
    } else {
        _highlightLevel = on ? 1.0 : 0.0;
        update();
    }
}

void CommentTile::_relayout()
{
    // With no width yet the layout is skipped; resizeEvent and paintEvent lay it out again.
    if (width() > 0)
        _layout.layout(width());
    updateGeometry();
    update();
}

int CommentTile::heightForWidth(int w) const { return _layout.heightForWidth(w); }

QSize CommentTile::sizeHint() const
{
    // 600 is the width assumed before the first resize gives a real one.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void CommentTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layout.layout(width());
}

void CommentTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadImages();
    // Ticks every 100 ms over eight spinner steps, one turn every 800 ms.
    if (isThumbnailLoading())
        _spinTimer.start(100, this);
}

void CommentTile::hideEvent(QHideEvent *event)
{
    _spinTimer.stop();
    QWidget::hideEvent(event);
}

bool CommentTile::isThumbnailLoading() const
{
    return _layout.comment().imageUrl && _thumb.isNull() && !_thumbFailed;
}

// _imagesRequested allows one request per comment, and setComment clears it when the images
// change. An image address that is not a web address marks the thumbnail failed without any
// request.
void CommentTile::loadImages()
{
    if (_imagesRequested)
        return;
    _imagesRequested = true;
    const Comment &c = _layout.comment();
    QPointer<CommentTile> self(this);
    if (c.imageUrl) {
        if (!isWebUrl(*c.imageUrl)) {
            _thumbFailed = true;
        } else {
            // Four times the row height in device pixels covers the widest thumbnail drawn, since
            // the width is clamped to that below.
            const int px = int(CommentLayout::thumbnailHeight * 4 * devicePixelRatioF());
            loadInto(self, _alive, *c.imageUrl, px, [this](const QImage &image) {
                if (image.isNull()) {
                    _thumbFailed = true;
                } else {
                    _thumb = image;
                    // The width follows the image's aspect ratio at the fixed row height: an
                    // 800×400 image gives twice the height, and a 4000×100 one, forty times, is
                    // clamped to four. The max(1, …) keeps a zero height from dividing by zero.
                    const double w = double(image.width()) / std::max(1, image.height()) * CommentLayout::thumbnailHeight;
                    _layout.setThumbnailWidth(std::clamp(w, 20.0, 4.0 * CommentLayout::thumbnailHeight));
                }
                // The spinner stops on success and on failure alike.
                _spinTimer.stop();
                update();
            });
        }
    }
    for (const auto &url : c.urls) {
        const QString thumb = url.thumbnail.value_or(QString());
        // Entries with no thumbnail, no address or a thumbnail that is not a web address are
        // skipped.
        if (thumb.isEmpty() || url.url.isEmpty() || !isWebUrl(thumb))
            continue;
        const int px = int(CommentLayout::previewThumbSize * devicePixelRatioF());
        loadInto(self, _alive, thumb, px, [this, thumb](const QImage &image) {
            // Keyed by the thumbnail address, which paintEvent looks up through each card's
            // thumbnail; a null image is stored the same way.
            _previewImages.insert(thumb, image);
            update();
        });
    }
}

// Layers in order: highlight, hover shade, focus mark, then content. A collapsed tile draws only
// its one header line and the separator.
void CommentTile::paintEvent(QPaintEvent *)
{
    _layout.layout(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For example, fully highlighted the fill has alpha 0.3, and halfway through the fade 0.15.
    if (_highlightLevel > 0)
        p.fillRect(rect(), withAlpha(highlightYellow, highlightOpacity * _highlightLevel));
    // Text stands on the reader's chosen background, whatever the system
    // appearance: its colours come from the palette the view sets for it.
    const QColor text = palette().color(QPalette::WindowText);
    if (_hovered)
        p.fillRect(rect(), withAlpha(text, 0.08));
    if (_focusMarked)
        comment_paint::focusMark(p, rect());
    if (_layout.isCollapsed()) {
        p.setFont(_layout.headerFont());
        p.setPen(Colors::secondaryOn(text));
        p.drawText(_layout.headerRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(_layout.headerFont()).elidedText(_layout.collapsedText(), Qt::ElideRight, int(_layout.headerRect().width())));
        p.setPen(QPen(readingcolors::on(palette(), SystemColor::Separator), 0.5));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        return;
    }

    p.setFont(_layout.headerFont());
    p.setPen(Colors::secondaryOn(text));
    p.drawText(_layout.headerRect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(_layout.headerFont()).elidedText(_layout.headerText(), Qt::ElideRight, int(_layout.headerRect().width())));
    if (_status != CommentUserStatus::none) {
        const bool mine = _status == CommentUserStatus::myComment;
        const QRectF r = _layout.statusIconRect();
        p.drawPixmap(r.topLeft(), Icons::pixmap(mine ? IconRole::PersonFilled : IconRole::HeartFilled,
                                                CommentLayout::statusIconSize, mine ? Colors::blue() : Colors::pink(),
                                                devicePixelRatioF()));
    }
    if (hasMuteMark()) {
        // Beside the status icon, or in its place when there is none.
        QRectF r = _layout.statusIconRect();
        // Moved right by one icon and a 4 px gap.
        if (_status != CommentUserStatus::none)
            r.translate(CommentLayout::statusIconSize + 4, 0);
        p.drawPixmap(r.topLeft(), Icons::pixmap(IconRole::Ban, CommentLayout::statusIconSize, Colors::secondaryOn(text),
                                                devicePixelRatioF()));
    }

    AnchorChips::paintChips(p, _layout.chips(), palette());

    // Body: label colour, links blue and underlined.
    const QTextLayout &body = _layout.bodyLayout();
    if (body.lineCount() > 0) {
        QList<QTextLayout::FormatRange> selections;
        for (auto range : body.formats()) {
            range.format.setForeground(Colors::blue());
            selections.append(range);
        }
        // Only a range with to above from is painted.
        if (_selectedTo > _selectedFrom) {
            QTextLayout::FormatRange range;
            range.start = _selectedFrom;
            range.length = _selectedTo - _selectedFrom;
            range.format.setBackground(palette().color(QPalette::Highlight));
            range.format.setForeground(palette().color(QPalette::HighlightedText));
            selections.append(range);
        }
        // A search's words: black on yellow in either reading background.
        for (const auto &[from, to] : markedRanges()) {
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(Colors::get(SystemColor::Yellow, false));
            range.format.setForeground(QColor(Qt::black));
            selections.append(range);
        }
        p.setPen(text);
        body.draw(&p, _layout.bodyOrigin(), selections);
    }

    for (const auto &card : _layout.previews())
        UrlPreviewList::paintCard(p, card, _previewImages.value(card.thumbnail), palette());
    comment_paint::thumbnail(p, _layout.thumbnailRect(), _thumb, _thumbFailed, _spinStep, devicePixelRatioF());

    VoteBarGraph::paint(p, _layout.voteBarRect(), _layout.voteBar(), palette());

    comment_paint::bottomRow(p, _layout, palette().color(QPalette::WindowText), devicePixelRatioF());

    p.setPen(QPen(readingcolors::on(palette(), SystemColor::Separator), 0.5));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

// The layout is refreshed first so that the hit test matches the current width. A right press asks
// for focus and fires the long press at once, without starting any click state.
void CommentTile::mousePressEvent(QMouseEvent *event)
{
    _layout.layout(width());
    const QPointF pos = event->position();
    if (onFocusRequest && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        onFocusRequest();
    if (event->button() == Qt::RightButton) {
        // The desktop's long press.
        if (onLongPress)
            onLongPress();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const auto hit = _layout.hitAt(pos);
    event->accept();
    if (hit.kind == CommentLayout::HitKind::Chip) {
        // Chips answer on press so a popover can open at the pointer at once.
        if (onAnchorTap)
            onAnchorTap(_layout.chips().at(hit.index).no, mapTo(window(), pos.toPoint()));
        _pressed = false;
        return;
    }
    _pressed = true;
    _pressedHit = hit;
    _pressedAt = pos;
    _longPressFired = false;
    // The timer runs only when someone listens for a long press.
    if (onLongPress)
        _longPressTimer.start(_longPressMs, this);
}

void CommentTile::mouseMoveEvent(QMouseEvent *event)
{
    // Movement beyond the drag threshold makes the press a drag.
    const QPointF moved = event->position() - _pressedAt;
    // Leaving the tile's rect cancels the press as well.
    if (_pressed && (moved.manhattanLength() > QApplication::startDragDistance() || !rect().contains(event->position().toPoint())))
        cancelPress();
    QWidget::mouseMoveEvent(event);
}

void CommentTile::cancelPress()
{
    _longPressTimer.stop();
    _pressed = false;
}

void CommentTile::timerEvent(QTimerEvent *event)
{
    // Once loading has ended the timer stops, but this tick still advances a step and repaints the
    // thumbnail rect alone.
    if (event->timerId() == _spinTimer.timerId()) {
        if (!isThumbnailLoading())
            _spinTimer.stop();
        _spinStep = (_spinStep + 1) % 8;
        update(_layout.thumbnailRect().toAlignedRect());
        return;
    }
    if (event->timerId() != _longPressTimer.timerId())
        return QWidget::timerEvent(event);
    _longPressTimer.stop();
    // The long press fires only while the press is still held, and _longPressFired then keeps the
    // release from counting as a click.
    if (_pressed) {
        _longPressFired = true;
        if (onLongPress)
            onLongPress();
    }
}

void CommentTile::mouseReleaseEvent(QMouseEvent *event)
{
    _longPressTimer.stop();
    // A release that is not the left button, or comes after a cancelled or chip press, is passed
    // on to the base class.
    if (event->button() != Qt::LeftButton || !_pressed)
        return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    event->accept();
    if (_longPressFired)
        return;
    const auto hit = _layout.hitAt(event->position());
    if (hit.kind != _pressedHit.kind || hit.index != _pressedHit.index)
        return; // released elsewhere than pressed: no click
    _activate(hit);
}

void CommentTile::_activate(const CommentLayout::Hit &hit)
{
    const Comment &c = _layout.comment();
    // Chips are handled on press, so here they do nothing. Votes go through only when a callback
    // is set and the comment is not local, and the thumbnail opens the original image address when
    // that is set and not empty.
    switch (hit.kind) {
    case CommentLayout::HitKind::Collapsed:
        if (onOpenMuted)
            onOpenMuted();
        return;
    case CommentLayout::HitKind::Link:
        _openLink(_layout.links().at(hit.index).url);
        return;
    case CommentLayout::HitKind::Preview:
        _openLink(_layout.previews().at(hit.index).url);
        return;
    case CommentLayout::HitKind::Thumbnail:
        if (onImageTap && c.imageUrl) {
            const QString url = c.originalImageUrl && !c.originalImageUrl->isEmpty() ? *c.originalImageUrl : *c.imageUrl;
            onImageTap(url);
        }
        return;
    case CommentLayout::HitKind::PlusVote:
    case CommentLayout::HitKind::MinusVote:
        if (votesEnabled())
            onVote(hit.kind == CommentLayout::HitKind::PlusVote);
        return;
    case CommentLayout::HitKind::Replies:
        if (onRepliesTap)
            onRepliesTap(c.reverseAnchors);
        return;
    case CommentLayout::HitKind::Chip:
        return;
    case CommentLayout::HitKind::None:
        if (onTap)
            onTap();
        return;
    }
}

void CommentTile::_openLink(const QString &text)
{
    const QUrl url = webUrl(text);
    if (!url.isValid())
        return; // not a web address: ignored
    if (onOpenLink)
        onOpenLink(url);
    else
        browser::open(this, url);
}

void CommentTile::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void CommentTile::leaveEvent(QEvent *event)
{
    _hovered = false;
    // Leaving the tile stops the long-press timer, so a press dragged outside can no longer become
    // a long press.
    _longPressTimer.stop();
    update();
    QWidget::leaveEvent(event);
}
