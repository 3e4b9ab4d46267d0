#pragma once
// A list of choices rising from the bottom of the window: an optional title
// and message, the actions, and a separate cancel button. Every button closes
// the sheet first and only then runs its action, so the action may open the
// next sheet or page at once. From the keyboard it is a menu: Down and Up go
// through the buttons (the first Down to the first one), Return presses the
// one with the ring, Escape closes.
#include "ui/kit/modalpage.h"

#include <QList>
#include <QString>
#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

class ActionSheet : public ModalPage {
    Q_OBJECT
public:
    explicit ActionSheet(const QString &title = QString(), const QString &message = QString(), QWidget *parent = nullptr);

    QPushButton *addAction(const QString &text, std::function<void()> run, ActionStyle style = ActionStyle::Normal);
    // The button apart from the others; closing by Escape or the backdrop
    // runs nothing, as cancel only closes.
    QPushButton *setCancelAction(const QString &text, ActionStyle style = ActionStyle::Normal, std::function<void()> run = {});

    // Width of the sheet in points, at most; narrower in a narrow window.
    static constexpr int maxWidth = 420;

protected:
    void layoutPanel() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPushButton *> _buttons() const; // in order, cancel last
    bool _step(const QWidget *from, int key);
    QPushButton *_makeButton(const QString &text, ActionStyle style, std::function<void()> run);

    QWidget *_group = nullptr;
    QVBoxLayout *_groupLayout = nullptr;
    QWidget *_actions = nullptr; // scrolls when the window is too short for all of them
    QVBoxLayout *_actionsLayout = nullptr;
    QWidget *_cancelCard = nullptr;
    QVBoxLayout *_cancelLayout = nullptr;
    bool _hasHeader = false;
    int _actionCount = 0;
};
