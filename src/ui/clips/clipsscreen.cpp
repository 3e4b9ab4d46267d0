/*
 * Builds the clips page and keeps it in step with a ClipsState, which owns the clips, the labels,
 * the filter, the order and the selection. Every change the state announces runs _redraw. _redraw
 * switches between the loading page and the list, refreshes the label chips when the list revision
 * moves, then syncs the cards and the selection marks. Cards are built lazily in batches.
 * Scrolling, range changes, resizes and showing the page all call _scheduleFill, which runs
 * _buildMore once after the current events. Menus, dialogs and toasts act on clips by key through
 * the state. Removals offer an undo that restores the removed clips.
 */
#include "ui/clips/clipsscreen.h"

#include "logic/pause.h"
#include "storage/settingsservice.h"
#include "ui/clips/clipcard.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/clips/clipreplybanner.h"
#include "ui/clips/labelmanagementscreen.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/readingcolors.h"
#include "ui/kit/segmentedcontrol.h"
#include "ui/lists/listparts.h"
#include "ui/reading/topicdetailscreen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Sets the WindowText role, which is the one QLabel paints its text with. The widget's other roles
// are left as they are.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// A strip tinted with the system blue: the progress of the reply check (a
// small spinner and the text), the bar of the chosen cards.
class BlueStrip : public QWidget {
public:
    // The alpha is applied to the current system blue on every paint, so the strip follows a
    // change of that colour.
    BlueStrip(float alpha, QWidget *parent) : QWidget(parent), _alpha(alpha) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor tint = Colors::blue();
        tint.setAlphaF(_alpha);
        p.fillRect(rect(), tint);
    }

private:
    float _alpha;
};
// A flat button whose text colour comes from a style sheet, without a border, for the blue strips.
QPushButton *stripButton(const QString &text, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Fonts::ui(13, QFont::Medium));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 6px; }").arg(Colors::css(color)));
    return b;
}

// The pauses between the background checks belong to the screen: closing it
// ends them instead of leaving the run suspended until its timer fires.
ClipsStateOptions withOwnedPauses(ClipsStateOptions options, const QObject *owner)
{
    // A sleep function given by the caller is kept as it is. Only a missing one is replaced with a
    // pause bound to the owner through a guarded pointer.
    if (!options.sleep) {
        const QPointer<const QObject> guard(owner);
        options.sleep = [guard](std::chrono::milliseconds duration) { return pauseFor(guard, duration); };
    }
    return options;
}
} // namespace

