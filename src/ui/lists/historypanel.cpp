/*
 * Builds the recent-topics panel as three stacked parts: a clickable collapsed bar, an expanded
 * block (header plus a scrolling tile column) and a drag handle under it. HistoryPanelState holds
 * the collapsed flag, the panel height, the topic list and whether the panel is shown, and each of
 * its changed signals runs _rebuild, which toggles the parts, sets the block height and syncs the
 * tiles. Mute-rule and settings subscriptions also trigger _rebuild and _applyBackground.
 * Preferences are loaded after the first _rebuild, and the topics are read either in the
 * constructor or on a later load().
 */
#include "ui/lists/historypanel.h"

#include "logic/muterules.h"
#include "logic/topictiledata.h"

#include "logic/historypanelstate.h"
#include "storage/settingsservice.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/kitstyle.h"
#include "ui/lists/listparts.h"
#include "ui/lists/topictile.h"
#include "ui/lists/topictilecolumn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lumieHistoryPanelUi, "lumie.ui.history")

namespace {
// Awaits a task that nobody else awaits and logs any std::exception it throws, tagged with where,
// so a failed load or removal ends here instead of leaving the coroutine.
QCoro::Task<> logged(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieHistoryPanelUi) << "⚠️" << where << e.what();
    }
}

// autoFillBackground must be on, otherwise the palette's Window color is not painted behind the
// widget.
void fill(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// Drawn at the label's own device pixel ratio so the 14-point icon stays sharp on high-density
// screens.
QLabel *clockIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(Icons::pixmap(IconRole::Clock, 14, Colors::secondaryLabel(), icon->devicePixelRatioF()));
    return icon;
}

// The collapsed panel: a click anywhere on it expands.
class CollapsedBar : public QWidget {
public:
    CollapsedBar(std::function<void()> onClick, QWidget *parent) : QWidget(parent), _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab; Enter opens it as a click does.
        setFocusPolicy(Qt::TabFocus);
        accessibility::setRole(this, QAccessible::Button);
        setAccessibleName(QStringLiteral("最近見たトピックを表示"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click fires only if the left button is released inside the bar, so pressing and
        // dragging off it cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and Enter both act as a click; any other key goes to QWidget, so Tab still moves
        // the focus on.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            _onClick();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        // Paints only the focus ring; the grey background comes from fill() in the panel's
        // constructor.
        if (!hasFocus())
            return;
        QPainter p(this);
        FocusRing::paint(p, QRectF(rect()));
    }
    // Both focus handlers repaint so the ring appears on focus-in and disappears on focus-out.
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    std::function<void()> _onClick;
};

// The lower edge: a short grip; dragging it changes the height, letting go stores it.
class DragHandle : public QWidget {
public:
    DragHandle(HistoryPanelState *state, QWidget *parent) : QWidget(parent), _state(state)
    {
        setFixedHeight(HistoryPanel::handleHeight);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::grey3());
        // A 32 by 2 grip centred in the handle; with handleHeight 6 it spans y 2 to 4.
        p.drawRoundedRect(QRectF((width() - 32) / 2.0, (height() - 2) / 2.0, 32, 2), 1, 1);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The height is tracked as an offset from the press: the global y at the press and the
        // panel height at that moment.
        _dragging = true;
        _startY = event->globalPosition().y();
        _startHeight = _state->panelHeight();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Each move sets start height plus distance moved, e.g. a press at 200 points of height
        // dragged 30 down gives 230. No limit is applied here; the value goes to setPanelHeight as
        // is.
        if (_dragging && _state)
            _state->setPanelHeight(_startHeight + (event->globalPosition().y() - _startY));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_dragging || event->button() != Qt::LeftButton)
            return;
        _dragging = false;
        // Moves only set the height; the release is the one step that stores it, using the same
        // sum as the moves.
        if (_state)
            _state->savePanelHeight(_startHeight + (event->globalPosition().y() - _startY));
    }

private:
    // A QPointer, so once the state is destroyed the handle's moves and release stop calling it.
    QPointer<HistoryPanelState> _state;
    bool _dragging = false;
    double _startY = 0;
    double _startHeight = 0;
};
} // namespace

