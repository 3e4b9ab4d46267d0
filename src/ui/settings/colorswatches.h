#pragma once
// The background choices as circles of 44 points in centred rows that wrap,
// 12 points apart. The selected one has a 3-point blue ring with a soft blue
// glow and a check mark (black on a light colour, white on a dark one); the
// others a thin grey ring. A click chooses a colour.
#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class ColorSwatches : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 44;
    static constexpr int spacing = 12;
    // Room around the circles for the glow of the selected one.
    static constexpr int glow = 6;

    explicit ColorSwatches(const QList<QColor> &colors, QWidget *parent = nullptr);

    void setOnChoose(std::function<void(const QColor &)> onChoose) { _onChoose = std::move(onChoose); }
    // -1 selects none.
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    QList<QColor> colors() const { return _colors; }
    // Where circle `index` is drawn, in widget coordinates.
    QRect swatchRect(int index) const;
    // The check mark's colour on circle `index`.
    QColor checkColor(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _indexAt(const QPoint &pos) const;
    void _choose(int index);

    QList<QColor> _colors;
    int _selected = -1;
    int _pressed = -1;
    int _focusIndex = 0;
    std::function<void(const QColor &)> _onChoose;
};
