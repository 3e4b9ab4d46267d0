#pragma once
// The mute rule dialog: kind (語句 / 名前 / 正規表現), the text, where it
// applies, when it ends, and 保存. A rule that cannot be kept (empty, a
// duplicate, a pattern with a fault, not written) leaves the dialog open with
// the reason under the field; a kept rule applies at once in every open tab.
#include "core/muterule.h"
#include "ui/kit/modalpage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class KitCard;

class MuteRuleDialog : public ModalPage {
    Q_OBJECT
public:
    // A new rule when `rule.id` is 0, else an edit of that rule.
    explicit MuteRuleDialog(const MuteRule &rule, QWidget *parent = nullptr);

    // Opens the dialog for a new 語句 rule with `text` (may be empty).
    static MuteRuleDialog *addPhrase(QWidget *context, const QString &text, MuteTarget target);

    QComboBox *kindBox() const { return _kind; }
    QLineEdit *textField() const { return _text; }
    QComboBox *targetBox() const { return _target; }
    QComboBox *endBox() const { return _end; }
    QLabel *errorLabel() const { return _error; }
    // Keeps the rule; false (and the reason shown) when it was not kept.
    bool save();

    static constexpr int panelWidth = 360;

protected:
    void presented() override;
    void layoutPanel() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MuteRule _rule() const;
    void _check();

    MuteRule _original;
    KitCard *_card = nullptr;
    QComboBox *_kind = nullptr;
    QLineEdit *_text = nullptr;
    QComboBox *_target = nullptr;
    QComboBox *_end = nullptr;
    QLabel *_error = nullptr;
};
