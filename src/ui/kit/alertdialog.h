#pragma once
// A centred alert: title, optional message, optional text field and its
// buttons. A button closes the alert and then runs its action with the
// field's text; a button with an acceptance test that refuses the text
// leaves the alert open and runs nothing (an empty name, for instance).
#include "ui/kit/modalpage.h"

#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class AlertDialog : public ModalPage {
    Q_OBJECT
public:
    enum class FieldKind {
        SingleLine,
        Number,    // a single line with the numeric keyboard hint; text is not filtered
        MultiLine, // grows to at most maxLines lines
    };
    using Action = std::function<void(const QString &text)>;
    using Acceptance = std::function<bool(const QString &text)>;

    explicit AlertDialog(const QString &title, const QString &message = QString(), QWidget *parent = nullptr);

    // Adds the text field, focused as soon as the alert shows.
    void setTextField(const QString &text, const QString &placeholder, FieldKind kind = FieldKind::SingleLine,
        int maxLines = 3);
    bool hasTextField() const;
    QString text() const;
    QWidget *textField() const;
    // A line under the field that says why a button refused the text (an
    // acceptance test sets it before answering false); empty hides it.
    void setFieldNote(const QString &text);
    QString fieldNote() const;

    // Buttons in the order added: two stand side by side, more are stacked.
    // Return in a one-line field presses the Default-style button.
    QPushButton *addAction(const QString &label, ActionStyle style = ActionStyle::Normal, Action run = {},
        Acceptance accept = {});

    static constexpr int panelWidth = 300;

protected:
    void aboutToPresent() override;
    void presented() override;
    void layoutPanel() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPushButton *> _buttonWidgets() const;
    void _press(int index);

    struct Button {
        QPushButton *button = nullptr;
        ActionStyle style = ActionStyle::Normal;
        Action run;
        Acceptance accept;
    };
    QWidget *_card = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_buttonArea = nullptr;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    class QLabel *_note = nullptr;
    std::vector<Button> _buttons;
};
