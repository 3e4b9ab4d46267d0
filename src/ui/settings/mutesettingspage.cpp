/*
 * Shows and edits the shared mute rules: a table, add, edit and delete buttons, export and import,
 * a replies switch, and a test field. The page keeps no copy of the rules; _sync rebuilds the
 * table and buttons from MuteRules::shared() once at construction and again from the store's
 * listen callback after any change. User actions only write to the store, and the table updates
 * through that callback. _syncing marks the rebuild, so the itemChanged and toggled signals that
 * _sync's own setters raise are not written back. The test field reruns on each text change and
 * after each sync.
 */
#include "ui/settings/mutesettingspage.h"

#include "core/errors.h"
#include "logic/muterules.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/plaintext.h"
#include "ui/settings/muteruledialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::ui(13, QFont::DemiBold));
    label->setContentsMargins(4, 10, 0, 2);
    return label;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFont(Fonts::ui(13));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// No end gives "なし"; otherwise the local date with an ended or "until" wording picked by
// hasEnded(now). The row's tooltip adds the time.
QString endText(const MuteRule &rule, const QDateTime &now)
{
    if (!rule.endsAt)
        return QStringLiteral("なし");
    const QString at = rule.endsAt->toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
    return rule.hasEnded(now) ? QStringLiteral("%1 解除済み").arg(at) : QStringLiteral("%1 まで").arg(at);
}

} // namespace

