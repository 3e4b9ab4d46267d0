#include "ui/shell/macshell.h"

#include "logic/windowgeometry.h"
#include "ui/kit/afterpaint.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/navigationstack.h"
#include "ui/lists/historypanel.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/focusorder.h"
#include "ui/shell/sectionbar.h"
#include "ui/shell/topictabbar.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char *const sectionOrder[] = {"tab_new", "tab_popular", "tab_favorites", "tab_clips", "tab_search", "tab_settings"};

// The frame above the content less the border below it: what a title bar adds.
int frameTitleBarHeight(QWidget *window)
{
    if (!window)
        return 0;
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return (inner.top() - outer.top()) - (outer.bottom() - inner.bottom());
}
} // namespace

MacShell::MacShell(const QList<TabSpec> &tabs, QWidget *parent)
    : QWidget(parent), _captionHeight(int(windowgeometry::defaultCaptionHeight)), _titleBarProbe(frameTitleBarHeight)
{
    // A later spec with the same id replaces an earlier one.
    for (const TabSpec &spec : tabs)
        _tabsById.insert(spec.id, spec);
    for (const char *id : sectionOrder) {
        const QString key = QString::fromLatin1(id);
        if (_tabsById.contains(key))
            _sectionItems.append({key, _tabsById.value(key).label});
    }
    if (!_sectionItems.isEmpty())
        _selectedSectionId = _sectionItems.first().first;

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colors::background());
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus); // the root focus node: Space and arrows land here

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _captionStrip = new QWidget(this);
    _captionStrip->setObjectName(QStringLiteral("captionStrip"));
    _captionStrip->setFixedHeight(_captionHeight);
    column->addWidget(_captionStrip);
    _buildActions();
    // The bar's overflow button loads the image plugins (its icon): the
    // first frame goes without the bar, the keys work from the start.
    afterpaint::run(this, this, [this] { _buildMenuBar(); });

    _sectionBar = new SectionBar(_sectionItems, this);
    _sectionBar->setSelected(_selectedSectionId);
    connect(_sectionBar, &SectionBar::sectionClicked, this, &MacShell::selectSection);
    column->addWidget(_sectionBar);
    column->addWidget(new KitSeparator(Qt::Horizontal, this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    _sectionStack = new QStackedWidget(this);
    _sectionStack->setFixedWidth(_leftPaneWidth);
    // Only the selected section is made before the first frame; the others
    // right after it (or sooner, when asked for).
    _ensureSection(_selectedSectionId);
    afterpaint::run(this, this, [this] {
        for (const auto &item : std::as_const(_sectionItems))
            _ensureSection(item.first);
    });
    row->addWidget(_sectionStack);

    _divider = new PaneDivider(this);
    connect(_divider, &PaneDivider::dragStarted, this, [this] { _dragStartWidth = _leftPaneWidth; });
    connect(_divider, &PaneDivider::dragged, this, [this](int dx) { setLeftPaneWidth(_dragStartWidth + dx); });
    row->addWidget(_divider);

    auto *topicPane = new QWidget(this);
    auto *topicColumn = new QVBoxLayout(topicPane);
    topicColumn->setContentsMargins(0, 0, 0, 0);
    topicColumn->setSpacing(0);
    _historySlot = new QWidget(topicPane);
    _historySlot->setObjectName(QStringLiteral("historyPanelSlot"));
    _historySlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    _historyLayout = new QVBoxLayout(_historySlot);
    _historyLayout->setContentsMargins(0, 0, 0, 0);
    // The panel takes no room until it has rows: the first frame goes without
    // it, and it is made and reads its topics once the window has painted.
    afterpaint::run(this, this, [this] { historyPanel()->load(); });
    topicColumn->addWidget(_historySlot);
    _tabBar = new TopicTabBar(topicPane);
    _tabBar->setOnSelect([this](int i) { _tabsController.setActive(i); });
    _tabBar->setOnClose([this](int i) { closeTab(i); });
    _tabBar->hide();
    topicColumn->addWidget(_tabBar);
    _topicArea = new TopicArea(topicPane);
    topicColumn->addWidget(_topicArea, 1);
    row->addWidget(topicPane, 1);

    _tabsSubscription = _tabsController.listen([this] { _rebuildTabs(); });
    _buildKeys();
    qApp->installEventFilter(this);
}

MacShell::~MacShell()
{
    qApp->removeEventFilter(this);
    _tabsSubscription.reset();
    // _tabShortcuts clears every per-tab set as it goes.
}

QWidget *MacShell::_ensureSection(const QString &id)
{
    if (QWidget *built = _screens.value(id))
        return built;
    const auto known = std::find_if(_sectionItems.cbegin(), _sectionItems.cend(),
                                    [&id](const auto &item) { return item.first == id; });
    if (known == _sectionItems.cend())
        return nullptr;
    const TabSpec &spec = _tabsById[id];
    QWidget *screen = spec.builder ? spec.builder(openAction()) : spec.builderAt ? spec.builderAt(openAtAction()) : new QWidget;
    screen->setObjectName(id);
    _screens.insert(id, screen);
    QWidget *page = screen;
    if (spec.ownNavigation) {
        auto *nav = new NavigationStack;
        nav->setRootPage(screen);
        _navigators.insert(id, nav);
        page = nav;
    }
    // At the pane's width before it is laid out there: its rows are shaped
    // once, at the width they show.
    page->resize(_sectionStack->width(), page->height());
    // Added hidden: the stack keeps showing the page it shows.
    _sectionStack->addWidget(page);
    return screen;
}

QWidget *MacShell::sectionScreen(const QString &id) { return _ensureSection(id); }

NavigationStack *MacShell::sectionNavigation(const QString &id)
{
    _ensureSection(id);
    return _navigators.value(id);
}

QStringList MacShell::sectionIds() const
{
    QStringList ids;
    for (const auto &item : _sectionItems)
        ids.append(item.first);
    return ids;
}

OpenTopic MacShell::openAction()
{
    QPointer<MacShell> self(this);
    return [self](qint64 id, const QString &title, qint64 count, const QString &postedAt) {
        if (self)
            self->openInNew(id, title, count, postedAt);
    };
}

OpenTopicAt MacShell::openAtAction()
{
    QPointer<MacShell> self(this);
    return [self](qint64 id, const QString &title, qint64 count, const QString &postedAt, qint64 no,
                  const QStringList &markedWords) {
        if (self)
            self->openInNew(id, title, count, postedAt, no > 0 ? std::optional<qint64>(no) : std::nullopt, markedWords);
    };
}

void MacShell::_buildActions()
{
    _reloadAction = new QAction(QStringLiteral("Reload"), this);
    _reloadAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    _reloadF5Action = new QAction(QStringLiteral("Reload (F5)"), this);
    _reloadF5Action->setShortcut(QKeySequence(Qt::Key_F5));
    _quitAction = new QAction(QStringLiteral("Quit"), this);
    _quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    _quitAction->setMenuRole(QAction::QuitRole);
    for (QAction *a : {_reloadAction, _reloadF5Action, _quitAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the keys work even where the bar is hidden, and before it is made
    }
    connect(_reloadAction, &QAction::triggered, this, &MacShell::refreshCurrentSection);
    connect(_reloadF5Action, &QAction::triggered, this, &MacShell::refreshCurrentSection);
    connect(_quitAction, &QAction::triggered, this, [this] { DesktopWindow::quitFrom(this); });
}

QMenuBar *MacShell::menuBar()
{
    _buildMenuBar();
    return _menuBar;
}

void MacShell::_buildMenuBar()
{
    if (_menuBar)
        return;
    // On macOS the bar becomes the native menu bar; elsewhere it sits in the
    // caption strip, which a native title bar leaves otherwise empty.
    auto *stripLayout = new QHBoxLayout(_captionStrip);
    stripLayout->setContentsMargins(4, 0, 4, 0);
    _menuBar = new QMenuBar(_captionStrip);
    _menuBar->setFont(Fonts::ui(13));
    // The whole strip: a bar sized by its hint keeps the hint it had when the
    // strip was still narrow, and folds "View" behind its overflow arrow.
    stripLayout->addWidget(_menuBar, 1);

    QMenu *view = _menuBar->addMenu(QStringLiteral("View"));
    view->addAction(_reloadAction);
    view->addAction(_reloadF5Action);
    view->addSeparator();
    view->addAction(_quitAction);
    // A child added to a strip already on screen is not shown by itself.
    if (_captionStrip->isVisible())
        _menuBar->show();
    _sizeCaptionStrip();
}

void MacShell::_sizeCaptionStrip()
{
#ifdef Q_OS_MACOS
    _captionStrip->setFixedHeight(_captionHeight);
#else
    // Under the window manager's own title bar the strip holds the menu bar:
    // at least as tall as the bar, or the bar folds "View" behind its
    // overflow arrow (a short title bar measured 20 points under openbox).
    const int bar = _menuBar ? _menuBar->sizeHint().height() : 0;
    _captionStrip->setFixedHeight(std::max(_captionHeight, bar));
#endif
}

HistoryPanel *MacShell::historyPanel()
{
    if (!_historyPanel) {
        const OpenTopic open = openAction();
        _historyPanel = new HistoryPanel(open, open, _historySlot, HistoryPanel::FirstLoad::onRequest);
        _historyLayout->addWidget(_historyPanel);
        if (_historySlot->isVisible())
            _historyPanel->show();
    }
    return _historyPanel;
}

QList<QAction *> MacShell::viewActions() const
{
    return {_reloadAction, _reloadF5Action, _quitAction};
}

void MacShell::_buildKeys()
{
    using Command = bool (TopicDetailShortcutController::*)();
    const std::pair<QKeySequence, Command> tabCommands[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_F), &TopicDetailShortcutController::focusSearch},
        {QKeySequence(Qt::CTRL | Qt::Key_G), &TopicDetailShortcutController::nextSearchHit},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), &TopicDetailShortcutController::prevSearchHit},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &TopicDetailShortcutController::nextUnread},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &TopicDetailShortcutController::prevUnread},
        {QKeySequence(Qt::CTRL | Qt::Key_J), &TopicDetailShortcutController::showJumpDialog},
    };
    for (const auto &[keys, command] : tabCommands) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command = command] {
            if (!_isCovered())
                (_tabShortcuts.active().*command)();
        });
    }
    // The search of the stored archive, from anywhere.
    auto *archiveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    archiveKey->setContext(Qt::WindowShortcut);
    connect(archiveKey, &QShortcut::activated, this, [this] {
        for (const TabSpec &spec : std::as_const(_tabsById)) {
            if (!spec.archiveSearch || _isCovered())
                continue;
            selectSection(spec.id);
            if (QWidget *screen = _screens.value(spec.id))
                spec.archiveSearch(screen);
            return;
        }
    });
    auto *closeTabKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeTabKey->setContext(Qt::WindowShortcut);
    connect(closeTabKey, &QShortcut::activated, this, [this] {
        if (!_isCovered())
            closeActiveTab();
    });
    // The tabs in turn, round; Control+Tab and Control+PageDown forwards.
    const std::pair<QKeySequence, int> tabSteps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[keys, step] : tabSteps) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            if (!_isCovered())
                _stepTab(step);
        });
    }
    // Space, Shift+Space, the arrows and Escape are read raw in eventFilter:
    // they depend on what has focus and on pages lying over the shell.
}