ClipsScreen::ClipsScreen(ClipOpenAction onTopicTap, ClipOpenAction onTopicNewTabTap, ClipsStateOptions options,
                         QWidget *parent)
    : QWidget(parent), _state(ClipsState::create(withOwnedPauses(std::move(options), this))), _onTopicTap(std::move(onTopicTap)),
      _onTopicNewTabTap(std::move(onTopicNewTabTap))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _navBar = new NavigationBar(QStringLiteral("クリップ"), this);
    // The desktop has no pull-down: this button does what the pull does.
    _refreshButton = _navBar->addTrailingButton(IconRole::Refresh, QStringLiteral("更新"), [this] { refresh(); });
    _menuButton = _navBar->addTrailingButton(IconRole::Menu, QStringLiteral("メニュー"), [this] { showMenu(); });
    column->addWidget(_navBar);

    // Fixed under the navigation bar while cards are chosen, however far the list is scrolled.
    _selectionBar = new BlueStrip(0.12f, this);
    auto *selectionRow = new QHBoxLayout(_selectionBar);
    selectionRow->setContentsMargins(12, 4, 6, 4);
    selectionRow->setSpacing(2);
    _selectionText = new QLabel(_selectionBar);
    _selectionText->setFont(Fonts::ui(13, QFont::Bold));
    setTextColor(_selectionText, Colors::blue());
    selectionRow->addWidget(_selectionText, 1);
    // Each button is also kept in _selectionButtons, so selectionButton() can find it by its
    // visible text.
    auto addStripButton = [&](const QString &text, const QColor &color, auto action) {
        QPushButton *b = stripButton(text, color, _selectionBar);
        connect(b, &QPushButton::clicked, this, action);
        selectionRow->addWidget(b);
        _selectionButtons.append(b);
    };
    addStripButton(QStringLiteral("ラベルを変更…"), Colors::blue(), [this] { moveSelected(); });
    addStripButton(QStringLiteral("削除"), Colors::red(), [this] { deleteSelected(); });
    addStripButton(QStringLiteral("すべて選択"), Colors::blue(), [this] { _state->selectAllShown(); });
    addStripButton(QStringLiteral("解除"), Colors::blue(), [this] { _state->clearSelection(); });
    // Hidden until _syncSelection sees a non-empty selection.
    _selectionBar->hide();
    column->addWidget(_selectionBar);

    auto *contentHost = new QWidget(this);
    // The stack holds the loading page and the scroll area. _redraw switches between them
    // according to the state's loading flag.
    _content = new QStackedLayout(contentHost);
    _loadingPage = new QWidget(contentHost);
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    loadingLayout->addWidget(new AppSpinner(32, false, _loadingPage), 0, Qt::AlignCenter);
    _content->addWidget(_loadingPage);

    _scroll = new QScrollArea(contentHost);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget below makes the scroll area its owner.
    _body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, bottomRoom);
    bodyLayout->setSpacing(0);
    _labelBar = new ClipLabelBar(_body);
    // The bar only reports the chip. The state's change notice then brings the new list through
    // _redraw.
    connect(_labelBar, &ClipLabelBar::labelSelected, this, [this](qint64 id) { _state->selectLabel(id); });
    bodyLayout->addWidget(_labelBar);

    // The filter across the pane; under it how many clips are shown and their order.
    _filterRow = new QWidget(_body);
    auto *filterColumn = new QVBoxLayout(_filterRow);
    filterColumn->setContentsMargins(12, 0, 12, 4);
    filterColumn->setSpacing(6);
    _filter = listparts::searchField(QStringLiteral("本文・メモ・トピック名で絞り込む"), _filterRow);
    _filter->setClearButtonEnabled(true);
    // Each keystroke filters at once: the texts are normalised once and kept.
    connect(_filter, &QLineEdit::textChanged, this, [this](const QString &text) { _state->setFilter(text); });
    filterColumn->addWidget(_filter);
    auto *orderRow = new QHBoxLayout;
    orderRow->setSpacing(8);
    _shownCount = new QLabel(_filterRow);
    _shownCount->setFont(Fonts::ui(12));
    orderRow->addWidget(_shownCount, 1);
    _order = new SegmentedControl({clips::orderName(clips::ClipOrder::clipped), clips::orderName(clips::ClipOrder::posted)}, _filterRow);
    _order->setFont(Fonts::ui(12));
    _order->setToolTip(QStringLiteral("並び順（新しいものから）"));
    // Index 1 is the posted order and index 0 the clipped order. The chosen handler below uses the
    // same mapping.
    _order->setSelectedIndex(_state->order() == clips::ClipOrder::posted ? 1 : 0);
    connect(_order, &SegmentedControl::chosen, this, [this](int index) {
        _state->setOrder(index == 1 ? clips::ClipOrder::posted : clips::ClipOrder::clipped);
    });
    orderRow->addWidget(_order);
    filterColumn->addLayout(orderRow);
    bodyLayout->addWidget(_filterRow);

    _status = new BlueStrip(0.1f, _body);
    auto *statusRow = new QHBoxLayout(_status);
    statusRow->setContentsMargins(16, 6, 16, 6);
    statusRow->setSpacing(8);
    statusRow->addWidget(new AppSpinner(12, false, _status));
    _statusText = new QLabel(_status);
    _statusText->setFont(Fonts::ui(12));
    setTextColor(_statusText, Colors::blue());
    statusRow->addWidget(_statusText, 1);
    // Shown only while updateStatusText is non-empty; _redraw decides this on each change.
    _status->hide();
    bodyLayout->addWidget(_status);

    _empty = new QLabel(QStringLiteral("クリップはありません"), _body);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setFont(Fonts::ui(15));
    _empty->setMinimumHeight(160);
    setTextColor(_empty, Colors::grey());
    _empty->hide();
    bodyLayout->addWidget(_empty);

    _cardsColumn = new QWidget(_body);
    _cardsLayout = new QVBoxLayout(_cardsColumn);
    _cardsLayout->setContentsMargins(12, 8, 12, 0);
    _cardsLayout->setSpacing(10);
    bodyLayout->addWidget(_cardsColumn);
    // The column's resizes reach eventFilter, which asks for another fill once newly added cards
    // have been laid out.
    _cardsColumn->installEventFilter(this);
    accessibility::setRole(_cardsColumn, QAccessible::List);
    _cardsColumn->setAccessibleName(QStringLiteral("クリップ"));
    _cardKeys = new KeyboardList(_cardsColumn);
    // The keys of a file list choose cards as Control/Shift+click does.
    KeyboardList::Choosing choosing;
    auto keyOf = [](QWidget *item) {
        auto *card = qobject_cast<ClipCard *>(item);
        return card ? card->key() : QString();
    };
    // Arrow keys only move the current card; they choose nothing.
    choosing.moved = [this, keyOf](QWidget *item) { _state->setCurrentCard(keyOf(item)); };
    choosing.extendTo = [this, keyOf](QWidget *from, QWidget *to, bool add) {
        // A range starts at the card the reader left when none was started.
        const QString anchor = _state->selection().anchor();
        // When there is no anchor, or it is no longer among the shown clips, the card the reader
        // is leaving becomes the current card. The range then grows from there.
        if (anchor.isEmpty() || !_state->visibleKeys().contains(anchor))
            _state->setCurrentCard(keyOf(from));
        _state->extendSelection(keyOf(to), add);
    };
    choosing.toggle = [this, keyOf](QWidget *item) { _state->toggleSelected(keyOf(item)); };
    _cardKeys->setChoosing(std::move(choosing));
    // The stretch keeps the chips, the filter and the cards at the top when they are shorter than
    // the viewport.
    bodyLayout->addStretch(1);
    _scroll->setWidget(_body);
    // Scrolling and changes of the list's height both may bring the end of the built cards within
    // reach, so both ask for a fill.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _scheduleFill(); });
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _scheduleFill(); });
    _content->addWidget(_scroll);
    column->addWidget(contentHost, 1);

    // The handler is held by the state, so it checks that the screen still exists before showing
    // anything.
    QPointer<ClipsScreen> self(this);
    _state->setBannerHandler([self](const ClipReplyBanner &banner) {
        if (self)
            self->_showBanner(banner);
    });
    // Every change the state announces redraws the page.
    _stateSub = _state->listen([this] { _redraw(); });
    // An outside change to the clips is not answered with a reload while the state is itself
    // announcing. Otherwise it reloads now, or marks the page stale when it is hidden.
    _clipsSub = clipsUpdateNotifier().listen([this] {
        if (!_state->isAnnouncing())
            _reloadWhenShown();
    });
    // Font size and reading colours are pushed to the cards already built. New cards read both in
    // _makeCard.
    _settingsSub = SettingsService::instance().listen([this] {
        const double size = SettingsService::instance().fontSize();
        for (ClipCard *c : std::as_const(_cards))
            c->setFontSize(size);
        _applyBackground();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Coming back to the window is no change in itself: read again only
        // what was written meanwhile (a large archive holds the window while read).
        if (s == Qt::ApplicationActive && isVisible())
            _reloadIfChanged();
    });
    // The colours are applied now so the page is coloured before anything is loaded.
    _applyBackground();
    // The clips are read when the screen is first shown: a large archive
    // costs nothing at start-up.
}

