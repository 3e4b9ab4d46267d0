#include "ui/lists/topiclistscreen.h"

#include "logic/muterules.h"
#include "logic/topicliststate.h"
#include "logic/topictiledata.h"
#include "ui/kit/afterpaint.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/listscrollbar.h"
#include "ui/lists/listparts.h"
#include "ui/lists/topictile.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lumieListUi, "lumie.ui.list")

namespace {
constexpr int scrollTopSize = 38;
constexpr int scrollTopBottomGap = 12;

// The scrolled body of rows. Its scroll area asks for a size hint, which a
// plain widget answers by laying every row out at the hint's width, a width
// the rows are never shown at (the scroll bar takes its share). The rows'
// own hints are enough for that; the rows are laid out once, at their width.
class ListBody : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }
};

// Rows that fill the window at their lowest height, and one more: the window
// is shown before its lists are made. Without one, the tallest screen.
qsizetype firstScreenful()
{
    int tallest = 0;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            tallest = std::max(tallest, window->height());
    }
    if (tallest == 0) {
        tallest = 1200;
        for (const QScreen *screen : QGuiApplication::screens())
            tallest = std::max(tallest, screen->availableGeometry().height());
    }
    return tallest / TopicTile::lowestHeight + 1;
}

QCoro::Task<> logged(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieListUi) << "⚠️" << where << e.what();
    }
}

// A round floating button: background colour of the system and a soft shadow
// (black at 18 %, 2 points down, blurred over some 7 points). The shadow is
// painted here, in a margin around the circle: a graphics effect would render
// the button to an image and blur it at every repaint of the list under it.
class ScrollTopButton : public QToolButton {
public:
    static constexpr int shadowMargin = 7;
    static constexpr int outerSize = scrollTopSize + 2 * shadowMargin;

    explicit ScrollTopButton(QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(outerSize, outerSize);
        setCursor(Qt::PointingHandCursor);
        accessibility::nameButton(this, QStringLiteral("トップへ"));
        // Home in the list does the same: Tab goes from the list to what follows.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        const QPointF d = QPointF(pos) - circle().center();
        return d.x() * d.x() + d.y() * d.y() <= (scrollTopSize / 2.0) * (scrollTopSize / 2.0);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF c = circle();
        const qreal radius = c.width() / 2;
        const qreal reach = radius + shadowMargin - 1;
        QRadialGradient shadow(c.center() + QPointF(0, 2), reach);
        shadow.setColorAt(0, QColor(0, 0, 0, 46));
        shadow.setColorAt((radius - 2) / reach, QColor(0, 0, 0, 46));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(shadow);
        p.drawEllipse(c.center() + QPointF(0, 2), reach, reach);
        QColor fill = Colors::background();
        if (isDown())
            fill = Colors::grey6();
        p.setBrush(fill);
        p.drawEllipse(c);
        const QPixmap icon = Icons::pixmap(IconRole::ArrowUp, 20, Colors::label(), devicePixelRatioF());
        QRect r(0, 0, 20, 20);
        r.moveCenter(c.center().toPoint());
        p.drawPixmap(r, icon);
    }

private:
    static QRectF circle()
    {
        return QRectF(shadowMargin, shadowMargin, scrollTopSize, scrollTopSize).adjusted(0, 0, -1, -1);
    }
};
// Shows how far the list has been pulled past its top: an arc that closes
// into a circle when letting go would refresh.
class PullIndicator : public QWidget {
public:
    explicit PullIndicator(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(28, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setProgress(double progress)
    {
        _progress = qBound(0.0, progress, 1.0);
        setVisible(_progress > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Colors::blue(), 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.drawArc(r, 90 * 16, -int(360 * 16 * _progress));
    }

private:
    double _progress = 0;
};
} // namespace

TopicListScreen::TopicListScreen(const QString &listKind, TopicOpenAction onTopicTap, TopicOpenAction onTopicNewTabTap,
                                 QWidget *parent)
    : QWidget(parent), _state(new TopicListState(listKind, this)), _onTopicTap(std::move(onTopicTap)),
      _onTopicNewTabTap(std::move(onTopicNewTabTap)), _mute(MuteRules::shared())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar: the title, and at its end the refresh button or, while
    // fetching, a small spinner in its place.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topicListBar"));
    bar->setFixedHeight(44);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 8, 0);
    barLayout->setSpacing(0);
    _title = new QLabel(_state->isNewList() ? QStringLiteral("新着トピック") : QStringLiteral("人気トピック"), bar);
    _title->setFont(Fonts::ui(16, QFont::DemiBold));
    barLayout->addWidget(_title);
    barLayout->addStretch(1);
    _refreshButton = new QToolButton(bar);
    _refreshButton->setAutoRaise(true);
    _refreshButton->setIcon(Icons::icon(IconRole::Refresh, Colors::blue()));
    _refreshButton->setIconSize(QSize(20, 20));
    _refreshButton->setFixedSize(32, 32);
    accessibility::nameButton(_refreshButton, QStringLiteral("更新"));
    _refreshButton->setCursor(Qt::PointingHandCursor);
    connect(_refreshButton, &QToolButton::clicked, this, &TopicListScreen::_startFetch);
    barLayout->addWidget(_refreshButton);
    _barSpinner = new AppSpinner(18, false, bar);
    _barSpinner->setFixedSize(32, 32);
    _barSpinner->hide();
    barLayout->addWidget(_barSpinner);
    outer->addWidget(bar);