void MacShell::setLeftPaneWidth(int width)
{
    _leftPaneWidth = std::clamp(width, minLeftPaneWidth, maxLeftPaneWidth);
    _sectionStack->setFixedWidth(_leftPaneWidth);
}

void MacShell::setPaneFactory(TopicPaneFactory factory, TopicPaneUpdater updater)
{
    _topicArea->setPaneFactory(std::move(factory), std::move(updater));
}

void MacShell::setPaneJumper(TopicPaneJumper jumper)
{
    _topicArea->setPaneJumper(std::move(jumper));
}

void MacShell::selectSection(const QString &id)
{
    if (id == _selectedSectionId)
        return;
    QWidget *screen = _ensureSection(id);
    if (!screen)
        return;
    _selectedSectionId = id;
    NavigationStack *nav = _navigators.value(id);
    _sectionStack->setCurrentWidget(nav ? static_cast<QWidget *>(nav) : screen);
    _sectionBar->setSelected(id);
    refreshCurrentSection();
}

void MacShell::refreshCurrentSection()
{
    const int active = _tabsController.activeIndex();
    if (active >= 0 && active < _tabsController.count()) {
        _tabShortcuts.active().refresh();
        return;
    }
    const TabSpec spec = _tabsById.value(_selectedSectionId);
    QWidget *screen = _screens.value(_selectedSectionId);
    if (spec.reload && screen)
        spec.reload(screen);
}