// The state is disposed first, so the checks and pauses it runs end before the subscriptions that
// call back into this screen are released.
ClipsScreen::~ClipsScreen()
{
    _state->dispose();
    _stateSub.reset();
    _clipsSub.reset();
    _settingsSub.reset();
}

void ClipsScreen::_applyBackground()
{
    // The cards show comments: the page, the chips, the filter and the cards
    // take the reading colours, as the reading view's surfaces do.
    const SettingsService &settings = SettingsService::instance();
    const QColor bg = settings.backgroundColor();
    const QColor text = settings.getTextColor();
    // Both the viewport and the body fill their backgrounds, so no desktop colour shows around or
    // below the cards.
    for (QWidget *w : {static_cast<QWidget *>(_scroll->viewport()), _body}) {
        readingcolors::apply(w, settings);
        w->setAutoFillBackground(true);
    }
    _labelBar->setReadingColors(bg, text);
    // The field's background is the text colour at 8% opacity laid over the page background. On a
    // white page with black text this gives a light grey.
    QColor faint = text;
    faint.setAlphaF(0.08f);
    QColor placeholder = Colors::secondaryOn(text);
    _filter->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; padding: 0 4px; }")
                               .arg(Colors::css(Colors::over(faint, bg)), Colors::css(text)));
    QPalette fieldPalette = _filter->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, placeholder);
    _filter->setPalette(fieldPalette);
    _order->setTextColor(text);
    setTextColor(_shownCount, Colors::secondaryOn(text));
    for (ClipCard *c : std::as_const(_cards))
        c->setReadingColors(bg, text);
}

bool ClipsScreen::showsLoadingSpinner() const { return _content->currentWidget() == _loadingPage; }

// Matches by the button's visible text, for example "削除", and returns the first match, or null
// when none matches.
QPushButton *ClipsScreen::selectionButton(const QString &text) const
{
    for (QPushButton *b : _selectionButtons)
        if (b->text() == text)
            return b;
    return nullptr;
}

ClipCard *ClipsScreen::card(const QString &key) const
{
    for (ClipCard *c : _cards)
        if (c->key() == key)
            return c;
    return nullptr;
}

// A hidden page does not read now. The next Show, through _reloadIfChanged, does a full reload
// instead.
void ClipsScreen::_reloadWhenShown()
{
    if (isVisible())
        reload();
    else
        _stale = true; // read again when next shown
}

