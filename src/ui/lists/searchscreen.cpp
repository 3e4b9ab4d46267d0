/*
 * Search screen with two pages chosen by two chips: board search and an archive pane. On the board
 * page, Return in the field starts SearchState::performSearch, and every changed signal from the
 * state runs _rebuild, which picks the empty, spinner or results page, filters the results through
 * the mute rules and syncs the tiles. Further pages load through _onScroll, run on scrolling, on
 * range changes, after each _rebuild and on show. An application-wide event filter, removed in the
 * destructor, handles Down from the field and clicks that should take focus from it.
 */
#include "ui/lists/searchscreen.h"

#include "logic/muterules.h"

#include "core/json.h"
#include "logic/searchstate.h"
#include "storage/archiveindex.h"
#include "storage/storageapi.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/elidedtext.h"
#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/navigationbar.h"
#include "ui/lists/listparts.h"
#include "ui/lists/topictile.h"
#include "ui/lists/topictilecolumn.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lumieSearchUi, "lumie.ui.search")

namespace {
// Awaits a task nobody else awaits and logs any std::exception with where, so a failed search,
// page load or toast ends here.
QCoro::Task<> logged(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieSearchUi) << "⚠️" << where << e.what();
    }
}
} // namespace

SearchScreen::SearchScreen(TopicOpenAction onTopicTap, TopicOpenAction onTopicNewTabTap, ArchiveSearchPane::OpenHit openHit,
                           QWidget *parent)
    : QWidget(parent), _state(new SearchState(this)), _onTopicTap(std::move(onTopicTap)),
      _onTopicNewTabTap(std::move(onTopicNewTabTap))
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(new NavigationBar(QStringLiteral("検索"), this));

    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(12, 0, 12, 4);
    switchRow->setSpacing(6);
    // Two chips in order: index 0 is the board, 1 the archive; _scopeSwitch.size() gives each its
    // index as it is made.
    for (const QString &name : {QStringLiteral("ボード"), QStringLiteral("保存済み")}) {
        auto *chip = new ClipLabelChip(_scopeSwitch.size(), name, 0, this);
        // archive is fixed when the chip is made: false for the first chip, since the list is
        // still empty, true for the second.
        connect(chip, &QAbstractButton::clicked, this, [this, archive = !_scopeSwitch.isEmpty()] {
            if (archive)
                showArchive();
            else
                showBoard();
        });
        _scopeSwitch.append(chip);
        switchRow->addWidget(chip);
    }
    switchRow->addStretch(1);
    top->addLayout(switchRow);
    // One stop of the Tab chain with a ring, the arrows between the two;
    // a click leaves the focus where it was.
    _scopeKeys = new KeyboardList(this);
    _scopeKeys->setTabOnly(true);
    // The keyboard list holds the chips in the same order, so index 0 is the board for setCurrent.
    _scopeKeys->setItems(QList<QWidget *>(_scopeSwitch.cbegin(), _scopeSwitch.cend()));

    auto *pagesHost = new QWidget(this);
    _pages = new QStackedLayout(pagesHost);
    top->addWidget(pagesHost, 1);
    _boardPage = new QWidget(pagesHost);
    _pages->addWidget(_boardPage);
    // The stacked layout holds the board page first and the archive pane second.
    _archive = new ArchiveSearchPane(ArchiveIndex::shared(), std::move(openHit), pagesHost);
    _pages->addWidget(_archive);

    auto *outer = new QVBoxLayout(_boardPage);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *fieldRow = new QWidget(this);
    auto *fieldLayout = new QVBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(12, 4, 12, 6);
    fieldLayout->setSpacing(6);
    _field = listparts::searchField(QStringLiteral("検索キーワード"), fieldRow);
    // The clear action starts hidden; the textChanged handler shows it only while the field has
    // text.
    _clear = _field->addAction(Icons::icon(IconRole::ClearFilled, Colors::grey3()), QLineEdit::TrailingPosition);
    _clear->setText(QStringLiteral("クリア"));
    _clear->setToolTip(QStringLiteral("クリア"));
    _clear->setVisible(false);
    // Clearing empties both the field and the state's results, not just the text.
    connect(_clear, &QAction::triggered, this, &SearchScreen::_clearField);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { _clear->setVisible(!text.isEmpty()); });
    connect(_field, &QLineEdit::returnPressed, this, &SearchScreen::_submit);
    fieldLayout->addWidget(_field);
    _countLine = new ElidedText(Fonts::ui(13), fieldRow);
    _countLine->setColor(Colors::grey());
    _countLine->hide();
    fieldLayout->addWidget(_countLine);
    outer->addWidget(fieldRow);
    _mute = std::make_unique<TopicMuteFilter>(MuteRules::shared());
    _mutedBar = listparts::mutedBar(this);
    connect(_mutedBar, &QPushButton::clicked, this, [this] {
        _mute->setShowsMuted(!_mute->showsMuted());
        _rebuild();
    });
    outer->addWidget(_mutedBar);
    _muteSub = MuteRules::shared().listen([this] { _rebuild(); });

    auto *host = new QWidget(this);
    _content = new QStackedLayout(host);
    outer->addWidget(host, 1);

    _emptyPage = new QWidget(host);
    auto *empty = new QVBoxLayout(_emptyPage);
    empty->setSpacing(12);
    empty->addStretch(1);
    _emptyIcon = listparts::bigIcon(IconRole::Search, 56, _emptyPage);
    empty->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    _emptyText = listparts::label(QString(), 15, Colors::grey(), _emptyPage);
    _emptyText->setWordWrap(true);
    _emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(_emptyText);
    empty->addStretch(1);
    _content->addWidget(_emptyPage);

    _spinnerPage = new QWidget(host);
    auto *spin = new QVBoxLayout(_spinnerPage);
    spin->addStretch(1);
    spin->addWidget(new AppSpinner(20, false, _spinnerPage), 0, Qt::AlignHCenter);
    spin->addStretch(1);
    _content->addWidget(_spinnerPage);

    _scroll = new QScrollArea(host);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _column = new TopicTileColumn(_scroll);
    _column->setAccessibleName(QStringLiteral("検索結果"));
    _column->setBackgroundRole(QPalette::Base);
    _column->setAutoFillBackground(true);
    _scroll->viewport()->setBackgroundRole(QPalette::Base);
    _moreRow = new QWidget;
    // A fixed 44-point footer with a small spinner; _rebuild shows it only while the state reports
    // more results.
    _moreRow->setFixedHeight(44);
    auto *moreLayout = new QVBoxLayout(_moreRow);
    moreLayout->addWidget(new AppSpinner(16, false, _moreRow), 0, Qt::AlignCenter);
    _column->setFooter(_moreRow);
    _scroll->setWidget(_column);
    _content->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SearchScreen::_onScroll);
    // Laid out anew (results added, window resized): a list that does not
    // reach the end of the view asks for more, as scrolling would.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SearchScreen::_onScroll);
    // Installed on the whole application because eventFilter needs key presses on the field and
    // mouse presses on whichever widget is clicked; it is removed in the destructor.
    qApp->installEventFilter(this);

    connect(_state, &SearchState::changed, this, &SearchScreen::_rebuild);
    connect(_state, &SearchState::failed, this,
            [this](const QString &message) { logged(AppToast::instance().show(this, message), "[toast]"); });
    // Returning to the application refreshes every tile through the tile controller.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            _refreshTiles();
    });
    // The board page is made current before the first _rebuild, so it opens on the board with the
    // placeholder.
    showBoard();
    _rebuild();
}

