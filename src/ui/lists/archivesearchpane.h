#pragma once
// The 保存済み side of the 検索 section: a field searched while typing, the
// scope chips (すべて / クリップ / メモ, and the label chips with クリップ),
// the order, the index's progress and notes, and the hits grouped by topic:
// a topic row (title, hits, when last read) and its hit rows (No., name,
// time, a snippet with the words marked, the clip's label and memo).
// Down in the field moves into the results; Return or a click opens the
// topic in a tab at the comment.
#include "logic/archivesearchstate.h"

#include <QWidget>

#include <functional>

class ClipLabelBar;
class ClipLabelChip;
class KeyboardList;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class ArchiveSearchPane : public QWidget {
    Q_OBJECT
public:
    // Opens a topic (id, title, stored count, posting time) in a tab at a
    // comment (0: at no particular comment), the searched words marked.
    using OpenHit = std::function<void(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                                       qint64 commentNo, const QStringList &markedWords)>;

    ArchiveSearchPane(ArchiveIndex *index, OpenHit open, QWidget *parent = nullptr);

    ArchiveSearchState &state() { return _state; }
    QLineEdit *field() const { return _field; }
    QListWidget *results() const { return _results; }
    QString statusText() const; // the progress, note or count line; empty while hidden
    QList<ClipLabelChip *> scopeChips() const { return _scopeChips; }
    ClipLabelBar *labelBar() const { return _labelBar; }
    QPushButton *orderButton() const { return _order; }
    // The rich text a hit row shows, for tests: marks are <b> spans.
    static QString markedHtml(const QString &text, const QList<std::pair<int, int>> &marks);

    void focusField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    void _updateStatus();
    void _updateLabels();
    void _open(QListWidgetItem *item);

    ArchiveSearchState _state;
    OpenHit _openHit;
    QLineEdit *_field = nullptr;
    QList<ClipLabelChip *> _scopeChips;
    KeyboardList *_scopeKeys = nullptr;
    QPushButton *_order = nullptr;
    ClipLabelBar *_labelBar = nullptr;
    QLabel *_status = nullptr;
    QLabel *_empty = nullptr;
    QListWidget *_results = nullptr;
    QHash<qint64, QString> _labelNames;
};