MuteSettingsPage::MuteSettingsPage(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new NavigationBar(QStringLiteral("ミュート"), this);
    bar->setBackText(QStringLiteral("設定"));
    column->addWidget(bar);

    auto *body = new QWidget(this);
    auto *box = new QVBoxLayout(body);
    box->setContentsMargins(16, 4, 16, 16);
    box->setSpacing(6);
    column->addWidget(body, 1);

    _loadError = new QLabel(body);
    _loadError->setTextFormat(Qt::PlainText);
    _loadError->setWordWrap(true);
    _loadError->setFont(Fonts::ui(12));
    _loadError->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(Colors::red())));
    _loadError->hide();
    box->addWidget(_loadError);

    box->addWidget(caption(QStringLiteral("ルール"), body));
    _list = new QTreeWidget(body);
    _list->setObjectName(QStringLiteral("muteRules"));
    _list->setRootIsDecorated(false);
    _list->setUniformRowHeights(true);
    _list->setAlternatingRowColors(false);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setHeaderLabels({QStringLiteral("有効"), QStringLiteral("種類"), QStringLiteral("語句"), QStringLiteral("対象"),
                            QStringLiteral("ヒット"), QStringLiteral("期間")});
    _list->setFont(Fonts::ui(13));
    _list->header()->setStretchLastSection(false);
    _list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its content except the text column, which takes the remaining width
    // because the last section is not stretched.
    _list->header()->setSectionResizeMode(textColumn, QHeaderView::Stretch);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    box->addWidget(_list, 2);

    // Two short rows: the page also lives in the narrow sidebar.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    _add = button(QStringLiteral("追加…"), body);
    _edit = button(QStringLiteral("編集…"), body);
    _delete = button(QStringLiteral("削除"), body);
    buttons->addWidget(_add);
    buttons->addWidget(_edit);
    buttons->addWidget(_delete);
    buttons->addStretch(1);
    box->addLayout(buttons);
    auto *files = new QHBoxLayout;
    files->setSpacing(6);
    _export = button(QStringLiteral("エクスポート…"), body);
    _import = button(QStringLiteral("インポート…"), body);
    files->addWidget(_export);
    files->addWidget(_import);
    files->addStretch(1);
    box->addLayout(files);

    _replies = new QCheckBox(QStringLiteral("返信もミュート"), body);
    _replies->setFont(Fonts::ui(13));
    box->addWidget(_replies);
    auto *repliesNote = new QLabel(QStringLiteral("ミュートしたコメントにアンカーしたコメントも折りたたみます"), body);
    repliesNote->setTextFormat(Qt::PlainText);
    repliesNote->setWordWrap(true);
    repliesNote->setFont(Fonts::ui(11));
    repliesNote->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(Colors::secondaryLabel())));
    box->addWidget(repliesNote);

    box->addWidget(caption(QStringLiteral("テスト"), body));
    _test = new QPlainTextEdit(body);
    _test->setObjectName(QStringLiteral("muteTest"));
    _test->setPlaceholderText(QStringLiteral("コメントやタイトルを数行貼り付けると、どのルールで隠れるかを表示します"));
    _test->setFont(Fonts::ui(13));
    _test->setTabChangesFocus(true);
    // Four lines of the current font plus 16 px for the frame and margins.
    _test->setFixedHeight(_test->fontMetrics().lineSpacing() * 4 + 16);
    box->addWidget(_test);
    _testResult = new QLabel(body);
    _testResult->setTextFormat(Qt::PlainText);
    _testResult->setFont(Fonts::ui(12));
    _testResult->setWordWrap(true);
    _testResult->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    box->addWidget(_testResult, 1);

    // The choosers check self, so one called after the page is gone opens an unparented dialog
    // instead of using a freed widget.
    QPointer<MuteSettingsPage> self(this);
    saveChooser = [self](const QString &suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(self ? self->window() : nullptr, QStringLiteral("ミュートルールを保存"),
                                                          suggested, QStringLiteral("JSON (*.json)"));
        // A cancelled dialog returns an empty path, which becomes nullopt so callers stop quietly.
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    openChooser = [self]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            self ? self->window() : nullptr, QStringLiteral("ミュートルールを読み込む"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QStringLiteral("JSON (*.json)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };

    // A default MuteRule opens the dialog in add mode; the table refreshes from the store's
    // notification after it saves.
    connect(_add, &QPushButton::clicked, this, [this] { (new MuteRuleDialog(MuteRule()))->present(this); });
    connect(_edit, &QPushButton::clicked, this, &MuteSettingsPage::editSelected);
    connect(_delete, &QPushButton::clicked, this, &MuteSettingsPage::deleteSelected);
    connect(_export, &QPushButton::clicked, this, &MuteSettingsPage::exportRules);
    connect(_import, &QPushButton::clicked, this, &MuteSettingsPage::importRules);
    connect(_list, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(); });
    // Edit and delete are enabled only while a row is both current and selected, as selectedRule
    // requires.
    connect(_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        _edit->setEnabled(selectedRule().has_value());
        _delete->setEnabled(selectedRule().has_value());
    });
    connect(_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *item = _list->itemAt(at);
        if (!item)
            return;
        // The row under the cursor is made current first, so the sheet's edit and delete act on
        // the clicked row. The actions hold a QPointer because the sheet can outlive the page.
        _list->setCurrentItem(item);
        auto *sheet = new ActionSheet();
        QPointer<MuteSettingsPage> page(this);
        sheet->addAction(QStringLiteral("編集…"), [page] {
            if (page)
                page->editSelected();
        });
        sheet->addAction(QStringLiteral("削除"), [page] {
            if (page)
                page->deleteSelected();
        }, ActionStyle::Destructive);
        sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
        sheet->present(this);
    });
    connect(_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // _syncing skips the setCheckState calls that _sync makes; only the enabled column stands
        // for a user toggle.
        if (_syncing || column != enabledColumn)
            return;
        // After the item's own change has returned: the list is rebuilt by it.
        const qint64 id = item->data(0, Qt::UserRole).toLongLong();
        const bool on = item->checkState(0) == Qt::Checked;
        // The id and state are copied now, because the item may already be deleted when the
        // deferred call runs. On failure, _sync puts the checkbox back to the stored state.
        QTimer::singleShot(0, this, [this, id, on] {
            try {
                MuteRules::shared().setEnabled(id, on);
            } catch (const LumieError &e) {
                _toast(e.message());
                _sync();
            }
        });
    });
    // A failed write toasts and resyncs, which resets the switch to the stored value.
    connect(_replies, &QCheckBox::toggled, this, [this](bool on) {
        if (_syncing)
            return;
        try {
            MuteRules::shared().setMuteReplies(on);
        } catch (const LumieError &e) {
            _toast(e.message());
            _sync();
        }
    });
    connect(_test, &QPlainTextEdit::textChanged, this, &MuteSettingsPage::_runTest);
    // The subscription is kept in _rulesSub, and the destructor resets it explicitly before the
    // widgets are torn down.
    _rulesSub = MuteRules::shared().listen([this] { _sync(); });
    _sync();
}

MuteSettingsPage::~MuteSettingsPage() { _rulesSub.reset(); }

void MuteSettingsPage::_toast(const QString &message) { AppToast::instance().show(this, message); }