void SearchScreen::showBoard()
{
    _pages->setCurrentWidget(_boardPage);
    // Chip selection and the keyboard list's current item are set together so the ring and the
    // highlighted chip agree.
    _scopeSwitch[0]->setSelectedChip(true);
    _scopeSwitch[1]->setSelectedChip(false);
    _scopeKeys->setCurrent(_scopeSwitch[0]);
}

void SearchScreen::showArchive()
{
    _pages->setCurrentWidget(_archive);
    _scopeSwitch[0]->setSelectedChip(false);
    _scopeSwitch[1]->setSelectedChip(true);
    _scopeKeys->setCurrent(_scopeSwitch[1]);
    // Switching to the archive also moves the focus into its search field.
    _archive->focusField();
}

bool SearchScreen::showsArchive() const { return _pages->currentWidget() == _archive; }

SearchScreen::~SearchScreen()
{
    qApp->removeEventFilter(this);
    _column->clearTiles();
}

// Empty while the count line is hidden; isVisibleTo(this) judges it against this screen, so it
// works even when the screen itself is not shown.
QString SearchScreen::countLineText() const { return _countLine->isVisibleTo(this) ? _countLine->text() : QString(); }

QString SearchScreen::placeholderText() const { return showsResults() ? QString() : _emptyText->text(); }

bool SearchScreen::showsResults() const { return _content->currentWidget() == _scroll; }

bool SearchScreen::showsSpinner() const { return _content->currentWidget() == _spinnerPage; }

bool SearchScreen::showsMoreSpinner() const { return showsResults() && _moreRow->isVisibleTo(_column); }

QList<TopicTile *> SearchScreen::tiles() const { return _column->tiles(); }

void SearchScreen::_submit()
{
    // Not awaited; the search runs on its own and results arrive through the state's changed
    // signal.
    logged(_state->performSearch(_field->text()), "[_performSearch]");
}

void SearchScreen::_clearField()
{
    _field->clear();
    _state->clearResults();
}

void SearchScreen::_refreshTiles()
{
    logged(_state->tileController().refreshAll(), "[refreshAll]");
}

