#pragma once
// One entry of a settings group: a coloured icon and a title, the whole row
// clickable, lit while hovered or pressed.
#include "ui/kit/icons.h"

#include <QAbstractButton>
#include <QColor>

class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsRow(IconRole icon, const QColor &iconColor, const QString &title, QWidget *parent = nullptr);

    void setTitleColor(const QColor &color);
    QColor titleColor() const { return _titleColor; }
    // A short state at the right end ("読み込み中… 1000件"); empty hides it.
    void setDetail(const QString &detail);
    QString detail() const { return _detail; }

    QSize sizeHint() const override;

    static constexpr int rowHeight = 48;
    static constexpr int iconSize = 22;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconRole _icon;
    QColor _iconColor;
    QColor _titleColor;
    QString _detail;
    bool _hover = false;
};
