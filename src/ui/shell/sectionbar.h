#pragma once
// The section bar (one text button per section) and the draggable divider
// between the section pane and the topic pane.
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class KeyboardList;

class SectionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 36;

    // items: (id, label) in bar order.
    SectionBar(const QList<std::pair<QString, QString>> &items, QWidget *parent = nullptr);

    void setSelected(const QString &id);
    QPushButton *button(const QString &id) const;
    QList<QPushButton *> buttons() const { return _buttons; }

signals:
    void sectionClicked(const QString &id);

private:
    QList<QPushButton *> _buttons;
    KeyboardList *_keys = nullptr;
};

// An 8-point strip with a one-point line in its middle; dragging it sideways
// reports the distance moved since the press.
class PaneDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 8;
    explicit PaneDivider(QWidget *parent = nullptr);

signals:
    void dragStarted();
    void dragged(int dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _dragging = false;
    qreal _pressX = 0;
};
