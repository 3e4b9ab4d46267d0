/*
 * Lists the user's clip labels from the storage API and lets them be added, renamed and deleted.
 * The read drops id 0 and the my-comment label. Each LabelRow sends a click to editLabel and a
 * right-click or trash press to deleteLabel. Each change goes through an AlertDialog whose action
 * calls the API and then reloads the list, emits labelsChanged and shows a toast. If the call
 * throws, only the kSaveFailed toast appears and the list is left as it was. The add and rename
 * dialogs check the typed name with nameAcceptance.
 */
#include "ui/clips/labelmanagementscreen.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/storageapi.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/navigationbar.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLabels, "lumie.ui.labels")

namespace {
// A write the store refused (locked, read-only, full disk): the list stays as it was.
const QString kSaveFailed = QStringLiteral("保存に失敗しました");

// A LumieError gives its own display text. Any other exception gives what() read as UTF-8.
QString failureText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const LumieError *>(&e))
        return own->display();
    return QString::fromUtf8(e.what());
}
// A label name that add and rename accept: not blank and not the my-comment label's.

// The name test of the add and rename dialogs: an empty name is refused with
// the reason under the field; a name another label has is taken only when
// the same button is pressed again for it (two labels may share a name, but
// rarely on purpose).
AlertDialog::Acceptance nameAcceptance(QPointer<AlertDialog> alert, std::function<bool(const QString &)> taken,
                                       const QString &button)
{
    // Shared by every call of the returned check. It holds the last duplicate name that was warned
    // about, so pressing again with that same name passes. Example: a label "仕事" exists. The first
    // press with "仕事" shows the note and returns false, and confirmed becomes "仕事". The second
    // press returns true.
    auto confirmed = std::make_shared<QString>();
    return [alert, taken = std::move(taken), button, confirmed](const QString &text) {
        // A name that acceptedLabelName refuses gets one of two notes. A text that is blank after
        // trimming gets the "enter a name" note; any other refused text gets the my-comment note.
        const std::optional<QString> name = clips::acceptedLabelName(text);
        if (!name) {
            // The dialog is held by a QPointer, so the note is skipped if the dialog is gone. The
            // refusal is still returned.
            if (alert)
                alert->setFieldNote(text.trimmed().isEmpty()
                                        ? QStringLiteral("ラベル名を入力してください")
                                        : QStringLiteral("「") + clips::myCommentLabelName() + QStringLiteral("」は使えない名前です"));
            return false;
        }
        // The duplicate test runs on the accepted form of the name, not on the raw text.
        if (taken(*name) && *confirmed != *name) {
            *confirmed = *name;
            if (alert)
                alert->setFieldNote(QStringLiteral("「") + *name + QStringLiteral("」という名前のラベルはすでにあります。同じ名前でよければもう一度「")
                                    + button + QStringLiteral("」を押してください"));
            return false;
        }
        return true;
    };
}
} // namespace

// A 48-pixel row holding a tag icon, the label's name, a trash button that shows on hover and a
// chevron.
LabelRow::LabelRow(const ClipLabelItem &label, QWidget *parent) : QWidget(parent), _label(label)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(10);
    auto *tag = new QLabel(this);
    tag->setPixmap(Icons::pixmap(IconRole::Tag, 18, Colors::blue(), devicePixelRatioF()));
    row->addWidget(tag);
    // Plain text, so a name containing markup characters is shown as typed.
    _name = new QLabel(label.name, this);
    _name->setFont(Fonts::ui(15));
    _name->setTextFormat(Qt::PlainText);
    row->addWidget(_name, 1);
    _delete = new QToolButton(this);
    _delete->setIcon(Icons::icon(IconRole::Trash, Colors::red()));
    _delete->setIconSize(QSize(16, 16));
    _delete->setFixedSize(28, 28);
    _delete->setAutoRaise(true);
    accessibility::nameButton(_delete, QStringLiteral("このラベルを削除"));
    _delete->setCursor(Qt::ArrowCursor);
    _delete->setVisible(false); // shown while the pointer is over the row
    // Keeping the size while hidden stops the name from reflowing each time the trash button
    // appears or hides.
    QSizePolicy keep = _delete->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _delete->setSizePolicy(keep);
    // The trash button raises the same request as a right-click, so both reach deleteLabel.
    connect(_delete, &QToolButton::clicked, this, &LabelRow::deleteRequested);
    row->addWidget(_delete);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(Icons::pixmap(IconRole::ChevronRight, 14, Colors::grey(), devicePixelRatioF()));
    row->addWidget(chevron);
}

