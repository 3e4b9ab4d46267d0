#pragma once
// An on/off switch in the iOS manner: a rounded track, green when on, with a
// round knob. Checkable; a click or Space flips it.
#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    static constexpr int trackWidth = 44;
    static constexpr int trackHeight = 26;

protected:
    void paintEvent(QPaintEvent *event) override;
};
