/*
 * Draws one topic row and turns clicks and keys on it into opening or removing the topic.
 * TopicTileState holds the topic and its cached, draft and opening flags, and each of its changes
 * passes through _onStateChanged into the background, children, accessibility text and geometry.
 * Height, title lines and child rectangles come from a TopicTileLayout geometry keyed by width,
 * fonts and flags, and paintEvent draws from that same geometry. A tap goes to the new-tab action,
 * the tap action or a process-wide full-page opener, in that order of preference, and ends by
 * refreshing the cache state. Settings and draft notifiers trigger relayout or a cache refresh.
 */
#include "ui/lists/topictile.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/actionsheet.h"
#include "ui/settings/muteruledialog.h"

#include "board/boardconfig.h"
#include "board/imageloader.h"
#include "core/json.h"
#include "logic/topictilestate.h"
#include "storage/cacheservice.h"
#include "storage/settingsservice.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/lists/topictilelayout.h"
#include "core/weburl.h"

#include <QLoggingCategory>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lumieTileUi, "lumie.ui.tile")

namespace {
using Layout = TopicTileLayout;
// The list estimates a screenful of rows by dividing by lowestHeight, so it must equal the
// layout's smallest row: a thumbnail plus its top and bottom padding.
static_assert(TopicTile::lowestHeight == Layout::thumbSize + 2 * Layout::padY);
static_assert(TopicTile::thumbSize == Layout::thumbSize && TopicTile::titleMaxLines == Layout::titleMaxLines);

// One opener shared by every tile, set through setFullPageOpener; until it is set it stays empty
// and _handleTap only logs.
TopicTile::FullPageOpener &fullPageOpener()
{
    static TopicTile::FullPageOpener opener;
    return opener;
}

// Fire-and-forget tasks go through this so a std::exception ends in a debug log and does not
// escape the coroutine; other exception types are not caught here.
QCoro::Task<> logged(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieTileUi) << "⚠️" << where << e.what();
    }
}

} // namespace

void TopicTile::setFullPageOpener(FullPageOpener opener)
{
    fullPageOpener() = std::move(opener);
}

TopicTile::TopicTile(Inputs inputs, QWidget *parent)
    : QWidget(parent), _in(std::move(inputs)), _state(new TopicTileState(_in.topic, _in.controller, this)),
      _removeButton(new QToolButton(this)), _spinner(new AppSpinner(Layout::spinnerSize, false, this)),
      _backgroundAnimation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Fixed vertically: the row's height comes from its hints and heightForWidth, never from
    // stretching.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Click focus only, so Tab does not stop on each row, while a clicked row still takes Enter.
    setFocusPolicy(Qt::ClickFocus);
    accessibility::setRole(this, QAccessible::ListItem);

    _removeButton->setAutoRaise(true);
    _removeButton->setFixedSize(Layout::removeSize, Layout::removeSize);
    _removeButton->setIconSize(QSize(20, 20));
    _removeButton->setIcon(Icons::icon(IconRole::Close, Colors::grey()));
    _removeButton->setCursor(Qt::ArrowCursor);
    accessibility::nameButton(_removeButton, QStringLiteral("削除"));
    // Out of the Tab chain: the row's context menu offers the same.
    _removeButton->setFocusPolicy(Qt::NoFocus);
    _removeButton->hide();
    connect(_removeButton, &QToolButton::clicked, this, [this] { logged(_remove(), "[TopicTile remove]"); });
    _spinner->hide();

    _backgroundAnimation->setDuration(200);
    connect(_backgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _background = v.value<QColor>();
        update();
    });
    // The first colour is set directly, with no animation from an empty colour.
    _background = targetBackground();

    // A font size change alters every measurement, so the hints, the child positions and the paint
    // are all redone.
    _settingsSubscription = SettingsService::instance().listen([this] {
        updateGeometry();
        _layoutChildren();
        update();
    });
    // A draft kept or sent elsewhere (a topic tab's composer) shows here at once.
    _draftsSubscription = draftsUpdateNotifier().listen([this] {
        // Only a disagreement between the store and the state triggers a reload, so a draft change
        // elsewhere does not refresh every tile in the list.
        if (CacheService::hasDraft(_state->topicId()) != _state->hasDraft())
            logged(_state->refreshCacheState(), "[TopicTile drafts]");
    });
    connect(_state, &TopicTileState::changed, this, &TopicTile::_onStateChanged);
    // Run once so the remove button, spinner, thumbnail and accessible text match the initial
    // topic before any change arrives.
    _onStateChanged();
}

TopicTile::~TopicTile() = default;

qint64 TopicTile::topicId() const { return _state->topicId(); }