// A stale page reads everything again. Otherwise the store is read only when it changed, and a
// failure is shown as a toast.
void ClipsScreen::_reloadIfChanged()
{
    if (_stale) {
        reload();
        return;
    }
    if (const std::optional<QString> failure = _state->loadClipsIfChanged())
        AppToast::instance().show(this, QStringLiteral("クリップの読み込みに失敗しました: ") + *failure);
}

void ClipsScreen::reload()
{
    // The flag is cleared before reading, so a failed load does not leave the page stale.
    _stale = false;
    if (const std::optional<QString> failure = _state->loadClips())
        AppToast::instance().show(this, QStringLiteral("クリップの読み込みに失敗しました: ") + *failure);
}

QCoro::Task<> ClipsScreen::refresh()
{
    // The store answers at once, so a reload cannot overlap itself; a check
    // already running makes this start nothing.
    reload();
    // The coroutine reaches the state through a local copy of the handle, not through this
    // screen's member, so after the await it touches no member of the screen.
    auto state = _state;
    co_await state->startBackgroundThreadUpdate(state->selectedLabelId());
}

QCoro::Task<> ClipsScreen::checkAllLabels()
{
    auto state = _state;
    // No label id checks the clips of every label. refresh passes the selected chip's id instead.
    co_await state->startBackgroundThreadUpdate(std::nullopt);
}

void ClipsScreen::_redraw()
{
    // While the state is loading, the spinner page replaces the whole list, chips and filter
    // included.
    _content->setCurrentWidget(_state->isLoading() ? _loadingPage : static_cast<QWidget *>(_scroll));
    // The chips are rebuilt only when the list revision moved since the last redraw. The revision
    // seen last is stored for the next comparison.
    const bool listChanged = _state->listRevision() != _shownRevision;
    if (listChanged) {
        _shownRevision = _state->listRevision();
        _labelBar->setLabels(_state->chipLabels(), _state->labelCounts(), _state->selectedLabelId());
    }
    const QString status = _state->updateStatusText();
    _statusText->setText(status);
    _status->setVisible(!status.isEmpty());
    // Cards are synced before the selection, so cards created or reused in this pass get their
    // selected and current marks too.
    _syncCards(listChanged);
    _syncSelection();
    emit redrawn();
}

ClipCard *ClipsScreen::_makeCard(const ClipItem &clip)
{
    const SettingsService &settings = SettingsService::instance();
    // A new card takes the current font size and reading colours. Later changes reach it through
    // the settings listener.
    auto *card = new ClipCard(clip, settings.fontSize(), _cardsColumn);
    card->setReadingColors(settings.backgroundColor(), settings.getTextColor());
    // A card may show another clip later (a filter keystroke reuses the cards): ask it for its key.
    connect(card, &ClipCard::openRequested, this, [this, card](bool newTab) { openClip(card->key(), newTab); });
    connect(card, &ClipCard::selectRequested, this, [this, card](Qt::KeyboardModifiers mods) { _select(card->key(), mods); });
    connect(card, &ClipCard::menuRequested, this, [this, card] { showClipMenu(card->key()); });
    connect(card, &ClipCard::removeRequested, this, [this, card] { _removeClip(card->key()); });
    card->installEventFilter(this); // Control+A and Escape over the chosen cards
    return card;
}

