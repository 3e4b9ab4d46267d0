#pragma once
// The strip of label chips above the clips: one chip per label, the name
// ("未分類" for an empty name) and, when clips carry the label, their count
// in parentheses in a smaller size. The selected chip is blue with white bold
// text. Scrolls sideways when the chips are wider than the screen.
#include "logic/clipitem.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QScrollArea>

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
};

class ClipLabelBar : public QScrollArea {
    Q_OBJECT
public:
    explicit ClipLabelBar(QWidget *parent = nullptr);
    void setLabels(const QList<ClipLabelItem> &labels, const QHash<qint64, int> &counts, qint64 selectedId);
    QList<ClipLabelChip *> chips() const { return _chips; }
    ClipLabelChip *chip(qint64 labelId) const;

    static constexpr int barHeight = 50;

signals:
    void labelSelected(qint64 labelId);

protected:
    // No scroll bar takes room from the chips: the wheel scrolls them sideways.
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *_row;
    QHBoxLayout *_layout;
    QList<ClipLabelChip *> _chips;
};