void TopicTile::setTopic(std::shared_ptr<Json> topic)
{
    // Both the inputs and the state keep the topic; updating only one would leave them showing
    // different data.
    _in.topic = topic;
    _state->setTopic(std::move(topic));
}

TopicTileDisplayData TopicTile::displayData() const { return _state->displayData(); }
QString TopicTile::titleText() const { return _state->title(); }
QString TopicTile::countLine() const { return topictile::countLine(displayData()); }
bool TopicTile::titleIsBold() const { return topictile::titleIsBold(displayData()); }
QColor TopicTile::titleColor() const { return displayData().isOld ? Colors::grey() : Colors::blue(); }

QColor TopicTile::targetBackground() const
{
    // Cached and old gives the surface grey, cached alone gives blue at 5 % alpha, and anything
    // else gives a fully transparent colour, which paintEvent skips.
    switch (topictile::background(_state->isCached(), displayData().isOld)) {
    case TopicTileBackground::CachedOld:
        // The grey of the surface under the tile: the history panel stands on
        // the reading background, which may be dark on a light desktop.
        return Colors::get(SystemColor::Grey6, palette().color(QPalette::Window).lightness() < 128);
    case TopicTileBackground::Cached: {
        QColor c = Colors::blue();
        c.setAlphaF(0.05f);
        return c;
    }
    case TopicTileBackground::None:
        break;
    }
    return QColor(0, 0, 0, 0);
}

// While visible the background fades over 200 ms from the current colour; a hidden tile jumps
// straight to the target so no animation runs unseen.
void TopicTile::_onStateChanged()
{
    const QColor target = targetBackground();
    if (target != _background && isVisible()) {
        _backgroundAnimation->stop();
        _backgroundAnimation->setStartValue(_background);
        _backgroundAnimation->setEndValue(target);
        _backgroundAnimation->start();
    } else if (target != _background) {
        _background = target;
    }
    _removeButton->setVisible(topictile::showsRemove(_state->isCached(), _in.alwaysShowRemove));
    _spinner->setVisible(_state->isOpening());
    if (_in.showThumbnail)
        _loadThumbnail();
    // For example a count line with a draft is read as that line followed by 、下書きあり.
    QString description = countLine();
    if (_state->hasDraft())
        description += QStringLiteral("、下書きあり");
    accessibility::describe(this, titleText(), description);
    updateGeometry();
    _layoutChildren();
    update();
}

QFont TopicTile::_titleFont(bool bold) const
{
    // The size setting is rounded, e.g. 15.6 gives 16 points, and a bold title uses ExtraBold.
    QFont f = Fonts::ui(qRound(SettingsService::instance().fontSize()), bold ? QFont::ExtraBold : QFont::Normal);
    return f;
}

QFont TopicTile::_countFont() const
{
    // Two points below the title, but never under 6: a setting of 7 gives 5, raised to 6.
    return Fonts::ui(qMax(6, qRound(SettingsService::instance().fontSize()) - 2));
}

TopicTileLayout::Geometry TopicTile::_geometry(int width) const
{
    // The key holds every input that can change the layout, so a change of title, font size,
    // badges or width yields a different geometry.
    Layout::Key key;
    key.width = width;
    key.bold = titleIsBold();
    key.fontSize = qRound(SettingsService::instance().fontSize());
    key.remove = topictile::showsRemove(_state->isCached(), _in.alwaysShowRemove);
    key.opening = _state->isOpening();
    key.draft = _state->hasDraft();
    key.thumbnail = _in.showThumbnail;
    key.title = titleText();
    return _layout.at(key, _titleFont(key.bold), _countFont());
}

int TopicTile::heightForWidth(int width) const
{
    return _geometry(width).height;
}

// A list lays its rows out through heightForWidth, at its own width; the
// hints only bound that (a row's height is fixed: its largest is its hint).
// A row its list has sized hints its height at that width. One not sized
// yet hints the most it can need, a title of the most lines, from the fonts
// alone: its title is shaped at the width it is shown at, not at another.
int TopicTile::_hintHeight() const
{
    // Once a layout has resized the row its real width is known; the width is raised to
    // minimumWidth so a narrow pass never shapes a title narrower than the row can be.
    if (testAttribute(Qt::WA_Resized))
        return heightForWidth(qMax(width(), minimumWidth));
    // Before that, the tallest possible title: titleMaxLines times the line spacing, e.g. 3 lines
    // of 20 points give 60 before padding and count line.
    const int titleHeight = titleMaxLines * QFontMetrics(_titleFont(titleIsBold())).lineSpacing();
    return Layout::heightFor(_in.showThumbnail, titleHeight, QFontMetrics(_countFont()).lineSpacing());
}