// When the list changed, this rebuilds the order of the cards, reusing existing ones where it can.
// Otherwise it only refreshes the contents of the built cards. Either way, every card's badge and
// checking mark follow the state.
void ClipsScreen::_syncCards(bool listChanged)
{
    if (listChanged) {
        // Another chip, filter or order is another list: it starts at the top.
        const QString query = QString::number(_state->selectedLabelId()) + QLatin1Char('\n') + _state->filterText().trimmed()
                              + QLatin1Char('\n') + clips::orderKey(_state->order());
        // True for any change of chip, filter or order, not only of the chip. A reload that keeps
        // all three keeps the scroll position.
        const bool labelSwitched = _shownQuery != query;
        _shownQuery = query;
        _visible = _state->visibleClips();
        // Reuse the cards of clips still shown, so a reload keeps the place
        // the reader scrolled to; a label switch starts from the top.
        QHash<QString, ClipCard *> old;
        for (ClipCard *c : std::as_const(_cards))
            old.insert(c->key(), c);
        // With an unchanged query, as many cards are kept as were built, and at least one batch.
        // With 45 built and 100 shown, 45 are rebuilt, so the reader's place survives. A changed
        // query builds only one batch. The count never exceeds the number of shown clips.
        const qsizetype want = std::min<qsizetype>(_visible.size(), labelSwitched ? cardBatch : std::max<qsizetype>(_cards.size(), cardBatch));
        QList<ClipCard *> built(want, nullptr);
        for (qsizetype i = 0; i < want; ++i) {
            const ClipItem &clip = _visible.at(i);
            // take() removes the reused card from old, so whatever is left afterwards belongs to
            // clips no longer among the first want.
            if (ClipCard *card = old.take(clips::clipKey(clip))) {
                card->setClip(clip);
                built[i] = card;
            }
        }
        // Cards of clips no longer shown show the new ones: a filter keystroke
        // changes texts instead of building a dozen cards anew.
        QList<ClipCard *> spare = old.values();
        old.clear();
        for (qsizetype i = 0; i < want; ++i) {
            if (built[i])
                continue;
            if (!spare.isEmpty())
                built[i] = spare.takeLast();
            else
                built[i] = _makeCard(_visible.at(i));
            // Reused, spare and new cards alike are given the clip of their slot.
            built[i]->setClip(_visible.at(i));
        }
        // Spares beyond the slots needed are taken out of the layout and deleted later.
        for (ClipCard *gone : std::as_const(spare)) {
            _cardsLayout->removeWidget(gone);
            gone->deleteLater();
        }
        // Only cards whose layout index differs from their slot are moved, so an unchanged order
        // touches no widget.
        for (qsizetype i = 0; i < built.size(); ++i) {
            if (_cardsLayout->indexOf(built[i]) != i) {
                _cardsLayout->removeWidget(built[i]);
                _cardsLayout->insertWidget(int(i), built[i]);
            }
        }
        _cards = built;
        // The keyboard list gets the cards in the same order, so arrow keys follow the visible
        // order.
        _cardKeys->setItems(QList<QWidget *>(_cards.cbegin(), _cards.cend()));
        if (labelSwitched)
            _scroll->verticalScrollBar()->setValue(0);
        _shownCount->setText(QStringLiteral("%1件").arg(_visible.size()));
        _empty->setText(_state->isFiltering() ? QStringLiteral("一致するクリップはありません") : QStringLiteral("クリップはありません"));
        // The empty message and the card column are never shown together.
        _empty->setVisible(_visible.isEmpty());
        _cardsColumn->setVisible(!_visible.isEmpty());
    } else {
        // Memo, votes or anchors of shown clips may have changed.
        QHash<QString, ClipCard *> byKey;
        for (ClipCard *c : std::as_const(_cards))
            byKey.insert(c->key(), c);
        // Every clip of the state is looked up, but only clips that have a card are updated. Clips
        // beyond the built batches wait until _buildMore makes their cards.
        for (const ClipItem &clip : _state->clips())
            if (ClipCard *c = byKey.value(clips::clipKey(clip)))
                c->setClip(clip);
    }
    // Badges and the checking mark are refreshed in both branches, because a check in progress
    // changes them without changing the list.
    const QString checking = _state->checkingKey();
    for (ClipCard *c : std::as_const(_cards)) {
        c->setNotice(_state->badge(c->key()));
        c->setChecking(c->key() == checking);
    }
    _scheduleFill();
}

void ClipsScreen::_syncSelection()
{
    const ClipSelection &selection = _state->selection();
    for (ClipCard *c : std::as_const(_cards)) {
        c->setSelected(selection.contains(c->key()));
        c->setCurrent(c->key() == selection.current());
    }
    // The count covers the whole selection, including keys that the current filter hides.
    _selectionText->setText(QStringLiteral("%1件を選択中").arg(selection.count()));
    _selectionBar->setVisible(!selection.isEmpty());
}

// Shift extends the range from the anchor, and Control with it adds to the chosen cards. Without
// Shift a click toggles the card, with or without Control.
void ClipsScreen::_select(const QString &key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier))
        _state->extendSelection(key, modifiers.testFlag(Qt::ControlModifier));
    else
        _state->toggleSelected(key);
}

// Many triggers in one pass of the event loop lead to a single _buildMore. Nothing is scheduled
// once every shown clip has a card.
void ClipsScreen::_scheduleFill()
{
    if (_fillScheduled || _cards.size() >= _visible.size())
        return;
    _fillScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _fillScheduled = false;
        _buildMore();
    });
}

