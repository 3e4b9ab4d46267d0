#pragma once
// The クリップ section: the clipped comments of one label (or all of them)
// at a time as cards, the label chips, a filter and the order, the progress
// of the reply check, and the menu (label management, check all labels).
// Cards chosen with Control/Command+click and Shift+click, or from the keys
// (Shift+arrows, Control+Space, Control+A; Escape lets them go), move to a
// label, are copied or removed together, from the bar above the list or a
// chosen card's menu; a removal can be taken back from its toast. Cards are built as they come into
// reach of the viewport, so a large archive opens as fast as a small one.
// Reads the clips when first shown; reloads on clipsUpdateNotifier (a hidden
// screen reads them when next shown), after label management closes and on
// the shell's reload. Shown again or with the application active again, it
// reads only when the store was written meanwhile.
#include "logic/clipsstate.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class AppSpinner;
class ClipCard;
class ClipLabelBar;
class KeyboardList;
class NavigationBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SegmentedControl;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// Opens a clip's topic (in a tab, on the desktop) at the given comment.
using ClipOpenAction = std::function<void(const ClipOpenRequest &request)>;

class ClipsScreen : public QWidget {
    Q_OBJECT
public:
    // With neither action a clip opens as a full page on the screen's stack.
    explicit ClipsScreen(ClipOpenAction onTopicTap = {}, ClipOpenAction onTopicNewTabTap = {},
                         ClipsStateOptions options = {}, QWidget *parent = nullptr);
    ~ClipsScreen() override;

    ClipsState &state() const { return *_state; }

    // Reads clips and labels again; a failure keeps the clips and shows a toast.
    void reload();
    // The navigation bar's refresh: reload, then check the selected label's
    // clips for replies. Completes when the check has ended.
    QCoro::Task<> refresh();
    // "全ラベルを更新". Completes when the check has ended.
    QCoro::Task<> checkAllLabels();

    void showMenu();
    void showClipMenu(const QString &key);
    void showMemoDialog(const QString &key);
    void openClip(const QString &key, bool newTab);
    // "ラベルを変更…" for these clips: a sheet of the labels.
    void showLabelChoice(const QStringList &keys);
    // The chosen cards: to a label (a sheet), or removed after one question.
    void moveSelected();
    void deleteSelected();
    QCoro::Task<> openLabelManagement();

    // Widgets, for tests and the shell.
    QList<ClipCard *> cards() const { return _cards; }
    ClipCard *card(const QString &key) const;
    ClipLabelBar *labelBar() const { return _labelBar; }
    QLabel *emptyLabel() const { return _empty; }
    QWidget *statusStrip() const { return _status; }
    QLabel *statusLabel() const { return _statusText; }
    QToolButton *menuButton() const { return _menuButton; }
    QToolButton *refreshButton() const { return _refreshButton; }
    QScrollArea *scrollArea() const { return _scroll; }
    QLineEdit *filterField() const { return _filter; }
    SegmentedControl *orderSwitch() const { return _order; }
    QLabel *shownCountLabel() const { return _shownCount; }
    QWidget *selectionBar() const { return _selectionBar; }
    QLabel *selectionLabel() const { return _selectionText; }
    QPushButton *selectionButton(const QString &text) const;
    bool showsLoadingSpinner() const;

    // Cards built at a time as the reader scrolls towards the end.
    static constexpr int cardBatch = 12;
    // Room below the last card, so it can be scrolled clear of the window's edge.
    static constexpr int bottomRoom = 120;

signals:
    // After every redraw.
    void redrawn();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _reloadWhenShown();
    void _reloadIfChanged();
    void _redraw();
    void _syncCards(bool listChanged);
    void _buildMore();
    void _scheduleFill();
    void _applyBackground();
    void _showBanner(const ClipReplyBanner &banner);
    void _open(const ClipOpenRequest &request, bool newTab);
    void _removeClip(const QString &key);
    void _removeClips(const QStringList &keys);
    void _select(const QString &key, Qt::KeyboardModifiers modifiers);
    void _showChosenMenu(const QStringList &keys);
    void _syncSelection();
    ClipCard *_makeCard(const ClipItem &clip);

    std::shared_ptr<ClipsState> _state;
    ClipOpenAction _onTopicTap;
    ClipOpenAction _onTopicNewTabTap;
    Observable::Subscription _stateSub;
    Observable::Subscription _clipsSub;
    Observable::Subscription _settingsSub;
    quint64 _shownRevision = ~quint64(0);
    QString _shownQuery; // chip, filter and order of the list shown: a new one starts at the top
    QList<ClipItem> _visible; // the selected label's clips, as shown
    QList<ClipCard *> _cards; // built cards: the first _cards.size() of _visible
    bool _fillScheduled = false;
    bool _stale = true; // the clips shown are not the store's: read when shown

    NavigationBar *_navBar = nullptr;
    QToolButton *_refreshButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QStackedLayout *_content = nullptr;
    QWidget *_loadingPage = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    ClipLabelBar *_labelBar = nullptr;
    QWidget *_status = nullptr;
    QLabel *_statusText = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_filterRow = nullptr;
    QLineEdit *_filter = nullptr;
    SegmentedControl *_order = nullptr;
    QLabel *_shownCount = nullptr;
    QWidget *_selectionBar = nullptr;
    QLabel *_selectionText = nullptr;
    QList<QPushButton *> _selectionButtons;
    QWidget *_cardsColumn = nullptr;
    KeyboardList *_cardKeys = nullptr;
    QVBoxLayout *_cardsLayout = nullptr;
};
