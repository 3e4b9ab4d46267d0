/*
 * Builds a modal card for adding or editing one mute rule: kind, text, target and end choices, an
 * error label, and cancel and save buttons. Every read of the form goes through _rule, which lays
 * the chosen values over the rule the dialog was opened with, so fields the form does not show
 * carry over unchanged. _check runs on each text or kind change and shows only a regex fault. save
 * passes the rule to the shared MuteRules store (update when it has an id, add otherwise), shows a
 * LumieError in the same label, and closes the dialog only on success.
 */
#include "ui/settings/muteruledialog.h"

#include "core/errors.h"
#include "logic/muterules.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kitstyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Days until the rule ends; 0: never, -1: keep the end it has.
constexpr int kKeepEnd = -1;

// Plain-text format keeps rule text and error messages from being read as rich text; word wrap
// lets a long error make the card taller, and the colour goes through the palette's WindowText
// role.
QLabel *plainLabel(const QString &text, int size, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::ui(size, weight));
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

} // namespace

// _original is kept whole so _rule can start from it and only overwrite what the form edits.
MuteRuleDialog::MuteRuleDialog(const MuteRule &rule, QWidget *parent) : ModalPage(parent), _original(rule)
{
    setDismissOnBackdropClick(false);
    _card = new KitCard(14, this);
    auto *outer = new QVBoxLayout(_card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *body = new QWidget(_card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 18, 16, 14);
    column->setSpacing(8);
    // A nonzero id means an existing rule, so the edit title is used; 0 gives the add title.
    auto *title = plainLabel(rule.id ? QStringLiteral("ミュートルールを編集") : QStringLiteral("ミュートルールを追加"), 15,
                             QFont::DemiBold, Colors::label(), body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    _kind = new QComboBox(body);
    for (const MuteKind kind : {MuteKind::phrase, MuteKind::name, MuteKind::regex})
        _kind->addItem(muterule::kindName(kind), int(kind));
    // findData matches the int stored with each item; a kind outside the three listed gives -1 and
    // leaves the box with no selection.
    _kind->setCurrentIndex(_kind->findData(int(rule.kind)));
    _text = new QLineEdit(rule.text, body);
    _text->setMaxLength(muterule::maxTextLength + 1); // one over, so the cap is said rather than silently cut
    _text->setClearButtonEnabled(true);
    _target = new QComboBox(body);
    for (const MuteTarget target : {MuteTarget::comments, MuteTarget::titles, MuteTarget::both})
        _target->addItem(muterule::targetName(target), int(target));
    _target->setCurrentIndex(_target->findData(int(rule.target)));
    _end = new QComboBox(body);
    // Only a rule that already ends gets this first, default entry with kKeepEnd, so opening and
    // saving an edit keeps its end instead of restarting it; without an end the first entry is
    // "never" (0).
    if (rule.endsAt)
        _end->addItem(QStringLiteral("%1に解除").arg(rule.endsAt->toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))),
                      kKeepEnd);
    _end->addItem(QStringLiteral("解除しない"), 0);
    // The day counts become an end only when _rule runs: picking 7 sets endsAt to the store's
    // now() plus 7 days at that moment.
    for (const int days : {1, 7, 30, 90})
        _end->addItem(QStringLiteral("%1日後に解除").arg(days), days);
    for (QWidget *w : {static_cast<QWidget *>(_kind), static_cast<QWidget *>(_text), static_cast<QWidget *>(_target),
                       static_cast<QWidget *>(_end)})
        w->setFont(Fonts::ui(13));
    form->addRow(plainLabel(QStringLiteral("種類"), 13, QFont::Normal, Colors::label(), body), _kind);
    form->addRow(plainLabel(QStringLiteral("語句"), 13, QFont::Normal, Colors::label(), body), _text);
    form->addRow(plainLabel(QStringLiteral("対象"), 13, QFont::Normal, Colors::label(), body), _target);
    form->addRow(plainLabel(QStringLiteral("期間"), 13, QFont::Normal, Colors::label(), body), _end);
    column->addLayout(form);
    _error = plainLabel(QString(), 12, QFont::Normal, Colors::red(), body);
    _error->hide();
    column->addWidget(_error);
    outer->addWidget(body);

    outer->addWidget(new KitSeparator(Qt::Horizontal, _card));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *cancel = new KitActionButton(QStringLiteral("キャンセル"), ActionStyle::Normal, _card);
    auto *saveButton = new KitActionButton(QStringLiteral("保存"), ActionStyle::Default, _card);
    row->addWidget(cancel);
    row->addWidget(new KitSeparator(Qt::Vertical, _card));
    row->addWidget(saveButton);
    outer->addLayout(row);
    setPanel(_card);

    connect(cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Enter here and keyPressEvent can both reach save; the isDismissed guard makes a second call
    // after a successful save return false.
    connect(_text, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(_text, &QLineEdit::textChanged, this, [this] { _check(); });
    connect(_kind, &QComboBox::currentIndexChanged, this, [this] {
        // A name is only ever a comment's.
        const bool isName = MuteKind(_kind->currentData().toInt()) == MuteKind::name;
        _target->setEnabled(!isName);
        if (isName)
            _target->setCurrentIndex(_target->findData(int(MuteTarget::comments)));
        // Rechecked because switching to or from regex changes whether a pattern fault is shown.
        _check();
    });
    // The kind box's index was set before the signal was connected, so the starting kind never
    // fired it; the target's enabled state is set here by hand.
    _target->setEnabled(rule.kind != MuteKind::name);
}

// The text is trimmed before it is shown; the dialog has no parent and is shown over context, and
// the caller gets the pointer.
MuteRuleDialog *MuteRuleDialog::addPhrase(QWidget *context, const QString &text, MuteTarget target)
{
    MuteRule rule;
    rule.kind = MuteKind::phrase;
    rule.text = text.trimmed();
    rule.target = target;
    auto *dialog = new MuteRuleDialog(rule);
    dialog->present(context);
    return dialog;
}

// Example: with the keep entry (-1) the end from _original stays; 0 clears it; 30 sets it 30 days
// from now. A name rule's target is always comments, whatever the disabled box shows.
MuteRule MuteRuleDialog::_rule() const
{
    MuteRule rule = _original;
    rule.kind = MuteKind(_kind->currentData().toInt());
    rule.text = muterule::keptText(rule.kind, _text->text());
    rule.target = rule.kind == MuteKind::name ? MuteTarget::comments : MuteTarget(_target->currentData().toInt());
    const int days = _end->currentData().toInt();
    if (days == 0)
        rule.endsAt.reset();
    else if (days > 0)
        rule.endsAt = MuteRules::shared().now().addDays(days);
    return rule;
}

void MuteRuleDialog::_check()
{
    // A pattern's fault is said while typing; the rest when saving.
    const MuteRule rule = _rule();
    std::optional<QString> why;
    if (rule.kind == MuteKind::regex && !rule.text.isEmpty())
        why = muterule::problem(rule, {});
    _error->setText(why.value_or(QString()));
    _error->setVisible(why.has_value());
    // The label's visibility changes the card's height, so the panel is centred again.
    layoutPanel();
}

bool MuteRuleDialog::save()
{
    if (isDismissed())
        return false;
    const MuteRule rule = _rule();
    try {
        // Only LumieError is caught; the dialog then stays open with the message under the fields.
        if (rule.id)
            MuteRules::shared().update(rule);
        else
            MuteRules::shared().add(rule);
    } catch (const LumieError &e) {
        _error->setText(e.message());
        _error->show();
        layoutPanel();
        return false;
    }
    dismiss();
    return true;
}

void MuteRuleDialog::presented()
{
    // Selecting all lets typing replace prefilled text, as from addPhrase.
    _text->setFocus(Qt::OtherFocusReason);
    _text->selectAll();
}

// The panel keeps the fixed panelWidth of 360 and is recentred at that width.
void MuteRuleDialog::layoutPanel() { centrePanel(panelWidth); }

void MuteRuleDialog::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad key; both save, and the event is accepted so ModalPage does not also
    // handle it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        save();
        return;
    }
    ModalPage::keyPressEvent(event);
}
