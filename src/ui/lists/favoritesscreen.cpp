/*
 * Builds the history screen over a FavoritesState it owns. A stacked layout shows a loading page,
 * an empty page or a scrolling column of topic tiles, and _rebuild picks among them whenever the
 * state changes. The state's progress, metadata-update and new-comment signals drive a strip above
 * the tiles, the navigation bar's refresh button and spinner, and a toast. Every coroutine the
 * screen starts goes through logged, so a failure is logged rather than thrown.
 */
#include "ui/lists/favoritesscreen.h"

#include "core/json.h"
#include "logic/favoritesstate.h"
#include "logic/topictiledata.h"
#include "logic/watchedtopics.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/navigationbar.h"
#include "ui/lists/listparts.h"
#include "ui/lists/topictile.h"
#include "ui/lists/topictilecolumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lumieHistoryUi, "lumie.ui.history")

namespace {
// Awaits the task and logs any std::exception with the where tag; callers discard the returned
// task.
QCoro::Task<> logged(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieHistoryUi) << "⚠️" << where << e.what();
    }
}

// A tile whose count changed is built anew.
QString idAndCount(const Json &topic)
{
    // For example, topic 123 with 45 comments gives "123_45", so a new comment changes the key.
    return QString::number(topictile::topicId(topic)) + QLatin1Char('_') + QString::number(topictile::commentCount(topic));
}
} // namespace

FavoritesScreen::FavoritesScreen(TopicOpenAction onTopicTap, TopicOpenAction onTopicNewTabTap, QWidget *parent)
    : QWidget(parent), _state(new FavoritesState(this)), _onTopicTap(std::move(onTopicTap)),
      _onTopicNewTabTap(std::move(onTopicNewTabTap))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *nav = new NavigationBar(QStringLiteral("履歴"), this);
    // The refresh button and _barSpinner take turns in the bar (see _onMetaUpdating).
    _refreshButton = nav->addTrailingButton(IconRole::Refresh, QStringLiteral("新着をチェック"), [this] { refreshWatched(); });
    _barSpinner = new AppSpinner(18, false, nav);
    _barSpinner->setFixedSize(44, 44);
    _barSpinner->hide();
    nav->addTrailingWidget(_barSpinner);
    outer->addWidget(nav);

    auto *host = new QWidget(this);
    _content = new QStackedLayout(host);
    outer->addWidget(host, 1);

    _loadingPage = new QWidget(host);
    auto *loading = new QVBoxLayout(_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new AppSpinner(32, true, _loadingPage), 0, Qt::AlignHCenter);
    loading->addStretch(1);
    // The stack holds the loading page, the empty page, then the scroll area; _rebuild switches by
    // widget, not by index.
    _content->addWidget(_loadingPage);

    _emptyPage = new QWidget(host);
    auto *empty = new QVBoxLayout(_emptyPage);
    empty->setSpacing(8);
    empty->addStretch(1);
    empty->addWidget(listparts::bigIcon(IconRole::Clock, 56, _emptyPage), 0, Qt::AlignHCenter);
    empty->addSpacing(8);
    empty->addWidget(listparts::label(QStringLiteral("閲覧したトピックはありません"), 16, Colors::secondaryLabel(),
                                      _emptyPage),
                     0, Qt::AlignHCenter);
    empty->addWidget(listparts::label(QStringLiteral("トピックを見るとここに履歴が残ります"), 13, Colors::grey(), _emptyPage),
                     0, Qt::AlignHCenter);
    _emptyReload = listparts::textButton(QStringLiteral("再読み込み"), _emptyPage);
    // The empty page's button runs the new-comment check, not a plain reload.
    connect(_emptyReload, &QPushButton::clicked, this, &FavoritesScreen::refreshWatched);
    empty->addWidget(_emptyReload, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    _content->addWidget(_emptyPage);

    _scroll = new QScrollArea(host);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(_scroll);
    body->setBackgroundRole(QPalette::Base);
    body->setAutoFillBackground(true);
    _scroll->viewport()->setBackgroundRole(QPalette::Base);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    // The check's progress: light blue, a small spinner and the text in bold blue.
    _strip = new QWidget(body);
    _strip->setObjectName(QStringLiteral("historyProgressStrip"));
    _strip->setAutoFillBackground(true);
    QColor tint = Colors::blue();
    tint.setAlphaF(0.12f);
    QPalette stripPal = _strip->palette();
    stripPal.setColor(QPalette::Window, tint);
    _strip->setPalette(stripPal);
    // Its parent fills with the page colour (Base): without roles of its own
    // the strip took that role, white, and its text the contrasting black.
    _strip->setBackgroundRole(QPalette::Window);
    _strip->setForegroundRole(QPalette::WindowText);
    auto *stripRow = new QHBoxLayout(_strip);
    stripRow->setContentsMargins(16, 8, 16, 8);
    stripRow->setSpacing(8);
    stripRow->addWidget(new AppSpinner(14, false, _strip));
    _stripText = listparts::label(QString(), 12, Colors::blue(), _strip, QFont::Bold);
    _stripText->setForegroundRole(QPalette::WindowText);
    stripRow->addWidget(_stripText, 1);
    // _onProgress shows the strip only while there is progress text.
    _strip->hide();
    bodyLayout->addWidget(_strip);

    _column = new TopicTileColumn(body);
    _column->setAccessibleName(QStringLiteral("履歴"));
    auto *tail = new QWidget;
    tail->setFixedHeight(80);
    // Leaves 80 pixels of blank space after the last tile.
    _column->setFooter(tail);
    bodyLayout->addWidget(_column, 1);
    _scroll->setWidget(body);
    _content->addWidget(_scroll);

    connect(_state, &FavoritesState::changed, this, &FavoritesScreen::_rebuild);
    connect(_state, &FavoritesState::progressChanged, this, &FavoritesScreen::_onProgress);
    connect(_state, &FavoritesState::metaUpdatingChanged, this, &FavoritesScreen::_onMetaUpdating);
    connect(_state, &FavoritesState::newComments, this, &FavoritesScreen::_announce);
    // The first rebuild matches the page to the state before loading starts.
    _rebuild();
    logged(_state->loadWatchedTopics(), "[_loadWatchedTopics]");
}