void MuteSettingsPage::_sync()
{
    _syncing = true;
    MuteRules &rules = MuteRules::shared();
    _loadError->setText(rules.loadError());
    _loadError->setVisible(!rules.loadError().isEmpty());
    // The selection is read before clear and matched again by id: if rule 5 was selected, the
    // rebuilt row with id 5 becomes current; if it was removed, nothing is selected and edit and
    // delete turn off.
    const auto selected = selectedRule();
    const QDateTime now = rules.now();
    _list->clear();
    const QColor grey = Colors::secondaryLabel();
    for (const MuteRule &rule : rules.rules()) {
        auto *item = new QTreeWidgetItem(_list);
        // The rule id sits in column 0 under UserRole; selectedRule and the itemChanged handler
        // both read it from there.
        item->setData(0, Qt::UserRole, rule.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(enabledColumn, rule.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(kindColumn, muterule::kindName(rule.kind));
        item->setText(textColumn, rule.text);
        item->setToolTip(textColumn, plainToolTip(rule.text));
        // A name rule always shows comments, whatever target it stores, matching what the dialog
        // saves.
        item->setText(targetColumn, muterule::targetName(rule.kind == MuteKind::name ? MuteTarget::comments : rule.target));
        item->setText(hitsColumn, QString::number(rule.hits));
        item->setTextAlignment(hitsColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(endColumn, endText(rule, now));
        if (rule.endsAt)
            item->setToolTip(endColumn, rule.endsAt->toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        // An ended or switched-off rule stays listed, greyed.
        if (!rule.isActive(now))
            for (int c = kindColumn; c <= endColumn; ++c)
                item->setForeground(c, grey);
        if (selected && *selected == rule.id)
            _list->setCurrentItem(item);
    }
    _edit->setEnabled(selectedRule().has_value());
    _delete->setEnabled(selectedRule().has_value());
    // Export is offered only when there is at least one rule.
    _export->setEnabled(!rules.rules().isEmpty());
    _replies->setChecked(rules.muteReplies());
    _syncing = false;
    // Run after _syncing is cleared, so the results use the rules just loaded.
    _runTest();
}

void MuteSettingsPage::_runTest()
{
    // Each non-blank line is tried first as a comment body, then as a title. Lines over 40
    // characters are cut: a 50-character line shows its first 40 plus "…".
    const QStringList lines = _test->toPlainText().split(QLatin1Char('\n'));
    const MuteMatcher &matcher = MuteRules::shared().matcher();
    QStringList out;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        Comment probe;
        probe.body = line;
        probe.name = QString(); // a name rule is never met by a pasted line
        auto rule = matcher.matchComment(probe);
        const bool asComment = rule.has_value();
        if (!rule)
            rule = matcher.matchTitle(line);
        const QString shown = line.size() > 40 ? line.left(40) + QStringLiteral("…") : line;
        if (rule) {
            // The matched id is looked up again; if no rule is found, the rule label is left
            // empty.
            const auto kept = MuteRules::shared().rule(*rule);
            out << QStringLiteral("✕ %1 — %2でミュート（ルール: %3）")
                       .arg(shown, asComment ? QStringLiteral("コメント") : QStringLiteral("タイトル"),
                            kept ? muterule::label(*kept) : QString());
        } else {
            out << QStringLiteral("○ %1 — 表示").arg(shown);
        }
    }
    _testResult->setText(out.join(QLatin1Char('\n')));
}

std::optional<qint64> MuteSettingsPage::selectedRule() const
{
    const QTreeWidgetItem *item = _list->currentItem();
    // A current item can exist without being selected, so both are needed before an id is
    // returned.
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->data(0, Qt::UserRole).toLongLong();
}

void MuteSettingsPage::editSelected()
{
    const auto id = selectedRule();
    if (!id)
        return;
    // The rule is read from the store, not the row; if it no longer exists, nothing opens.
    if (const auto rule = MuteRules::shared().rule(*id))
        (new MuteRuleDialog(*rule))->present(this);
}

void MuteSettingsPage::deleteSelected()
{
    const auto id = selectedRule();
    if (!id)
        return;
    try {
        // No table change here: the row disappears when the store notifies _sync.
        MuteRules::shared().remove(*id);
    } catch (const LumieError &e) {
        _toast(e.message());
    }
}

void MuteSettingsPage::exportRules()
{
    // The suggested file goes in Documents; the chooser may return any path.
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("lumie-mute-rules.json"));
    const auto path = saveChooser ? saveChooser(suggested) : std::nullopt;
    if (!path)
        return;
    QSaveFile file(*path);
    const QByteArray bytes = MuteRules::shared().exportFile();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, short write or commit leaves any existing file unchanged and shows one toast.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        _toast(QStringLiteral("保存に失敗しました"));
        return;
    }
    _toast(QStringLiteral("%1件のルールを書き出しました").arg(MuteRules::shared().rules().size()));
}

void MuteSettingsPage::importRules()
{
    const auto path = openChooser ? openChooser() : std::nullopt;
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        _toast(QStringLiteral("ファイルを開けません: %1").arg(file.errorString()));
        return;
    }
    // One byte over the cap is enough to refuse a larger file unread.
    const QByteArray bytes = file.read(muterule::maxFileBytes + 1);
    try {
        // importFile returns how many rules were added; 0 (for example, all duplicates) gets its
        // own message.
        const int added = MuteRules::shared().importFile(bytes);
        _toast(added > 0 ? QStringLiteral("%1件のルールを読み込みました").arg(added)
                         : QStringLiteral("新しいルールはありませんでした"));
    } catch (const LumieError &e) {
        _toast(e.message());
    }
}
