#pragma once
// The 検索 section: a keyword field, the line 「query」の検索結果: N件, and the
// matching topics as tiles. Further pages load as the end of the list comes
// within 200 points, and at once when the list is too short to scroll.
// A scope switch above leads to the search of the stored archive (保存済み).
#include "logic/topicmute.h"
#include "logic/topictileactions.h"
#include "storage/notifiers.h"
#include "ui/lists/archivesearchpane.h"

#include <QWidget>

#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

class QPushButton;
class AppSpinner;
class ClipLabelChip;
class KeyboardList;
class QAction;
class ElidedText;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class SearchState;
class TopicTile;
class TopicTileColumn;

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    // openHit: how a hit of the archive search opens (none: it does not).
    explicit SearchScreen(TopicOpenAction onTopicTap = {}, TopicOpenAction onTopicNewTabTap = {},
                          ArchiveSearchPane::OpenHit openHit = {}, QWidget *parent = nullptr);
    ~SearchScreen() override;

    SearchState &state() const { return *_state; }

    // ボード (the board's search, shown first) or 保存済み (the archive).
    void showBoard();
    // 保存済み with the cursor in its field.
    void showArchive();
    bool showsArchive() const;
    ArchiveSearchPane *archivePane() const { return _archive; }
    QList<ClipLabelChip *> scopeSwitch() const { return _scopeSwitch; }

    // Widgets and what they show, for tests.
    QLineEdit *field() const { return _field; }
    QAction *clearAction() const { return _clear; }
    QString countLineText() const; // empty while hidden
    ElidedText *countLine() const { return _countLine; }
    QString placeholderText() const; // what the results area says when it shows no list
    bool showsResults() const;
    bool showsSpinner() const;
    bool showsMoreSpinner() const;
    QList<TopicTile *> tiles() const;
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _submit();
    void _clearField();
    void _rebuild();
    void _onScroll();
    void _refreshTiles();

    SearchState *_state;
    TopicOpenAction _onTopicTap;
    TopicOpenAction _onTopicNewTabTap;
    QLineEdit *_field = nullptr;
    QAction *_clear = nullptr;
    ElidedText *_countLine = nullptr; // a long keyword's line ends in an ellipsis
    QPushButton *_mutedBar = nullptr;
    std::unique_ptr<TopicMuteFilter> _mute;
    Observable::Subscription _muteSub;
    QStackedLayout *_content = nullptr;
    QWidget *_emptyPage = nullptr;
    QLabel *_emptyText = nullptr;
    QWidget *_emptyIcon = nullptr;
    QWidget *_spinnerPage = nullptr;
    QScrollArea *_scroll = nullptr;
    TopicTileColumn *_column = nullptr;
    QWidget *_moreRow = nullptr;
    QList<std::shared_ptr<Json>> _maps;
    QStackedLayout *_pages = nullptr;
    QWidget *_boardPage = nullptr;
    ArchiveSearchPane *_archive = nullptr;
    QList<ClipLabelChip *> _scopeSwitch;
    KeyboardList *_scopeKeys = nullptr;
};