void ClipsScreen::_buildMore()
{
    // A hidden page builds nothing. Show schedules a fill again.
    if (_cards.size() >= _visible.size() || !isVisible())
        return;
    // Cards not placed yet say nothing of how far the column reaches: the
    // column's resize, once they are, asks again.
    if (!_cards.isEmpty() && !_cards.constLast()->testAttribute(Qt::WA_Resized))
        return;
    // Build while the end of the built cards is within a screen of the viewport.
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // The next batch is built only when the end is within one viewport height. For example, with a
    // maximum of 2000 and a viewport 600 high, the batch waits at a value of 1200 (800 left) and
    // is built at 1500 (500 left).
    if (bar->maximum() - bar->value() > _scroll->viewport()->height())
        return;
    // At most one batch per call. Further batches come from later scroll-range changes or column
    // resizes.
    const qsizetype end = std::min<qsizetype>(_visible.size(), _cards.size() + cardBatch);
    const QString checking = _state->checkingKey();
    for (qsizetype i = _cards.size(); i < end; ++i) {
        ClipCard *card = _makeCard(_visible.at(i));
        card->setNotice(_state->badge(card->key()));
        card->setChecking(card->key() == checking);
        // A new card gets the marks _syncSelection would give it, since the selection may already
        // include its key, for example after "select all".
        card->setSelected(_state->selection().contains(card->key()));
        card->setCurrent(card->key() == _state->selection().current());
        _cardsLayout->addWidget(card);
        _cards.append(card);
    }
    _cardKeys->setItems(QList<QWidget *>(_cards.cbegin(), _cards.cend()));
    // rangeChanged follows the new layout and asks again if more are in reach.
}

bool ClipsScreen::event(QEvent *event)
{
    // The base class handles the event first. The reload and the fill then run with the widget
    // already counted as visible, which _buildMore requires.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show) {
        // A switch back to the section reads only when the store changed.
        _reloadIfChanged();
        _scheduleFill();
    }
    return handled;
}

bool ClipsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _cardsColumn && event->type() == QEvent::Resize)
        _scheduleFill();
    // ShortcutOverride is accepted so the key is not taken as a window shortcut. Only the KeyPress
    // that follows it performs the action.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && qobject_cast<ClipCard *>(watched)) {
        // On a focused card Control+A chooses every shown card and Escape
        // lets the chosen ones go, before the window's Escape closes a tab.
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is ignored, so Escape is treated the same wherever it comes from.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool all = key->matches(QKeySequence::SelectAll);
        // Escape with a modifier, or with nothing chosen, is passed on untouched, so the window
        // can still use it.
        const bool drop = key->key() == Qt::Key_Escape && mods == Qt::NoModifier && !_state->selection().isEmpty();
        if (!all && !drop)
            return QWidget::eventFilter(watched, event);
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (all)
                _state->selectAllShown();
            else
                _state->clearSelection();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ClipsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _scheduleFill();
}