void SearchScreen::_rebuild()
{
    const QString query = _state->currentQuery();
    const QList<Topic> topics = _state->topics();
    const QString failed = _state->failedQuery();
    // The count line shows only with a query and no failure.
    _countLine->setText(SearchState::countLine(query, _state->totalCount()));
    _countLine->setVisible(!query.isEmpty() && failed.isEmpty());

    QWidget *page = _emptyPage;
    // Cases in order: a failure once loading stops, no query, loading with no rows yet (spinner),
    // rows, and otherwise no match. E.g. loading a next page with 20 rows already present keeps
    // the results page.
    if (!failed.isEmpty() && !_state->isLoading()) {
        _emptyText->setText(SearchState::failedText(failed));
        _emptyIcon->hide();
    } else if (query.isEmpty()) {
        _emptyText->setText(QStringLiteral("キーワードを入力して検索"));
        _emptyIcon->show();
    } else if (_state->isLoading() && topics.isEmpty()) {
        page = _spinnerPage;
    } else if (!topics.isEmpty()) {
        page = _scroll;
    } else {
        _emptyText->setText(SearchState::noMatchText(query));
        _emptyIcon->hide();
    }
    // The very first search runs under the placeholder (no query has succeeded yet).
    if (query.isEmpty() && _state->isLoading() && topics.isEmpty())
        page = _emptyPage;

    // Maps made anew from the results; tiles are kept per topic id. A result
    // without an id cannot be opened, so it gets no tile.
    _maps.clear();
    int muted = 0;
    for (const Topic &t : topics) {
        // Topics without an id are never checked or counted; a muted one is counted even when
        // shown, so the number stays the same across the toggle.
        if (t.id && _mute->isMuted(*t.id, t.title)) {
            ++muted;
            if (!_mute->showsMuted())
                continue;
        }
        if (t.id)
            _maps.append(std::make_shared<Json>(SearchState::topicToMap(t)));
    }
    // The muted bar is set from this pass's count, after all results are checked.
    listparts::setMutedBar(_mutedBar, muted, _mute->showsMuted());
    QPointer<SearchState> state(_state);
    _column->sync(_maps, TopicTileColumn::idKey, [this, state](std::shared_ptr<Json> topic, QWidget *parent) {
        TopicTile::Inputs in;
        in.topic = std::move(topic);
        in.controller = &_state->tileController();
        // As on the new list: forget the stored comments and the history entry.
        in.onRemove = [state](qint64 id) -> QCoro::Task<> {
            // Removing drops the id from the watched topics and deletes its stored comments, then
            // refreshes every tile if the state still exists.
            api_service::removeWatchedTopicId(id);
            api_service::deleteTopicComments(id);
            if (state)
                co_await state->tileController().refreshAll();
        };
        in.showThumbnail = true;
        in.onTopicTap = _onTopicTap;
        in.onTopicNewTabTap = _onTopicNewTabTap;
        return new TopicTile(std::move(in), parent);
    });
    // The footer spinner follows hasMore after each rebuild, so it disappears once the last page
    // is in.
    _moreRow->setVisible(_state->hasMore());
    // Shown once its rows are in: a list shown before them would look
    // unfilled and ask for the next page at once.
    _content->setCurrentWidget(page);
    // The new rows are laid out on the next pass; then see whether they fill the view.
    QTimer::singleShot(0, this, &SearchScreen::_onScroll);
}

void SearchScreen::_onScroll()
{
    // Nothing loads while the results page or the screen is hidden.
    if (!showsResults() || !isVisible())
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // wantsMore gets the pixels left to the bottom: maximum 1200 and value 1000 give 200; a list
    // that does not fill the view has maximum 0 and gives 0.
    if (_state->wantsMore(bar->maximum() - bar->value()))
        logged(_state->loadMore(), "[_loadMore]");
}

// Down in the field is consumed only if the results are shown and the column could focus its
// current tile; otherwise the field gets the key as usual.
bool SearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the field goes into the results.
    if (watched == _field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && showsResults()
        && _column->keyboard()->focusCurrent(Qt::TabFocusReason))
        return true;
    // A press anywhere in the screen but the field takes the focus from it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && _field->hasFocus()) {
        // The cast is safe only after the isWidgetType check in the condition above.
        auto *w = static_cast<QWidget *>(watched);
        // Only clicks inside this screen, outside the field and its children, clear the field's
        // focus; clicks elsewhere in the application leave it.
        if (w != _field && !_field->isAncestorOf(w) && isAncestorOf(w))
            _field->clearFocus();
    }
    // No press is consumed here, so the click still reaches the widget that was pressed.
    return QWidget::eventFilter(watched, event);
}

void SearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred to the next event-loop pass, after the shown screen is laid out, so the bar's range
    // is current.
    QTimer::singleShot(0, this, &SearchScreen::_onScroll);
}