QSize TopicTile::sizeHint() const
{
    return QSize(hintWidth, _hintHeight());
}

QSize TopicTile::minimumSizeHint() const
{
    return QSize(minimumWidth, _hintHeight());
}

void TopicTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Children are placed first at the new width; updateGeometry is called only when the wrapped
    // height differs, so a same-height resize does not make the list lay out again.
    _placeChildren();
    // The title may wrap differently at the new width.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void TopicTile::_layoutChildren()
{
    // A row its list has not sized yet has nothing to place (its title would
    // be shaped at a width it never shows): resizeEvent places them then.
    if (testAttribute(Qt::WA_Resized) || isVisible())
        _placeChildren();
}

void TopicTile::_placeChildren()
{
    const Layout::Geometry g = _geometry(width());
    _removeButton->setGeometry(g.remove);
    _spinner->setGeometry(g.spinner);
}

void TopicTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        _removeButton->setIcon(Icons::icon(IconRole::Close, Colors::grey()));
        _background = targetBackground();
        update();
    }
    QWidget::changeEvent(event);
}

// Does nothing while the URL is unchanged; otherwise it drops the old image so the placeholder
// shows until the new one arrives.
void TopicTile::_loadThumbnail()
{
    const QString url = _state->thumb();
    if (url == _thumbUrl)
        return;
    _thumbUrl = url;
    _thumbImage = QImage();
    // An empty or non-web URL keeps the placeholder for good.
    if (url.isEmpty() || !isWebUrl(url))
        return;
    auto &loader = ImageLoader::shared();
    // A cached decode at the thumbnail width is used at once, with no task.
    if (auto hit = loader.cached(url, thumbDecodeWidth)) {
        _thumbImage = *hit;
        return;
    }
    // Requests carry the board's web origin with a trailing slash as the referer.
    const QString referer = BoardConfig::shared().webOrigin + QLatin1Char('/');
    QPointer<TopicTile> self(this);
    // An immediately called coroutine with its values as parameters: parameters are copied into
    // the coroutine frame, whereas the captures of a temporary lambda would be gone after its
    // first suspension.
    [](QPointer<TopicTile> self, QCoro::Task<QImage> task, QString url) -> QCoro::Task<> {
        const QImage image = co_await std::move(task);
        // A result for a deleted tile, or for a URL the tile has since moved away from, is
        // dropped.
        if (!self || self->_thumbUrl != url)
            co_return;
        self->_thumbImage = image;
        self->update();
    }(self, loader.load(url, thumbDecodeWidth, referer), url);
}

void TopicTile::_paintBadge(QPainter &p, QPoint center, int iconSize, QColor color, int role)
{
    // For example a 16-point icon sits on a 24-point circle.
    const int d = iconSize + 8; // 4 points of padding around the icon
    QRect circle(0, 0, d, d);
    circle.moveCenter(center);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(circle);
    const QPixmap icon = Icons::pixmap(IconRole(role), iconSize, Qt::white, p.device()->devicePixelRatioF());
    QRect iconRect(0, 0, iconSize, iconSize);
    iconRect.moveCenter(circle.center());
    p.drawPixmap(iconRect, icon);
}