HistoryPanel::HistoryPanel(TopicOpenAction onTopicTap, TopicOpenAction onTopicNewTabTap, QWidget *parent,
                           FirstLoad firstLoad)
    : QWidget(parent), _state(new HistoryPanelState(this)), _onTopicTap(std::move(onTopicTap)),
      _onTopicNewTabTap(std::move(onTopicNewTabTap))
{
    // A fixed vertical policy: the panel takes its size-hint height and the parent layout does not
    // stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar's callback captures a QPointer rather than this, so a click after the state is gone
    // does nothing.
    QPointer<HistoryPanelState> state(_state);
    _collapsedBar = new CollapsedBar([state] { if (state) state->setCollapsed(false); }, this);
    _collapsedBar->setObjectName(QStringLiteral("historyPanelCollapsed"));
    _collapsedBar->setFixedHeight(collapsedHeight);
    fill(_collapsedBar, Colors::grey6());
    auto *barRow = new QHBoxLayout(_collapsedBar);
    barRow->setContentsMargins(12, 0, 12, 0);
    barRow->setSpacing(6);
    barRow->addWidget(clockIcon(_collapsedBar));
    barRow->addWidget(listparts::label(QStringLiteral("最近見たトピック"), 12, Colors::secondaryLabel(), _collapsedBar));
    barRow->addStretch(1);
    auto *down = new QLabel(_collapsedBar);
    down->setPixmap(Icons::pixmap(IconRole::ChevronDown, 14, Colors::secondaryLabel(), down->devicePixelRatioF()));
    barRow->addWidget(down);
    column->addWidget(_collapsedBar);

    _block = new QWidget(this);
    _block->setObjectName(QStringLiteral("historyPanelExpanded"));
    auto *blockColumn = new QVBoxLayout(_block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    auto *header = new QWidget(_block);
    fill(header, Colors::grey6());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 2, 4, 2);
    headerRow->setSpacing(6);
    headerRow->addWidget(clockIcon(header));
    headerRow->addWidget(listparts::label(QStringLiteral("最近見たトピック"), 13, Colors::secondaryLabel(), header, QFont::Bold));
    // The mute filter is made before _rebuild first runs, since _rebuild reads it for every topic.
    _mute = std::make_unique<TopicMuteFilter>(MuteRules::shared());
    _mutedBar = listparts::mutedBar(header);
    // The click only flips whether muted topics are shown; _rebuild then recounts them and resets
    // the bar's text.
    connect(_mutedBar, &QPushButton::clicked, this, [this] {
        _mute->setShowsMuted(!_mute->showsMuted());
        _rebuild();
    });
    headerRow->addWidget(_mutedBar);
    // Any change to the shared mute rules rebuilds the list; the subscription is kept in a member
    // for the panel's life.
    _muteSubscription = MuteRules::shared().listen([this] { _rebuild(); });
    headerRow->addStretch(1);
    _collapseButton = new QToolButton(header);
    _collapseButton->setAutoRaise(true);
    _collapseButton->setIcon(Icons::icon(IconRole::ChevronUp, Colors::secondaryLabel()));
    _collapseButton->setIconSize(QSize(14, 14));
    _collapseButton->setFixedSize(24, 24);
    accessibility::nameButton(_collapseButton, QStringLiteral("折りたたむ"));
    _collapseButton->setCursor(Qt::PointingHandCursor);
    // Collapsing only sets the state; the widgets change when its changed signal runs _rebuild.
    connect(_collapseButton, &QToolButton::clicked, this, [this] { _state->setCollapsed(true); });
    headerRow->addWidget(_collapseButton);
    blockColumn->addWidget(header);

    _scroll = new QScrollArea(_block);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _column = new TopicTileColumn(_scroll);
    _column->setAccessibleName(QStringLiteral("最近見たトピック"));
    _scroll->setWidget(_column);
    blockColumn->addWidget(_scroll, 1);
    blockColumn->addWidget(new KitSeparator(Qt::Horizontal, _block));
    column->addWidget(_block);

    // The handle writes the height into the state and never resizes a widget itself; _rebuild
    // applies it to the block.
    _handle = new DragHandle(_state, this);
    _handle->setObjectName(QStringLiteral("historyPanelHandle"));
    column->addWidget(_handle);

    // Applied now and again on every settings change, since the background color comes from the
    // settings.
    _applyBackground();
    _settingsSubscription = SettingsService::instance().listen([this] {
        _applyBackground();
        update();
    });
    // Connected before loadPrefs and the first load, so any change they signal reaches the
    // widgets; the direct _rebuild shows the initial state.
    connect(_state, &HistoryPanelState::changed, this, &HistoryPanel::_rebuild);
    _rebuild();
    _state->loadPrefs();
    // With FirstLoad::onRequest the topics stay unread until load() is called.
    if (firstLoad == FirstLoad::atOnce)
        load();
}

void HistoryPanel::load()
{
    // The task is not awaited: it runs on its own, and an error is only logged.
    logged(_state->loadWatchedTopics(), "[HistoryPanel _loadWatchedTopics]");
}

HistoryPanel::~HistoryPanel()
{
    // The column's tiles are cleared here, before the panel's child widgets are destroyed.
    _column->clearTiles();
}

QList<TopicTile *> HistoryPanel::tiles() const { return _column->tiles(); }

void HistoryPanel::_applyBackground()
{
    const QColor bg = SettingsService::instance().backgroundColor();
    // Both the column and the scroll viewport get the color, so space below the last tile matches
    // the rows.
    fill(_column, bg);
    fill(_scroll->viewport(), bg);
}

void HistoryPanel::_rebuild()
{
    const bool collapsed = _state->isCollapsed();
    _collapsedBar->setVisible(collapsed);
    _block->setVisible(!collapsed);
    _handle->setVisible(!collapsed);
    // The height is set even while collapsed, so expanding shows the stored height at once.
    _block->setFixedHeight(int(_state->panelHeight()));

    QList<std::shared_ptr<Json>> shown;
    int muted = 0;
    for (const auto &topic : _state->topics()) {
        // A muted topic is counted even when muted topics are shown, so the bar's number stays the
        // same across the toggle.
        if (_mute->isMuted(topictile::topicId(*topic), topictile::title(*topic))) {
            ++muted;
            if (!_mute->showsMuted())
                continue;
        }
        shown.append(topic);
    }
    listparts::setMutedBar(_mutedBar, muted, _mute->showsMuted());
    QPointer<HistoryPanelState> state(_state);
    // Tiles are keyed by topic id; the factory is called for topics that need a new tile.
    _column->sync(shown, TopicTileColumn::idKey, [this, state](std::shared_ptr<Json> topic, QWidget *parent) {
        TopicTile::Inputs in;
        in.topic = std::move(topic);
        in.controller = &_state->tileController();
        // The remove callback holds a QPointer, so a removal after the state is destroyed does
        // nothing.
        in.onRemove = [state](qint64 id) -> QCoro::Task<> {
            if (state)
                co_await state->removeItem(id);
        };
        in.showThumbnail = true;
        in.alwaysShowRemove = true;
        in.onTopicTap = _onTopicTap;
        in.onTopicNewTabTap = _onTopicNewTabTap;
        return new TopicTile(std::move(in), parent);
    });
    // The panel's own visibility follows the state's isShown, independent of the collapsed flag.
    setVisible(_state->isShown());
}
