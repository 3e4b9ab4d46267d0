#pragma once
// The reading view's header: the topic's title and subtitle, and the buttons
// for search, the filter (tab panes only), the draft, reload and the menu. In
// a full page it is the navigation bar (with its back button); in a tab's
// pane a plain row over a separator line. It only draws: the view connects
// the buttons.
#include "core/records.h"

#include <QWidget>

class NavigationBar;
class QLabel;
class QToolButton;

class TopicDetailHeader : public QWidget {
    Q_OBJECT
public:
    explicit TopicDetailHeader(TopicDetailLayout layout, QWidget *parent = nullptr);

    // The subtitle turns bold orange while a filter is active; otherwise it
    // is secondary to `text`, the reader's text colour.
    void setTopic(const QString &title, const QString &subtitle, bool filtered, const QColor &text);
    void setHasDraft(bool hasDraft);

    QLabel *titleLabel() const { return _titleLabel; }
    QLabel *subtitleLabel() const { return _subtitleLabel; }
    QToolButton *searchButton() const { return _searchButton; }
    // None in a full page.
    QToolButton *filterButton() const { return _filterButton; }
    QToolButton *composeButton() const { return _composeButton; }
    QToolButton *reloadButton() const { return _reloadButton; }
    QToolButton *menuButton() const { return _menuButton; }

private:
    QLabel *_titleLabel = nullptr;
    QLabel *_subtitleLabel = nullptr;
    QToolButton *_searchButton = nullptr;
    QToolButton *_filterButton = nullptr;
    QToolButton *_composeButton = nullptr;
    QToolButton *_reloadButton = nullptr;
    QToolButton *_menuButton = nullptr;
};