// The square shown until a thumbnail arrives, or for a topic without one:
// the same for every row of a size and appearance, so drawn once and then
// copied (a rounded clip per row costs more than the row's text).
static QPixmap thumbPlaceholder(QSize size, int radius, qreal dpr)
{
    const QColor fill = Colors::grey6();
    const QColor ink = Colors::grey();
    // Every input of the drawing is in the key, so a change of appearance colour or screen scale
    // makes a new pixmap instead of reusing a stale one.
    const QString key = QStringLiteral("lumie-thumb-placeholder-%1x%2-%3-%4-%5-%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(fill.rgba())
                            .arg(ink.rgba())
                            .arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Made in device pixels, e.g. a 64-point square at scale 2 is 128 pixels wide, so it stays
    // sharp.
    pixmap = QPixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        const QPixmap icon = Icons::pixmap(IconRole::Photo, 28, ink, dpr);
        QRect r(0, 0, 28, 28);
        r.moveCenter(QRect(QPoint(0, 0), size).center());
        p.drawPixmap(r, icon);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void TopicTile::_paintThumbnail(QPainter &p, const QRect &box)
{
    if (_thumbImage.isNull()) {
        p.drawPixmap(box.topLeft(), thumbPlaceholder(box.size(), thumbRadius, devicePixelRatioF()));
        return;
    }
    // Fill the square, cropping the longer side.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), thumbRadius, thumbRadius);
    p.save();
    p.setClipPath(clip);
    const QSizeF img = _thumbImage.size();
    // The larger ratio makes the image cover the box: a 200×100 image in a 64 box gives max(0.32,
    // 0.64) = 0.64, a 100×100 source, offset 50 from the left, the central square.
    const qreal scale = qMax(box.width() / img.width(), box.height() / img.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((img.width() - shown.width()) / 2, (img.height() - shown.height()) / 2), shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box), _thumbImage, source);
    p.restore();
}

QString TopicTile::_elidedCount(const QString &line, const QFont &font, int width) const
{
    // Remembers the last elision and measures again only when the text, width or font changes,
    // since paint runs far more often than these change.
    if (line != _count.line || width != _count.width || font != _count.font) {
        _count = {line, width, font, QFontMetrics(font).elidedText(line, Qt::ElideRight, width)};
    }
    return _count.shown;
}

void TopicTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout::Geometry g = _geometry(width());
    const TopicTileDisplayData data = displayData();

    // Layers, bottom first: state background, hover tint (8 %, or 14 % while pressed), then the
    // blue bar at the left edge for a cached topic.
    if (_background.alpha() > 0)
        p.fillRect(rect(), _background);
    if (_hover) {
        QColor tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(_pressed ? 0.14f : 0.08f);
        p.fillRect(rect(), tint);
    }
    if (_state->isCached())
        p.fillRect(QRect(0, 0, barWidth, height()), Colors::blue());

    if (_in.showThumbnail) {
        _paintThumbnail(p, g.thumb);
        if (_state->isCached())
            _paintBadge(p, g.thumb.topRight() + QPoint(-2, 2), 16, Colors::blue(), int(IconRole::Check));
        if (_state->hasDraft())
            _paintBadge(p, g.thumb.bottomRight() + QPoint(-2, -2), 14, Colors::orange(), int(IconRole::Pencil));
    }

    const QFont titleFont = _titleFont(g.key.bold);
    p.setFont(titleFont);
    p.setPen(data.isOld ? Colors::grey() : Colors::blue());
    const QFontMetrics tfm(titleFont);
    int y = g.titleTop;
    for (const QString &line : g.titleLines) {
        p.drawText(QRect(g.textLeft, y, g.textWidth, g.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += g.lineHeight;
    }
    // Without a thumbnail the draft badge follows the last title line: y is past the last line, so
    // y minus half a line is its middle, and 4 + 9 leaves a 4-point gap before the 18-point badge,
    // whose radius is 9.
    if (!_in.showThumbnail && _state->hasDraft()) {
        const int lastWidth = tfm.horizontalAdvance(g.titleLines.constLast());
        const QPoint c(g.textLeft + lastWidth + 4 + 9, y - g.lineHeight / 2);
        _paintBadge(p, c, 10, Colors::orange(), int(IconRole::Pencil));
    }

    const QFont countFont = _countFont();
    p.setFont(countFont);
    p.setPen(Colors::grey());
    p.drawText(QRect(g.textLeft, g.countTop, g.textWidth, g.countHeight), Qt::AlignLeft | Qt::AlignVCenter,
               _elidedCount(topictile::countLine(data), countFont, g.textWidth));

    // A half-point hairline between rows, from where the text starts, on
    // the last rows of device pixels. Below one whole pixel its thinness goes
    // into the colour: a smoothed line would be drawn pixel by pixel, handed
    // to the toolkit's fill threads and waited for, on every row.
    const qreal dpr = devicePixelRatioF();
    // Scale 1 gives 0.5, one pixel row at half alpha; scale 2 gives one full row of half a point;
    // scale 3 gives 1.5, rounded to 2 rows, two thirds of a point.
    const qreal deviceThickness = 0.5 * dpr;
    const int deviceRows = qMax(1, qRound(deviceThickness));
    QColor sep = Colors::separator();
    if (deviceThickness < 1)
        sep.setAlphaF(sep.alphaF() * float(deviceThickness));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(g.textLeft, height() - deviceRows / dpr, width() - g.textLeft, deviceRows / dpr), sep);
}

void TopicTile::enterEvent(QEnterEvent *event)
{
    _hover = true;
    update();
    QWidget::enterEvent(event);
}

void TopicTile::leaveEvent(QEvent *event)
{
    _hover = false;
    // Leaving clears the press, so a release outside the row fails the press check and no tap
    // follows.
    _pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TopicTile::mousePressEvent(QMouseEvent *event)
{
    // The middle button opens in a new tab at once, without starting the opening state.
    if (event->button() == Qt::MiddleButton) {
        // Only the new-tab action: no spinner, no polling.
        if (auto action = _in.onTopicNewTabTap)
            action(_state->topicId(), _state->title(), _state->commentCount(), _state->postedText());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A left press only shows the pressed tint; the tap happens on release, inside the row.
        _pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TopicTile::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    auto *sheet = new ActionSheet(_state->title());
    // Sheet actions run later, so each checks the pointer and does nothing once the tile is gone.
    QPointer<TopicTile> self(this);
    if (_in.onTopicNewTabTap) {
        sheet->addAction(QStringLiteral("新しいタブで開く"), [self] {
            if (self && self->_in.onTopicNewTabTap)
                self->_in.onTopicNewTabTap(self->_state->topicId(), self->_state->title(), self->_state->commentCount(),
                                           self->_state->postedText());
        });
    }
    // Offered only when the remove button is shown, so the menu and the button agree.
    if (!_removeButton->isHidden()) {
        sheet->addAction(QStringLiteral("削除"), [self] {
            if (self)
                logged(self->_remove(), "[TopicTile remove]");
        });
    }
    // The title as the phrase, to be cut down to the words that matter.
    sheet->addAction(QStringLiteral("このタイトルの語句をミュート…"), [self] {
        if (self)
            MuteRuleDialog::addPhrase(self, self->_state->title(), MuteTarget::titles);
    });
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

void TopicTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Modifiers are passed on, so Ctrl or Command with Enter opens a new tab as a click would.
        logged(_handleTap(event->modifiers()), "[TopicTile enter]");
        return;
    }
    QWidget::keyPressEvent(event);
}

void TopicTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    update();
    event->accept();
    // Releasing outside the row cancels the tap.
    if (rect().contains(event->position().toPoint()))
        logged(_handleTap(event->modifiers()), "[TopicTile tap]");
}

QCoro::Task<> TopicTile::_handleTap(Qt::KeyboardModifiers modifiers)
{
    QPointer<TopicTile> self(this);
    // All values are read before anything can run, since after the action or an await this tile
    // may already be deleted.
    const qint64 id = _state->topicId();
    const QString title = _state->title();
    const qint64 count = _state->commentCount();
    const QString posted = _state->postedText();
    // Copies: an action may rebuild the list and take this tile with it.
    const TopicOpenAction onTap = _in.onTopicTap;
    const TopicOpenAction onNewTab = _in.onTopicNewTabTap;
    const AfterPopAction afterPop = _in.onAfterPop;

    // Marks the row as opening (its spinner) only when not cached, before any action runs.
    _state->startOpeningIfUncached();
    // Command is Qt's Control modifier on macOS, where Meta is the Control key.
    const bool wantsNewTab = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    // New tab wins when both the action and a modifier are present; otherwise the tap action; only
    // without either does the full-page opener run, awaited, followed by the after-pop action.
    if (onNewTab && wantsNewTab) {
        onNewTab(id, title, count, posted);
    } else if (onTap) {
        onTap(id, title, count, posted);
    } else {
        if (const FullPageOpener opener = fullPageOpener())
            co_await opener(this, id, title, count, posted);
        else
            qCDebug(lumieTileUi) << "📄 [TopicTile] no topic view to open id=" << id;
        if (self && afterPop) {
            try {
                co_await afterPop();
            } catch (const std::exception &e) {
                qCDebug(lumieTileUi) << "⚠️ [onAfterPop]" << e.what();
            }
        }
    }
    // The cache state is refreshed last so the row shows the topic as read once it was opened.
    if (self)
        co_await self->_state->refreshCacheState();
}

QCoro::Task<> TopicTile::_remove()
{
    QPointer<TopicTile> self(this);
    // The id and controller are kept locally because the removal may delete this tile.
    const qint64 id = _state->topicId();
    TopicTileController *controller = _in.controller;
    if (const RemoveAction remove = _in.onRemove) {
        // A store that refuses the write (locked, read-only, a full disk)
        // keeps the topic where it was: logged and said, never thrown on.
        QPointer<QWidget> where = window();
        try {
            // On failure the toast goes to the captured window, if it still exists, and the tile's
            // state is left as it was.
            co_await remove(id);
        } catch (const std::exception &e) {
            qCWarning(lumieTileUi) << "❌ [TopicTile] remove not saved: id=" << id << e.what();
            if (where)
                AppToast::instance().show(where, QStringLiteral("保存に失敗しました"));
            co_return;
        }
    }
    if (!self)
        co_return;
    // Without onRemove this still runs; afterwards the controller is asked to refresh all, if the
    // tile and a controller remain.
    co_await _state->refreshCacheState();
    if (self && controller)
        co_await controller->refreshAll();
}
