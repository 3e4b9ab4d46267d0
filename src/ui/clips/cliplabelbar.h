#pragma once
// The strip of label chips above the clips: one chip per label, the name
// ("未分類" for an empty name) and, when clips carry the label, their count
// in parentheses in a smaller size. The selected chip is blue with white bold
// text. Scrolls sideways when the chips are wider than the screen: an edge
// with more chips beyond it fades out under an arrow button that scrolls.
#include "logic/clipitem.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QScrollArea>

#include <optional>
#include <utility>

class KeyboardList;
class QHBoxLayout;

class ClipLabelChip : public QAbstractButton {
    Q_OBJECT
public:
    ClipLabelChip(qint64 labelId, const QString &name, int count, QWidget *parent = nullptr);
    qint64 labelId() const { return _labelId; }
    QString name() const { return _name; }
    int count() const { return _count; }
    // What the chip reads: "name" or "name(3)".
    QString displayText() const;
    void setSelectedChip(bool selected);
    bool isSelectedChip() const { return _selected; }
    // On the reading page (クリップ): its colours. Without them the chip
    // takes its surface's palette (the desktop's, as in 検索).
    void setReadingColors(const QColor &background, const QColor &text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont _nameFont() const;
    QFont _countFont() const;
    qint64 _labelId;
    QString _name;
    int _count;
    bool _selected = false;
    std::optional<std::pair<QColor, QColor>> _reading; // background, text
};

class QToolButton;
class ClipBarEdge;

class ClipLabelBar : public QScrollArea {
    Q_OBJECT
public:
    explicit ClipLabelBar(QWidget *parent = nullptr);
    void setLabels(const QList<ClipLabelItem> &labels, const QHash<qint64, int> &counts, qint64 selectedId);
    QList<ClipLabelChip *> chips() const { return _chips; }
    ClipLabelChip *chip(qint64 labelId) const;
    // The page's reading colours: chips and the edges' fade follow them.
    void setReadingColors(const QColor &background, const QColor &text);
    // The arrow buttons at the edges; shown only while chips lie beyond that edge.
    QToolButton *scrollLeftButton() const;
    QToolButton *scrollRightButton() const;
    // Scrolls by most of the bar's width (negative: to the left).
    void scrollByPage(int direction);

    static constexpr int barHeight = 50;

signals:
    void labelSelected(qint64 labelId);

protected:
    // No scroll bar takes room from the chips: the wheel scrolls them sideways.
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _updateEdges();

    QWidget *_row;
    QHBoxLayout *_layout;
    KeyboardList *_keys;
    QList<ClipLabelChip *> _chips;
    QList<ClipLabelItem> _shownLabels;
    QHash<qint64, int> _shownCounts;
    qint64 _shownSelected = 0;
    ClipBarEdge *_left;
    ClipBarEdge *_right;
    QColor _background{Qt::white};
    QColor _text{Qt::black};
};
