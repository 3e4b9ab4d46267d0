#pragma once
// The bar of open topic tabs: one chip per tab, in tab order, scrolling
// sideways when they do not fit. 36 points high with a separator along its bottom.
#include "logic/tabscontroller.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class KeyboardList;

// One tab: its title on one line (cut with an ellipsis) and a small close
// cross. A click on the cross closes, anywhere else selects.
class TabChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int minWidth = 80;
    static constexpr int maxWidth = 200;
    static constexpr int chipHeight = 36;

    TabChip(const TopicTab &tab, bool active, QWidget *parent = nullptr);

    const TopicTab &tab() const { return _tab; }
    bool isActive() const { return _active; }
    // Where the close cross is, in chip coordinates.
    QRect closeRect() const;
    // The title as drawn: cut with an ellipsis only when the chip is at its widest.
    QString shownTitle() const;
    QSize sizeHint() const override;

signals:
    void tapped();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter selects the tab, Delete closes it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFont _titleFont() const;
    QRect _textRect() const;

    TopicTab _tab;
    bool _active;
    bool _pressOnClose = false;
};

// The chips' row; draws the bar's bottom line where no chip stands.
class TabRow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TopicTabBar : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int barHeight = 36;

    explicit TopicTabBar(QWidget *parent = nullptr);

    void setOnSelect(std::function<void(int)> onSelect) { _onSelect = std::move(onSelect); }
    void setOnClose(std::function<void(int)> onClose) { _onClose = std::move(onClose); }
    // Rebuilds the chips.
    void setTabs(const QList<TopicTab> &tabs, int activeIndex);
    QList<TabChip *> chips() const { return _chips; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    // Scrolls the active chip into view once the row has its new width.
    void _revealActive();

    QWidget *_row;
    KeyboardList *_keys;
    QPointer<TabChip> _active;
    QList<TabChip *> _chips;
    std::function<void(int)> _onSelect;
    std::function<void(int)> _onClose;
};