QString LabelRow::nameText() const { return _name->text(); }

void LabelRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void LabelRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when a left press began on this row and the release lands inside it.
    // Dragging out before releasing cancels the click.
    const bool was = _pressed;
    // Cleared on every release so the pressed shade never stays.
    _pressed = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LabelRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The desktop's swipe: the row stays until the deletion is confirmed.
    event->accept();
    emit deleteRequested();
}

void LabelRow::enterEvent(QEnterEvent *event)
{
    _hover = true;
    _delete->setVisible(true);
    update();
    QWidget::enterEvent(event);
}

void LabelRow::leaveEvent(QEvent *event)
{
    _hover = false;
    _delete->setVisible(false);
    update();
    QWidget::leaveEvent(event);
}

void LabelRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Pressed takes a darker grey than hover.
    if (_pressed || _hover)
        p.fillRect(rect(), _pressed ? Colors::grey4() : Colors::grey6());
    p.setPen(QPen(Colors::separator(), 1));
    // The separator starts at x 16 to match the layout's left margin. Placing it at height - 0.5
    // centres the 1-pixel pen on the last pixel row.
    p.drawLine(QPointF(16, height() - 0.5), QPointF(width(), height() - 0.5));
}

LabelManagementScreen::LabelManagementScreen(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _navBar = new NavigationBar(title(), this);
    _addButton = _navBar->addTrailingButton(IconRole::Plus, QStringLiteral("ラベルを追加"), [this] { addLabel(); });
    column->addWidget(_navBar);

    auto *contentHost = new QWidget(this);
    // The stack holds the spinner page first, so it shows until _rebuild switches to the list.
    _content = new QStackedLayout(contentHost);
    _loadingPage = new QWidget(contentHost);
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    loadingLayout->addWidget(new AppSpinner(32, false, _loadingPage), 0, Qt::AlignCenter);
    _content->addWidget(_loadingPage);
    _scroll = new QScrollArea(contentHost);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    auto *listBody = new QWidget;
    _list = new QVBoxLayout(listBody);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    // The stretch stays last so the rows pack at the top. Rows are inserted before it.
    _list->addStretch(1);
    _scroll->setWidget(listBody);
    _content->addWidget(_scroll);
    column->addWidget(contentHost, 1);

    // Runs synchronously, so _isLoading is already false when the constructor returns.
    loadLabels();
}

bool LabelManagementScreen::showsLoadingSpinner() const { return _content->currentWidget() == _loadingPage; }

void LabelManagementScreen::loadLabels()
{
    try {
        QList<ClipLabelItem> labels;
        for (const Json &m : api_service::getClipLabels()) {
            ClipLabelItem label = ClipLabelItem::fromMap(m);
            // The unclassified label (id 0) and the my-comment label cannot be managed, so they
            // never become rows.
            if (label.id != 0 && label.name != clips::myCommentLabelName())
                labels.append(label);
        }
        // Assigned only after the whole read succeeds. If it throws, the earlier labels stay, and
        // the loading flag is still cleared and the list rebuilt.
        _labels = std::move(labels);
    } catch (const std::exception &e) {
        qCDebug(lcLabels).noquote() << "❌ [LabelManagementScreen] load failed:" << failureText(e);
    }
    _isLoading = false;
    _rebuild();
}

void LabelManagementScreen::_rebuild()
{
    // Rows are rebuilt from _labels every time. Each row's lambdas capture their own copy of the
    // label.
    qDeleteAll(_rows);
    _rows.clear();
    for (const ClipLabelItem &label : std::as_const(_labels)) {
        auto *row = new LabelRow(label, _scroll->widget());
        connect(row, &LabelRow::clicked, this, [this, label] { editLabel(label); });
        connect(row, &LabelRow::deleteRequested, this, [this, label] { deleteLabel(label); });
        // Inserting at the current row count keeps the labels in their order and ahead of the
        // stretch.
        _list->insertWidget(int(_rows.size()), row);
        _rows.append(row);
    }
    _content->setCurrentWidget(_isLoading ? _loadingPage : static_cast<QWidget *>(_scroll));
}

