#pragma once
// The main window's content: caption strip, section bar, the section pane
// (every section screen made once, the selected one before the first frame
// and the others right after it, and kept alive; only the selected one shown), the divider, and the topic pane with the
// history-panel slot, the tab bar and the topic area. Routes menu commands
// and keys: list-level commands to the selected section, reading commands to
// the active tab only.
#include "logic/tabscontroller.h"
#include "logic/tabshortcuts.h"
#include "storage/notifiers.h"
#include "ui/shell/appsections.h"
#include "ui/shell/topicarea.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class HistoryPanel;
class NavigationStack;
class PaneDivider;
class QAction;
class QMenuBar;
class QStackedWidget;
class QVBoxLayout;
class SectionBar;
class TopicTabBar;

class MacShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultLeftPaneWidth = 350;
    static constexpr int minLeftPaneWidth = 200;
    static constexpr int maxLeftPaneWidth = 600;

    // The title-bar height of `window` in points (0 or less: unknown).
    using TitleBarProbe = std::function<int(QWidget *window)>;

    explicit MacShell(const QList<TabSpec> &tabs, QWidget *parent = nullptr);
    ~MacShell() override;

    // Section ids in bar order.
    QStringList sectionIds() const;
    QString selectedSectionId() const { return _selectedSectionId; }
    // Selects the section and refreshes; nothing when already selected.
    void selectSection(const QString &id);
    // Active tab: its refresh; no tab: the selected section's reload.
    void refreshCurrentSection();
    // Focuses the topic's open tab, else opens one (a ninth is refused silently).
    // With a comment number the tab opens at that comment, or an open tab jumps to it;
    // `markedWords` (normalised) are then marked in the bodies.
    void openInNew(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                   std::optional<qint64> commentNo = std::nullopt, const QStringList &markedWords = {});
    OpenTopic openAction();
    OpenTopicAt openAtAction();
    void closeTab(int index);
    void closeActiveTab();

    TabsController &tabsController() { return _tabsController; }
    // The active tab's command set, or the idle one.
    TopicDetailShortcutController &activeShortcuts() { return _tabShortcuts.active(); }
    // Makes the panes of tabs opened from now on.
    void setPaneFactory(TopicPaneFactory factory, TopicPaneUpdater updater = {});
    // Moves an open tab's pane to a comment.
    void setPaneJumper(TopicPaneJumper jumper);
    // Measures the title bar once the shell is first shown.
    void setTitleBarProbe(TitleBarProbe probe) { _titleBarProbe = std::move(probe); }

    // A section's screen (and its own stack), made here if the first frame
    // has not been painted yet.
    QWidget *sectionScreen(const QString &id);
    NavigationStack *sectionNavigation(const QString &id);
    int leftPaneWidth() const { return _leftPaneWidth; }
    void setLeftPaneWidth(int width);
    int captionHeight() const { return _captionHeight; }

    SectionBar *sectionBar() const { return _sectionBar; }
    PaneDivider *divider() const { return _divider; }
    TopicTabBar *tabBar() const { return _tabBar; }
    TopicArea *topicArea() const { return _topicArea; }
    // The history panel's place above the tab bar, and the panel in it
    // (made once the window has painted, or here when asked for sooner).
    QWidget *historyPanelSlot() const { return _historySlot; }
    HistoryPanel *historyPanel();
    // The bar with "View" (made once the window has painted, or here when
    // asked for sooner); its actions' keys work from the start.
    QMenuBar *menuBar();
    QList<QAction *> viewActions() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab goes round the section bar, the section, the history panel, the
    // tab bar and the topic.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *_ensureSection(const QString &id);
    void _buildActions();
    void _buildMenuBar();
    void _sizeCaptionStrip();
    void _buildKeys();
    void _rebuildTabs();
    void _loadCaptionHeight();
    void _onEscape();
    void _focusActivePane();
    // The tab `step` places after (before) the active one, round.
    void _stepTab(int step);
    // A page (sheet, alert, full page) lies over the shell: its keys are not ours.
    bool _isCovered() const;
    static bool _isTextInputFocused();

    QHash<QString, TabSpec> _tabsById;
    QList<std::pair<QString, QString>> _sectionItems;
    QString _selectedSectionId;
    QHash<QString, QWidget *> _screens;
    QHash<QString, NavigationStack *> _navigators;
    int _captionHeight;
    int _leftPaneWidth = defaultLeftPaneWidth;
    int _dragStartWidth = defaultLeftPaneWidth;
    bool _captionMeasured = false;
    TitleBarProbe _titleBarProbe;

    TabsController _tabsController;
    TabShortcuts _tabShortcuts{_tabsController};
    Observable::Subscription _tabsSubscription;

    QWidget *_captionStrip = nullptr;
    QMenuBar *_menuBar = nullptr;
    QAction *_reloadAction = nullptr;
    QAction *_reloadF5Action = nullptr;
    QAction *_quitAction = nullptr;
    SectionBar *_sectionBar = nullptr;
    QStackedWidget *_sectionStack = nullptr;
    PaneDivider *_divider = nullptr;
    QWidget *_historySlot = nullptr;
    QVBoxLayout *_historyLayout = nullptr;
    HistoryPanel *_historyPanel = nullptr;
    TopicTabBar *_tabBar = nullptr;
    TopicArea *_topicArea = nullptr;
    // Where the focus was when a topic was opened from a list.
    QPointer<QWidget> _returnFocus;
};
