#pragma once
// One line of plain text cut with an ellipsis at the widget's width, the
// whole text in its tooltip: a line that may be longer than its pane (a
// search's count line, a clip card's title) never ends mid-character at
// the pane's edge, and never widens the pane as a label would.
#include <QColor>
#include <QString>
#include <QWidget>

class ElidedText : public QWidget {
public:
    ElidedText(const QFont &font, QWidget *parent);

    void setText(const QString &text);
    QString text() const { return _text; }
    // What is drawn at the current width.
    QString shownText() const;
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _text;
    QColor _color;
};