void MacShell::openInNew(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                         std::optional<qint64> commentNo, const QStringList &markedWords)
{
    const int existing = _tabsController.indexOfTopic(topicId);
    // Opened from a list: the topic takes the keys, and gives them back to
    // the list when its tab closes.
    QWidget *from = QApplication::focusWidget();
    const bool fromList = !from || from == this || _sectionStack->isAncestorOf(from) || _historySlot->isAncestorOf(from);
    if (existing >= 0) {
        _tabsController.setActive(existing);
        if (commentNo)
            _topicArea->jumpTo(topicId, *commentNo, markedWords);
    } else if (_tabsController.count() < TabsController::maxTabs) {
        _tabShortcuts.openTab(TopicTab{topicId, title, commentCount, postedAt, commentNo, markedWords});
    } else {
        return;
    }
    if (fromList) {
        if (from && from != this)
            _returnFocus = from;
        _focusActivePane();
    }
}

void MacShell::_focusActivePane()
{
    QWidget *pane = _topicArea->currentWidget();
    if (pane && pane != _topicArea->emptyLabel())
        pane->setFocus(Qt::OtherFocusReason);
}

void MacShell::_stepTab(int step)
{
    const int count = _tabsController.count();
    if (count < 2)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool inTopic = focus && _topicArea->isAncestorOf(focus);
    const int active = std::max(0, _tabsController.activeIndex());
    _tabsController.setActive(((active + step) % count + count) % count);
    if (inTopic)
        _focusActivePane();
}