bool LabelManagementScreen::_hasLabelNamed(const QString &name, qint64 exceptId) const
{
    // An exceptId of 0 matches no listed label, because loadLabels drops id 0.
    for (const ClipLabelItem &label : _labels)
        if (label.id != exceptId && label.name == name)
            return true;
    return false;
}

void LabelManagementScreen::_toast(const QString &text)
{
    AppToast::instance().show(this, text);
}

void LabelManagementScreen::addLabel()
{
    auto *alert = new AlertDialog(QStringLiteral("ラベルを追加"));
    alert->setTextField(QString(), QStringLiteral("ラベル名"));
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    // The action may run after this screen is destroyed. The QPointer lets the action return
    // without touching it.
    QPointer<LabelManagementScreen> self(this);
    const QPointer<AlertDialog> asked(alert);
    alert->addAction(
        QStringLiteral("追加"), ActionStyle::Default,
        [self](const QString &text) {
            if (!self)
                return;
            const QString name = *clips::acceptedLabelName(text);
            try {
                api_service::addClipLabel(name);
            } catch (const std::exception &e) {
                qCDebug(lcLabels).noquote() << "❌ [LabelManagementScreen] add failed:" << failureText(e);
                self->_toast(kSaveFailed);
                return;
            }
            // After a successful add, the list is read again before labelsChanged is emitted, so
            // listeners see the stored labels.
            self->loadLabels();
            emit self->labelsChanged();
            self->_toast(QStringLiteral("ラベル「") + name + QStringLiteral("」を追加しました"));
        },
        nameAcceptance(asked, [self](const QString &name) { return self && self->_hasLabelNamed(name, 0); },
                       QStringLiteral("追加")));
    alert->present(this);
}

void LabelManagementScreen::editLabel(const ClipLabelItem &label)
{
    // Rows never carry id 0, but this public method refuses the unclassified label itself.
    if (label.id == 0)
        return;
    auto *alert = new AlertDialog(QStringLiteral("ラベル名を変更"));
    alert->setTextField(label.name, QStringLiteral("ラベル名"));
    QPointer<LabelManagementScreen> self(this);
    // The rename dialog also offers deletion, which opens the usual delete confirmation.
    alert->addAction(QStringLiteral("このラベルを削除"), ActionStyle::Destructive, [self, label](const QString &) {
        if (self)
            self->deleteLabel(label);
    });
    alert->addAction(QStringLiteral("キャンセル"));
    const QPointer<AlertDialog> asked(alert);
    alert->addAction(
        QStringLiteral("保存"), ActionStyle::Default,
        [self, id = label.id](const QString &text) {
            if (!self)
                return;
            try {
                api_service::updateClipLabel(id, *clips::acceptedLabelName(text));
            } catch (const std::exception &e) {
                qCDebug(lcLabels).noquote() << "❌ [LabelManagementScreen] rename failed:" << failureText(e);
                self->_toast(kSaveFailed);
                return;
            }
            self->loadLabels();
            emit self->labelsChanged();
            self->_toast(QStringLiteral("ラベル名を変更しました"));
        },
        nameAcceptance(asked, [self, id = label.id](const QString &name) { return self && self->_hasLabelNamed(name, id); },
                       QStringLiteral("保存")));
    alert->present(this);
}

void LabelManagementScreen::deleteLabel(const ClipLabelItem &label)
{
    if (label.id == 0)
        return;
    // The question promises that the clips move to 未分類. This screen only calls deleteClipLabel and
    // then reads the labels again.
    auto *alert = new AlertDialog(QStringLiteral("ラベル「") + label.name + QStringLiteral("」を削除"),
                                  QStringLiteral("このラベルに含まれるクリップは「未分類」に移動します。よろしいですか？"));
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Default);
    QPointer<LabelManagementScreen> self(this);
    alert->addAction(QStringLiteral("削除"), ActionStyle::Destructive, [self, id = label.id](const QString &) {
        if (!self)
            return;
        try {
            api_service::deleteClipLabel(id);
        } catch (const std::exception &e) {
            qCDebug(lcLabels).noquote() << "❌ [LabelManagementScreen] delete failed:" << failureText(e);
            self->_toast(kSaveFailed);
            return;
        }
        self->loadLabels();
        emit self->labelsChanged();
        self->_toast(QStringLiteral("ラベルを削除しました"));
    });
    alert->present(this);
}
