/*
 * Shows a full-page search over a copy of the comments: a bar with close and title, a query field,
 * and a stack that switches between the result list and a hint label. Each text change is reported
 * through _onQueryChanged and then searched locally with topic_search::matchingPositions. Choosing
 * a row by click, by Return in the list or by Return in the field emits commentChosen with the
 * comment number, then dismisses the page. The field's event filter hands Down to the list, and
 * the list hands Up on its first row back to the field.
 */
#include "ui/reading/topicsearchmodal.h"

#include "logic/topicsearch.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kitstyle.h"
#include "ui/reading/topicsearchresults.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
// Caps the card's width and keeps it off the page edges.
constexpr int kMaxWidth = 560;
constexpr int kMargin = 24;
} // namespace

TopicSearchModal::TopicSearchModal(const QList<Comment> &comments, std::function<void(const QString &)> onQueryChanged,
                                   QWidget *parent)
    : ModalPage(parent), _comments(comments), _onQueryChanged(std::move(onQueryChanged))
{
    setObjectName(QStringLiteral("topicSearchModal"));
    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("searchCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _card->setStyleSheet(QStringLiteral("QWidget#searchCard{background:%1;border-radius:12px;}")
                             .arg(Colors::css(Colors::background())));
    setPanel(_card);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(_card);
    bar->setFixedHeight(44);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    auto *close = new QPushButton(QStringLiteral("閉じる"), bar);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-size:15px;}").arg(Colors::css(Colors::blue())));
    connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
    auto *title = new QLabel(QStringLiteral("トピ内検索"), bar);
    title->setFont(Fonts::ui(16, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(close);
    barLayout->addWidget(title, 1);
    auto *balance = new QWidget(bar); // keeps the title centred
    balance->setFixedWidth(close->sizeHint().width());
    barLayout->addWidget(balance);
    column->addWidget(bar);
    column->addWidget(new KitSeparator(Qt::Horizontal, _card));

    _field = new QLineEdit(_card);
    _field->setPlaceholderText(QStringLiteral("キーワードまたはNoを入力"));
    _field->setClearButtonEnabled(true);
    _field->setFont(Fonts::ui(15));
    auto *fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(16, 10, 16, 10);
    fieldRow->addWidget(_field);
    column->addLayout(fieldRow);
    connect(_field, &QLineEdit::textChanged, this, &TopicSearchModal::_onSearchChanged);
    _field->setAccessibleName(QStringLiteral("トピ内検索"));
    // Lets eventFilter take Down and Return before the field sees them.
    _field->installEventFilter(this);

    auto *area = new QWidget(_card);
    _stack = new QStackedLayout(area);
    _results = new TopicSearchResultList(IconRole::ChevronRight, 14, area);
    connect(_results, &TopicSearchResultList::numberActivated, this, [this](qint64 no) {
        emit commentChosen(no);
        dismiss();
    });
    // Up on the first row, or with no current row, returns focus to the field.
    connect(_results, &TopicSearchResultList::leftAtTop, this, [this] { _field->setFocus(Qt::BacktabFocusReason); });
    _stack->addWidget(_results);
    _empty = new QLabel(area);
    _empty->setFont(Fonts::ui(14));
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _empty->setContentsMargins(16, 24, 16, 0);
    _empty->setStyleSheet(QStringLiteral("color:%1;").arg(Colors::css(Colors::secondaryLabel())));
    _stack->addWidget(_empty);
    column->addWidget(area, 1);
    // The empty field is shown, not reported: the view keeps the query and
    // hits it had, so Ctrl+G still steps through them after a glance here.
    const auto report = std::exchange(_onQueryChanged, {});
    // With the callback emptied, this call only sets the hint text and an empty list. The callback
    // is put back right after.
    _onSearchChanged(QString());
    _onQueryChanged = report;
}

void TopicSearchModal::presented()
{
    // After the first frame, once the page is on screen.
    QPointer<QLineEdit> field(_field);
    // The QPointer keeps the queued call from touching a deleted field if the page closes first.
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

bool TopicSearchModal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so keypad Enter and arrows count as plain. Any other
        // modifier, or an empty result list, lets the key through to the field.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && _results->count() > 0) {
            if (key->key() == Qt::Key_Down) {
                _results->enterFromField();
                return true;
            }
            // Return takes the first result, as a click on it would.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commentChosen(_results->numberAt(0));
                dismiss();
                return true;
            }
        }
    }
    // Other keys and other watched objects go on to ModalPage's filter.
    return ModalPage::eventFilter(watched, event);
}

void TopicSearchModal::layoutPanel()
{
    const int top = hostTopInset() + kMargin;
    // Example: on a 700 px page the width is min(560, 652) = 560 and the card starts at x = 70. On
    // a 400 px page it is 352 wide at x = 24. The height fills down to kMargin above the bottom.
    const int w = std::min(kMaxWidth, width() - 2 * kMargin);
    _card->setGeometry((width() - w) / 2, top, w, height() - top - kMargin);
}

void TopicSearchModal::_onSearchChanged(const QString &text)
{
    if (_onQueryChanged)
        _onQueryChanged(text); // the view trims it
    // An empty query doesn't search: the list is emptied and the hint label is shown.
    if (text.isEmpty()) {
        _results->setResults({}, {});
        _empty->setText(QStringLiteral("ロード済みのコメントから検索します"));
        _stack->setCurrentWidget(_empty);
        return;
    }
    // The positions index into _comments, so the list gets both to resolve each row to its
    // comment.
    const QList<int> found = topic_search::matchingPositions(_comments, text);
    _results->setResults(_comments, found);
    // With no hits, the not-found label replaces the list, which still holds the empty result.
    if (found.isEmpty()) {
        _empty->setText(QStringLiteral("見つかりませんでした"));
        _stack->setCurrentWidget(_empty);
    } else {
        _stack->setCurrentWidget(_results);
    }
}
