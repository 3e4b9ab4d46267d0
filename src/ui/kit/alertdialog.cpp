/*
 * Builds a centred alert card: a body column with the title, the message, at most one text field
 * and a red note, then a button area assembled in aboutToPresent once all buttons are known. Every
 * way of choosing a button (click, Return in the field, Return on the alert) ends in _press.
 * _press reads the field text, lets the button's acceptance test refuse it, dismisses, and only
 * then runs the action with that text. The filter and key handler move focus among buttons with
 * Down and Up, except while a multi-line field exists.
 */
#include "ui/kit/alertdialog.h"

#include <QPushButton>

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kitstyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The same centred, wrapping plain-text label as the sheets use, with the colour chosen by the
// caller: label colour for texts, red for the note.
QLabel *textLabel(const QString &text, int size, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // titles and messages may quote a name the reader gave
    label->setFont(Fonts::ui(size, weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// One stylesheet fragment serves both field kinds, each wrapping it in its own type selector.
QString fieldStyle()
{
    return QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 4px 6px; background: %2; color: %3;")
        .arg(Colors::css(Colors::grey4()), Colors::css(Colors::background()), Colors::css(Colors::label()));
}

} // namespace

AlertDialog::AlertDialog(const QString &title, const QString &message, QWidget *parent) : ModalPage(parent)
{
    // An alert asks for a decision: the backdrop does not answer it.
    setDismissOnBackdropClick(false);
    auto *card = new KitCard(14, this);
    _card = card;
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QWidget(card);
    // The body's widget is kept as the parent for the field and the note, so both join this column
    // in call order.
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(16, 18, 16, 16);
    _body->setSpacing(6);
    if (!title.isEmpty())
        _body->addWidget(textLabel(title, 15, QFont::DemiBold, Colors::label(), body));
    if (!message.isEmpty())
        _body->addWidget(textLabel(message, 13, QFont::Normal, Colors::label(), body));
    outer->addWidget(body);
    setPanel(card);
}

void AlertDialog::setTextField(const QString &text, const QString &placeholder, FieldKind kind, int maxLines)
{
    // Only one field is allowed; a later call is ignored, even with another kind.
    if (hasTextField())
        return;
    QWidget *parent = _body->parentWidget();
    if (kind == FieldKind::MultiLine) {
        _multi = new QPlainTextEdit(parent);
        _multi->setPlainText(text);
        _multi->setPlaceholderText(placeholder);
        _multi->setFont(Fonts::ui(13));
        _multi->setTabChangesFocus(true);
        _multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldStyle()));
        // maxLines below 1 counts as 1. With lineSpacing 16, three lines and a document margin of
        // 4: 48 + 8 + 10 = 66, a fixed height that never changes with the text.
        const int lines = qMax(1, maxLines);
        const int h = _multi->fontMetrics().lineSpacing() * lines + 2 * int(_multi->document()->documentMargin()) + 10;
        _multi->setFixedHeight(h);
        _body->addSpacing(6);
        _body->addWidget(_multi);
    } else {
        _line = new QLineEdit(parent);
        _line->setText(text);
        _line->setPlaceholderText(placeholder);
        _line->setFont(Fonts::ui(13));
        _line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldStyle()));
        if (kind == FieldKind::Number)
            _line->setInputMethodHints(Qt::ImhDigitsOnly);
        // Return presses the first Default-style button; with none, it does nothing.
        connect(_line, &QLineEdit::returnPressed, this, [this] {
            for (size_t i = 0; i < _buttons.size(); ++i) {
                if (_buttons[i].style == ActionStyle::Default) {
                    _press(int(i));
                    return;
                }
            }
        });
        _body->addSpacing(6);
        _body->addWidget(_line);
    }
}

bool AlertDialog::hasTextField() const
{
    return _line || _multi;
}

QString AlertDialog::text() const
{
    if (_line)
        return _line->text();
    if (_multi)
        return _multi->toPlainText();
    return QString();
}

QWidget *AlertDialog::textField() const
{
    if (_line)
        return _line;
    return _multi;
}

void AlertDialog::setFieldNote(const QString &text)
{
    // Clearing a note that was never shown creates nothing; the first non-empty text adds the
    // label at the end of the body, so it sits under the field only if the field was added first.
    if (!_note) {
        if (text.isEmpty())
            return;
        _note = textLabel(QString(), 12, QFont::Normal, Colors::red(), _body->parentWidget());
        _note->setTextFormat(Qt::PlainText); // it may quote what the reader typed
        _body->addWidget(_note);
    }
    _note->setText(text);
    _note->setVisible(!text.isEmpty());
    // Showing or hiding the note changes the card's height, so the panel is placed again at once.
    layoutPanel();
}