    outer->addWidget(new KitSeparator(Qt::Horizontal, this));
    _mutedBar = listparts::mutedBar(this);
    connect(_mutedBar, &QPushButton::clicked, this, [this] {
        _mute.setShowsMuted(!_mute.showsMuted());
        _rebuildTiles();
    });
    outer->addWidget(_mutedBar);
    // A rule added or switched anywhere filters the list at once.
    _muteSub = MuteRules::shared().listen([this] { _rebuildTiles(); });

    auto *contentHost = new QWidget(this);
    _content = new QStackedLayout(contentHost);
    _content->setStackingMode(QStackedLayout::StackOne);

    _loadingPage = new QWidget(contentHost);
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new AppSpinner(32, true, _loadingPage), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    _content->addWidget(_loadingPage);

    _scroll = new QScrollArea(contentHost);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Our flat bar stands in for the style's always-visible one; where the
    // style overlays its bars only while scrolling (macOS), its own stays.
    if (!style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, _scroll))
        _scroll->setVerticalScrollBar(new ListScrollBar(Qt::Vertical, _scroll));
    _listBody = new ListBody(_scroll);
    _listBody->setObjectName(QStringLiteral("topicListBody"));
    accessibility::setRole(_listBody, QAccessible::List);
    _listBody->setAccessibleName(_title->text());
    _keyboard = new KeyboardList(_listBody);
    // Rows sit on the page colour (white, or dark in dark appearance), not the window grey.
    _listBody->setBackgroundRole(QPalette::Base);
    _listBody->setAutoFillBackground(true);
    _scroll->viewport()->setBackgroundRole(QPalette::Base);
    _listLayout = new QVBoxLayout(_listBody);
    // Room under the last row for the floating ↑ button, so no row has to stay under it.
    _listLayout->setContentsMargins(0, 0, 0, _state->isNewList() ? scrollTopBottomGap + scrollTopSize + 8 : 0);
    _listLayout->setSpacing(0);
    _listLayout->addStretch(1);
    _scroll->setWidget(_listBody);
    // The first frame needs only the rows a screen can show; the rest are
    // made once it has painted.
    _tileLimit = firstScreenful();
    afterpaint::run(_listBody, this, [this] {
        _tileLimit = std::numeric_limits<qsizetype>::max();
        if (_tileOrder.size() < _state->topics().size())
            _rebuildTiles();
    });
    _scroll->viewport()->installEventFilter(this);
    _pullIndicator = new PullIndicator(_scroll->viewport());
    // A pull is one gesture: a pause in the wheel lets go of it.
    _pullReset = new QTimer(this);
    _pullReset->setSingleShot(true);
    _pullReset->setInterval(400);
    connect(_pullReset, &QTimer::timeout, this, [this] {
        _pullTravel = 0;
        static_cast<PullIndicator *>(_pullIndicator)->setProgress(0);
    });
    _content->addWidget(_scroll);
    outer->addWidget(contentHost, 1);

    _scrollAnimation = new QVariantAnimation(this);
    _scrollAnimation->setDuration(260);
    _scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { _scroll->verticalScrollBar()->setValue(v.toInt()); });

    if (_state->isNewList()) {
        _scrollTopButton = new ScrollTopButton(contentHost);
        _scrollTopButton->setVisible(!_state->isLoading());
        connect(_scrollTopButton, &QToolButton::clicked, this, &TopicListScreen::scrollToTop);
        contentHost->installEventFilter(this);
        _scrollTopButton->raise();
    }

    _state->setNotice([this](const QString &message) { return AppToast::instance().show(this, message); });
    connect(_state, &TopicListState::changed, this, &TopicListScreen::_rebuildTiles);
    connect(_state, &TopicListState::fetchingChanged, this, &TopicListScreen::_updateFetching);
    logged(_state->loadFromCache(), "[_loadFromCache]");
}

TopicListScreen::~TopicListScreen()
{
    // Tiles unregister from the state's controller: they go first.
    _keyboard->setItems({});
    for (TopicTile *tile : std::as_const(_tileOrder))
        delete tile;
    _tileOrder.clear();
    _tilesById.clear();
}

QString TopicListScreen::listKind() const { return _state->listKind(); }

QList<TopicTile *> TopicListScreen::tiles() const { return _tileOrder; }

bool TopicListScreen::showsLoadingSpinner() const { return _content->currentWidget() == _loadingPage; }