bool MacShell::focusNextPrevChild(bool next)
{
    const QList<QWidget *> parts = {_sectionBar, _sectionStack->currentWidget(), _historySlot, _tabBar,
                                    _topicArea->currentWidget()};
    if (QWidget *target = focusorder::next(parts, QApplication::focusWidget(), next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MacShell::closeTab(int index)
{
    QWidget *focus = QApplication::focusWidget();
    const bool inTopic = !focus || focus == this || _topicArea->isAncestorOf(focus);
    _tabShortcuts.closeTab(index);
    if (!inTopic)
        return;
    if (_tabsController.count() > 0)
        _focusActivePane();
    else if (_returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void MacShell::closeActiveTab()
{
    const int active = _tabsController.activeIndex();
    if (active >= 0)
        closeTab(active);
}

void MacShell::_rebuildTabs()
{
    const QList<TopicTab> tabs = _tabsController.tabs();
    const int active = _tabsController.activeIndex();
    _tabBar->setTabs(tabs, active);
    _tabBar->setVisible(!tabs.isEmpty());
    _topicArea->sync(tabs, active, [this](int i) { return _tabShortcuts.at(i); });
}

void MacShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    if (!_captionMeasured) {
        _captionMeasured = true;
        // After the window manager has framed the window.
        QTimer::singleShot(0, this, &MacShell::_loadCaptionHeight);
    }
}

void MacShell::_loadCaptionHeight()
{
    const int measured = _titleBarProbe ? _titleBarProbe(window()) : 0;
    if (measured <= 0)
        return; // keeps 28
    _captionHeight = measured;
    _sizeCaptionStrip();
    captionHeightNotifier().setValue(measured);
}

bool MacShell::_isCovered() const
{
    if (!isVisible())
        return true;
    const NavigationStack *root = NavigationStack::rootOf(this);
    return root && root->depth() > 1;
}

bool MacShell::_isTextInputFocused()
{
    QWidget *w = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->isEditable();
    return qobject_cast<QAbstractSpinBox *>(w) != nullptr;
}

void MacShell::_onEscape()
{
    NavigationStack *nav = _navigators.value(_selectedSectionId);
    if (nav && nav->canGoBack()) {
        nav->maybePop();
        return;
    }
    closeActiveTab();
}

namespace {
// Whether `widget` takes `key` before the window's shortcuts: it accepts the
// ShortcutOverride Qt would send it.
bool claimsKey(QWidget *widget, const QKeyEvent &key)
{
    QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
    probe.ignore();
    QCoreApplication::sendEvent(widget, &probe);
    return probe.isAccepted();
}
} // namespace

bool MacShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target->window() != window() || _isCovered())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Repeats of the arrows are not acted on; a text field keeps its
        // arrows, and so does a list of rows the reader has put the focus in
        // (search hits, topic rows, clip cards).
        if (key->isAutoRepeat() || mods != Qt::NoModifier || _isTextInputFocused()
            || KeyboardList::takesArrows(QApplication::focusWidget()))
            return false;
        TopicDetailShortcutController &active = _tabShortcuts.active();
        return key->key() == Qt::Key_Down ? active.scrollDownStep() : active.scrollUpStep();
    }
    case Qt::Key_Space:
        if ((mods & ~Qt::ShiftModifier) != Qt::NoModifier || _isTextInputFocused())
            return false;
        // Consumed even with no tab, so a focused button is not pressed instead.
        if (mods & Qt::ShiftModifier)
            _tabShortcuts.active().scrollUp();
        else
            _tabShortcuts.active().scrollDown();
        return true;
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier)
            return false;
        // A text field gets Escape first (an input method ends its
        // composition with it), and so does a widget that claims it as Qt's
        // shortcuts let it (chosen clip cards let their choice go); only
        // what they leave reaches the shell.
        if (watched == QApplication::focusWidget() && (_isTextInputFocused() || claimsKey(target, *key)))
            return false;
        _onEscape();
        return true;
    default:
        return false;
    }
}