FavoritesScreen::~FavoritesScreen()
{
    // The tiles unregister from the state's controller: they go first.
    _column->clearTiles();
}

void FavoritesScreen::reload()
{
    logged(_state->loadWatchedTopics(), "[_loadWatchedTopics]");
}

void FavoritesScreen::refreshWatched()
{
    logged(_state->refreshWatched(), "[_refreshWatched]");
}

QList<TopicTile *> FavoritesScreen::tiles() const { return _column->tiles(); }

// Empty while the strip is hidden, as seen from the screen.
QString FavoritesScreen::progressText() const { return _strip->isVisibleTo(this) ? _stripText->text() : QString(); }

bool FavoritesScreen::showsLoadingSpinner() const { return _content->currentWidget() == _loadingPage; }

bool FavoritesScreen::showsEmptyState() const { return _content->currentWidget() == _emptyPage; }

void FavoritesScreen::_rebuild()
{
    QWidget *page = _scroll;
    // Loading takes precedence over an empty list, and only a loaded, non-empty list shows the
    // tiles.
    if (_state->isLoading())
        page = _loadingPage;
    else if (_state->topics().isEmpty())
        page = _emptyPage;
    _content->setCurrentWidget(page);

    // The tile closures hold a QPointer, so a remove or a return that arrives after the state is
    // gone does nothing.
    QPointer<FavoritesState> state(_state);
    // sync compares topics by the idAndCount key, and the factory builds a tile for a topic.
    _column->sync(_state->topics(), idAndCount, [this, state](std::shared_ptr<Json> topic, QWidget *parent) {
        TopicTile::Inputs in;
        in.topic = std::move(topic);
        in.controller = &_state->tileController();
        in.onRemove = [state](qint64 id) -> QCoro::Task<> {
            if (state)
                co_await state->removeFromWatch(id);
        };
        in.onAfterPop = [state]() -> QCoro::Task<> {
            if (state)
                co_await state->onDetailReturned();
        };
        // History tiles share the state's tile controller and show no thumbnails.
        in.showThumbnail = false;
        in.onTopicTap = _onTopicTap;
        in.onTopicNewTabTap = _onTopicNewTabTap;
        return new TopicTile(std::move(in), parent);
    });
}

void FavoritesScreen::_onProgress(const QString &text)
{
    _stripText->setText(text);
    _strip->setVisible(!text.isEmpty());
}

void FavoritesScreen::_onMetaUpdating(bool running)
{
    // Only one of the two shows, the spinner while a metadata update runs.
    _refreshButton->setVisible(!running);
    _barSpinner->setVisible(running);
}

void FavoritesScreen::_announce(qint64 id, const QString &title, qint64 oldCount, qint64 newCount, const QString &postedAt)
{
    // The tap closure copies the callback and the values instead of capturing this; without a
    // callback the toast has no tap action.
    const TopicOpenAction open = _onTopicTap;
    std::function<void()> onTap;
    if (open)
        onTap = [open, id, title, newCount, postedAt] { open(id, title, newCount, postedAt); };
    // A tap opens the topic with its new comment count.
    logged(AppToast::instance().show(this, watchedtopics::newCommentsMessage(title, oldCount, newCount), std::move(onTap)),
           "[toast]");
}