void ClipsScreen::showMenu()
{
    auto *sheet = new ActionSheet;
    QPointer<ClipsScreen> self(this);
    sheet->addAction(QStringLiteral("ラベル管理"), [self] {
        if (self)
            self->openLabelManagement();
    });
    sheet->addAction(QStringLiteral("全ラベルを更新"), [self] {
        if (self)
            self->checkAllLabels();
    });
    // The cancel entry is given the destructive style here, as in the label sheet.
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

QCoro::Task<> ClipsScreen::openLabelManagement()
{
    // The nearest stack is preferred; the root stack is used only when this screen lies on none.
    NavigationStack *stack = NavigationStack::of(this);
    if (!stack)
        stack = NavigationStack::rootOf(this);
    if (!stack)
        co_return;
    QPointer<ClipsScreen> self(this);
    co_await stack->pushAndWait(new LabelManagementScreen);
    // After the label screen is popped, the clips are read again, since names, labels and counts
    // may have changed there.
    if (self)
        self->reload();
}

void ClipsScreen::showClipMenu(const QString &key)
{
    // Only chosen keys that are currently shown count. A card that is one of two or more such keys
    // opens the menu for the whole group; otherwise it opens its own menu.
    const QStringList chosen = _state->selection().selectedIn(_state->visibleKeys());
    if (chosen.size() > 1 && chosen.contains(key)) {
        _showChosenMenu(chosen);
        return;
    }
    const ClipItem *found = _state->clipByKey(key);
    if (!found)
        return;
    // The clip is copied, because each action runs later and the state's pointer may not outlive a
    // reload.
    const ClipItem clip = *found;
    auto *sheet = new ActionSheet;
    QPointer<ClipsScreen> self(this);
    for (clips::ClipMenuEntry entry : clips::clipMenuEntries(clip)) {
        using E = clips::ClipMenuEntry;
        // Deleting the memo and removing the clip are styled as destructive.
        const ActionStyle style = entry == E::deleteMemo || entry == E::removeClip ? ActionStyle::Destructive : ActionStyle::Normal;
        sheet->addAction(clips::clipMenuText(entry), [self, entry, clip, key] {
            if (!self)
                return;
            switch (entry) {
            case E::addMemo:
            case E::editMemo:
                self->showMemoDialog(key);
                break;
            case E::deleteMemo:
                // Deleting a memo is saving an empty one.
                if (auto failure = self->_state->updateMemo(clip.topicId, clip.no, QString()))
                    AppToast::instance().show(self, QStringLiteral("メモを削除できませんでした: ") + *failure);
                break;
            case E::changeLabel:
                self->showLabelChoice({key});
                break;
            case E::copy:
                QGuiApplication::clipboard()->setText(clips::copyText(clip));
                break;
            case E::removeClip:
                self->_removeClip(key);
                break;
            }
        }, style);
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"));
    sheet->present(this);
}

// The menu of a card among several chosen ones: what it offers acts on all of them.
void ClipsScreen::_showChosenMenu(const QStringList &keys)
{
    auto *sheet = new ActionSheet(QStringLiteral("%1件のクリップ").arg(keys.size()));
    QPointer<ClipsScreen> self(this);
    sheet->addAction(clips::clipMenuText(clips::ClipMenuEntry::changeLabel), [self, keys] {
        if (self)
            self->showLabelChoice(keys);
    });
    sheet->addAction(clips::clipMenuText(clips::ClipMenuEntry::copy), [self, keys] {
        if (!self)
            return;
        QStringList texts;
        for (const QString &key : keys)
            if (const ClipItem *clip = self->_state->clipByKey(key))
                texts << clips::copyText(*clip);
        // The copied texts of the chosen clips are separated by a blank line. Keys whose clip is
        // no longer found are skipped.
        QGuiApplication::clipboard()->setText(texts.join(QStringLiteral("\n\n")));
    });
    sheet->addAction(QStringLiteral("選択を解除"), [self] {
        if (self)
            self->_state->clearSelection();
    });
    // Removal goes through deleteSelected, which asks for confirmation and acts on the chosen
    // clips shown at that moment, not on the keys captured here.
    sheet->addAction(QStringLiteral("%1件のクリップを削除").arg(keys.size()), [self] {
        if (self)
            self->deleteSelected();
    }, ActionStyle::Destructive);
    sheet->setCancelAction(QStringLiteral("キャンセル"));
    sheet->present(this);
}

void ClipsScreen::showMemoDialog(const QString &key)
{
    const ClipItem *found = _state->clipByKey(key);
    if (!found)
        return;
    // The topic and number are kept instead of the key or the pointer, since the dialog may close
    // after the list has changed.
    const qint64 topicId = found->topicId;
    const qint64 no = found->no;
    auto *alert = new AlertDialog(QStringLiteral("メモ"));
    // The field starts with the current memo, or empty when the clip has none.
    alert->setTextField(found->memo.value_or(QString()), QStringLiteral("メモを入力..."), AlertDialog::FieldKind::MultiLine, 3);
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    QPointer<ClipsScreen> self(this);
    alert->addAction(QStringLiteral("保存"), ActionStyle::Default, [self, topicId, no](const QString &text) {
        if (!self)
            return;
        // Kept exactly as typed; an empty memo is a deleted one.
        if (auto failure = self->_state->updateMemo(topicId, no, text))
            AppToast::instance().show(self, QStringLiteral("メモを保存できませんでした: ") + *failure);
    });
    alert->present(this);
}

void ClipsScreen::_removeClip(const QString &key)
{
    // One clip goes at once, as it always did; its toast can take it back.
    _removeClips({key});
}

void ClipsScreen::_removeClips(const QStringList &keys)
{
    // The message is worked out before the removal, while the single clip can still be looked up
    // for its number.
    QString what;
    if (keys.size() == 1) {
        if (const ClipItem *one = _state->clipByKey(keys.constFirst()))
            what = QStringLiteral("No.%1 のクリップを削除しました").arg(one->no);
    } else {
        what = QStringLiteral("%1件のクリップを削除しました").arg(keys.size());
    }
    ClipsState::Removal removal = _state->removeClips(keys);
    if (removal.failure) {
        AppToast::instance().show(this, QStringLiteral("クリップを削除できませんでした: ") + *removal.failure);
        return;
    }
    // When nothing was removed, there is no toast and the selection stays.
    if (removal.removed.isEmpty())
        return;
    _state->clearSelection();
    QPointer<ClipsScreen> self(this);
    // The removed clips are captured by value, so the undo restores them even after the list has
    // moved on.
    AppToast::instance().showWithAction(this, what, QStringLiteral("元に戻す"), [self, removed = removal.removed] {
        if (!self)
            return;
        // Exactly as they were: label, memo and the time of clipping.
        if (auto failure = self->_state->restoreClips(removed))
            AppToast::instance().show(self, QStringLiteral("元に戻せませんでした: ") + *failure);
    });
}

void ClipsScreen::moveSelected()
{
    // Hidden chosen clips are left out. Nothing opens when no chosen clip is shown.
    const QStringList keys = _state->selection().selectedIn(_state->visibleKeys());
    if (!keys.isEmpty())
        showLabelChoice(keys);
}

void ClipsScreen::deleteSelected()
{
    const QStringList keys = _state->selection().selectedIn(_state->visibleKeys());
    if (keys.isEmpty())
        return;
    auto *alert = new AlertDialog(QStringLiteral("%1件のクリップを削除").arg(keys.size()),
                                  QStringLiteral("選んだクリップを削除します。よろしいですか？"));
    // Cancel has the default style here, and removal the destructive one.
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Default);
    QPointer<ClipsScreen> self(this);
    alert->addAction(QStringLiteral("削除"), ActionStyle::Destructive, [self, keys](const QString &) {
        if (self)
            self->_removeClips(keys);
    });
    alert->present(this);
}

void ClipsScreen::showLabelChoice(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    // The label all of them carry, if they share one: marked in the sheet.
    std::optional<qint64> shared;
    for (const QString &key : keys) {
        const ClipItem *c = _state->clipByKey(key);
        if (!c)
            continue;
        if (!shared)
            shared = c->labelId;
        else if (*shared != c->labelId) {
            shared = clips::allLabelsId;
            break;
        }
    }
    auto *sheet = new ActionSheet(keys.size() == 1 ? QStringLiteral("ラベルを変更") : QStringLiteral("%1件のラベルを変更").arg(keys.size()));
    QPointer<ClipsScreen> self(this);
    for (const ClipLabelItem &label : _state->labels()) {
        // The my-comment label holds what the reader posted: never chosen by hand, as when clipping.
        if (label.name == clips::myCommentLabelName())
            continue;
        // Label id 0, or any label without a name, is shown as the unclassified name.
        const QString name = label.id == 0 || label.name.isEmpty() ? clips::unclassifiedName() : label.name;
        const QString text = shared == label.id ? name + QStringLiteral(" ✓") : name;
        // The displayed name is captured for the toast, so the toast reads the same as the entry
        // that was chosen.
        sheet->addAction(text, [self, keys, id = label.id, name] {
            if (!self)
                return;
            if (auto failure = self->_state->moveClips(keys, id)) {
                AppToast::instance().show(self, QStringLiteral("ラベルを変更できませんでした: ") + *failure);
                return;
            }
            // The selection is cleared only after a successful move. A failed move keeps it, so
            // the reader can try again.
            self->_state->clearSelection();
            AppToast::instance().show(self, keys.size() == 1 ? QStringLiteral("「%1」に移動しました").arg(name)
                                                             : QStringLiteral("%1件を「%2」に移動しました").arg(keys.size()).arg(name));
        });
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

void ClipsScreen::openClip(const QString &key, bool newTab)
{
    const ClipItem *found = _state->clipByKey(key);
    if (!found)
        return;
    // A key whose clip is gone opens nothing.
    _open(ClipsState::openRequestFor(*found), newTab);
}

void ClipsScreen::_open(const ClipOpenRequest &request, bool newTab)
{
    // The order is: the new-tab callback when asked for a new tab, then the plain tap callback,
    // then a push on a navigation stack. A new-tab request without its own callback falls back to
    // the plain tap.
    if (newTab && _onTopicNewTabTap) {
        _onTopicNewTabTap(request);
        return;
    }
    if (_onTopicTap) {
        _onTopicTap(request);
        return;
    }
    NavigationStack *stack = NavigationStack::of(this);
    if (!stack)
        stack = NavigationStack::rootOf(this);
    if (!stack)
        return;
    QPointer<ClipsScreen> self(this);
    // The coroutine lambda is called at once and takes its values as parameters rather than
    // captures. Parameters are stored in the coroutine frame, while captures would die with the
    // temporary lambda at its first suspension.
    [](QPointer<ClipsScreen> self, NavigationStack *stack, ClipOpenRequest r) -> QCoro::Task<> {
        // After the topic page is popped, the clips are read again, since reading may have changed
        // them.
        co_await stack->pushAndWait(new TopicDetailScreen(r.topicId, r.title, r.commentCount, r.postedAt, r.commentNo, false));
        if (self)
            self->reload();
    }(self, stack, request);
}

void ClipsScreen::_showBanner(const ClipReplyBanner &banner)
{
    QPointer<ClipsScreen> self(this);
    const ClipOpenRequest request = banner.open;
    // A tap on the banner opens the reply in a new tab when a new-tab callback exists.
    ClipReplyBannerView::show(this, banner.text, [self, request] {
        if (self)
            self->_open(request, true);
    });
}