QCoro::Task<> TopicListScreen::reload()
{
    co_await _state->reload();
}

void TopicListScreen::refresh()
{
    _startFetch();
}

void TopicListScreen::_startFetch()
{
    logged(_state->fetchFromServer(), "[fetchFromServer]");
}

void TopicListScreen::_updateFetching(bool fetching)
{
    _refreshButton->setVisible(!fetching);
    _barSpinner->setVisible(fetching);
}

void TopicListScreen::_rebuildTiles()
{
    _content->setCurrentWidget(_state->isLoading() ? _loadingPage : static_cast<QWidget *>(_scroll));
    const auto topics = _state->topics();
    // Tiles are kept by topic id so a row keeps its state across reloads.
    QHash<qint64, TopicTile *> keep;
    QList<TopicTile *> order;
    int muted = 0;
    for (int i = 0; i < topics.size(); ++i) {
        const auto &topic = topics[i];
        const qint64 id = topictile::topicId(*topic);
        if (_mute.isMuted(id, topictile::title(*topic))) {
            ++muted;
            if (!_mute.showsMuted())
                continue;
        }
        if (order.size() >= _tileLimit)
            continue; // counted, made after the first paint
        TopicTile *tile = _tilesById.value(id);
        if (tile && !keep.contains(id)) {
            tile->setTopic(topic);
        } else {
            QPointer<TopicListState> state(_state);
            TopicTile::Inputs in;
            in.topic = topic;
            in.controller = &_state->tileController();
            in.onRemove = [state](qint64 topicId) -> QCoro::Task<> {
                if (state)
                    co_await state->removeCommentsCache(topicId);
            };
            in.onAfterPop = [state, topic]() -> QCoro::Task<> {
                if (!state)
                    co_return;
                const qint64 topicId = topictile::topicId(*topic);
                co_await state->onAfterPopFromTile(int(state->topics().indexOf(topic)), topicId);
            };
            in.showThumbnail = true;
            in.onTopicTap = _onTopicTap;
            in.onTopicNewTabTap = _onTopicNewTabTap;
            tile = new TopicTile(std::move(in), _listBody);
        }
        keep.insert(id, tile);
        order.append(tile);
    }
    for (TopicTile *old : std::as_const(_tileOrder)) {
        if (!order.contains(old))
            delete old;
    }
    // Re-insert in list order, before the trailing stretch.
    for (int i = 0; i < order.size(); ++i) {
        _listLayout->removeWidget(order[i]);
        _listLayout->insertWidget(i, order[i]);
        order[i]->show();
    }
    _tilesById = keep;
    _tileOrder = order;
    _keyboard->setItems(QList<QWidget *>(order.cbegin(), order.cend()));
    listparts::setMutedBar(_mutedBar, muted, _mute.showsMuted());
    if (_scrollTopButton) {
        // Over the list only: the first load's spinner stands alone.
        _scrollTopButton->setVisible(!_state->isLoading());
        _scrollTopButton->raise();
    }
    emit listChanged();
}

void TopicListScreen::scrollToTop()
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    _scrollAnimation->stop();
    _scrollAnimation->setStartValue(bar->value());
    _scrollAnimation->setEndValue(bar->minimum());
    _scrollAnimation->start();
}

void TopicListScreen::_placeScrollTopButton()
{
    if (!_scrollTopButton)
        return;
    const QWidget *host = _scrollTopButton->parentWidget();
    // The circle, not its shadow margin, keeps its place above the bottom edge,
    // at the right, clear of the scroll bar: rows keep their count line at
    // the left, where a centred button covered it.
    const int bar = _scroll->verticalScrollBar()->isVisible() ? _scroll->verticalScrollBar()->width() : 0;
    _scrollTopButton->move(host->width() - bar - scrollTopBottomGap - scrollTopSize - ScrollTopButton::shadowMargin,
                           host->height() - scrollTopBottomGap - scrollTopSize - ScrollTopButton::shadowMargin);
}

void TopicListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeScrollTopButton();
}

bool TopicListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (_scrollTopButton && watched == _scrollTopButton->parentWidget()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        _placeScrollTopButton();
    } else if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        // The desktop's pull-down: scrolling on upwards while already at the top.
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = _scroll->verticalScrollBar();
        const int dy = wheel->angleDelta().y();
        if (bar->value() == bar->minimum() && dy > 0) {
            _pullTravel += dy;
            _pullReset->start();
            if (_pullTravel >= pullThreshold) {
                _pullTravel = 0;
                _startFetch();
            }
        } else {
            _pullTravel = 0;
        }
        auto *indicator = static_cast<PullIndicator *>(_pullIndicator);
        indicator->move((_scroll->viewport()->width() - indicator->width()) / 2, 6);
        indicator->raise();
        indicator->setProgress(double(_pullTravel) / pullThreshold);
    }
    return QWidget::eventFilter(watched, event);
}