// A hidden note reads as empty.
QString AlertDialog::fieldNote() const { return _note && !_note->isHidden() ? _note->text() : QString(); }

QPushButton *AlertDialog::addAction(const QString &label, ActionStyle style, Action run, Acceptance accept)
{
    // The button is parented to the card but stays out of any layout until aboutToPresent arranges
    // them all.
    auto *button = new KitActionButton(label, style, _card);
    // The captured index is the button's position in _buttons, which stays valid because buttons
    // are only ever appended.
    const int index = int(_buttons.size());
    connect(button, &QPushButton::clicked, this, [this, index] { _press(index); });
    _buttons.push_back({button, style, std::move(run), std::move(accept)});
    button->installEventFilter(this); // the arrows go from button to button
    return button;
}

void AlertDialog::_press(int index)
{
    // Once dismissed, later presses, such as a Return arriving after a click, are ignored.
    if (isDismissed() || index < 0 || index >= int(_buttons.size()))
        return;
    // The text is read before closing and is given to both the test and the action; it is empty
    // when there is no field.
    const QString value = text();
    const Button &b = _buttons[size_t(index)];
    if (b.accept && !b.accept(value))
        return;
    const Action run = b.run;
    // Closing comes before the action, so the action may present another alert or page.
    dismiss();
    if (run)
        run(value);
}

void AlertDialog::aboutToPresent()
{
    // Buttons are arranged once all are known.
    auto *outer = static_cast<QVBoxLayout *>(_card->layout());
    // Two buttons share a row with a vertical line between them; one, or three or more, are
    // stacked with lines between; zero hides the whole area.
    _buttonArea = new QWidget(_card);
    auto *area = new QVBoxLayout(_buttonArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(new KitSeparator(Qt::Horizontal, _buttonArea));
    if (_buttons.size() == 2) {
        auto *row = new QHBoxLayout();
        row->setSpacing(0);
        row->addWidget(_buttons[0].button);
        row->addWidget(new KitSeparator(Qt::Vertical, _buttonArea));
        row->addWidget(_buttons[1].button);
        area->addLayout(row);
    } else {
        for (size_t i = 0; i < _buttons.size(); ++i) {
            if (i > 0)
                area->addWidget(new KitSeparator(Qt::Horizontal, _buttonArea));
            area->addWidget(_buttons[i].button);
        }
    }
    if (_buttons.empty())
        _buttonArea->hide();
    outer->addWidget(_buttonArea);
}

void AlertDialog::presented()
{
    // Only a one-line field has its text selected, so typing replaces the starting value.
    if (QWidget *field = textField()) {
        field->setFocus(Qt::OtherFocusReason);
        if (_line)
            _line->selectAll();
    }
}

// The card is centred at panelWidth, 300 points.
void AlertDialog::layoutPanel() { centrePanel(panelWidth); }

QList<QPushButton *> AlertDialog::_buttonWidgets() const
{
    QList<QPushButton *> out;
    for (const Button &b : _buttons)
        out.append(b.button);
    return out;
}

bool AlertDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on every button: the arrows step through the buttons in the order they were added.
    if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton *>(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && stepFocus(_buttonWidgets(), static_cast<QWidget *>(watched), key->key()))
            return true;
    }
    return ModalPage::eventFilter(watched, event);
}

void AlertDialog::keyPressEvent(QKeyEvent *event)
{
    // Down and Up from the alert itself (or a one-line field) reach its buttons.
    const bool upDown = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    // With a multi-line field present, Down and Up arriving here are never turned into button
    // steps.
    if (upDown && event->modifiers() == Qt::NoModifier && !_multi
        && stepFocus(_buttonWidgets(), nullptr, event->key())) {
        event->accept();
        return;
    }
    // Return outside a one-line field (which has its own handling) also
    // presses the suggested button, except in a multi-line field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !_multi) {
        // A focused action button wins; otherwise the first Default-style button is pressed; with
        // neither, the key goes to the base page.
        if (auto *focused = qobject_cast<KitActionButton *>(focusWidget())) {
            event->accept();
            focused->click();
            return;
        }
        for (size_t i = 0; i < _buttons.size(); ++i) {
            if (_buttons[i].style == ActionStyle::Default) {
                event->accept();
                _press(int(i));
                return;
            }
        }
    }
    ModalPage::keyPressEvent(event);
}
