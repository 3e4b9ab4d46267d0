// The settings screen's clip backup: the export and import menus, the paste
// dialog, the file dialogs and the toasts that report the outcome.
#include "ui/settings/settingsscreen.h"

#include "core/errors.h"
#include "storage/clipimportjob.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/fonts.h"
#include "ui/settings/settingsrow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

// Category for the debug lines logged when an export, copy, file choice or import fails.
Q_LOGGING_CATEGORY(lcSettingsUi, "lumie.ui.settings")

namespace {

// A suffix added after a count, for example "3" plus this text; also used with "0" when the picker
// is cancelled.
const QString kRestored = QStringLiteral("件のクリップを復元しました");

// The default save chooser. Through QPointer, an owner destroyed before the call leaves the dialog
// without a parent; an empty path becomes nullopt.
DataBackupService::SaveChooser saveDialog(QWidget *owner)
{
    QPointer<QWidget> parent(owner);
    return [parent](const QString &suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(parent ? parent->window() : nullptr,
                                                          QStringLiteral("クリップのバックアップを保存"), suggested,
                                                          QStringLiteral("JSON (*.json)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

} // namespace

// Documents when it is reported and is an existing directory; otherwise the home directory.
QString SettingsScreen::openDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

namespace {

// The default open chooser; it starts in openDialogFolder and accepts .json and .txt files.
DataBackupService::OpenChooser openDialog(QWidget *owner)
{
    QPointer<QWidget> parent(owner);
    return [parent]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent ? parent->window() : nullptr,
                                                          QStringLiteral("クリップの復元"), SettingsScreen::openDialogFolder(),
                                                          QStringLiteral("JSON / テキスト (*.json *.txt)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

} // namespace

// An empty function falls back to the real file dialog, so passing empty choosers restores the
// defaults.
void SettingsScreen::setFileChoosers(DataBackupService::SaveChooser save, DataBackupService::OpenChooser open)
{
    _saveChooser = save ? std::move(save) : saveDialog(this);
    _openChooser = open ? std::move(open) : openDialog(this);
}

void SettingsScreen::_toast(const QString &message)
{
    AppToast::instance().show(this, message);
}

// The actions hold a QPointer because the sheet can outlive the screen.
void SettingsScreen::_showExportMenu()
{
    auto *sheet = new ActionSheet(QStringLiteral("クリップのバックアップ"), QStringLiteral("保存方法を選択してください"));
    QPointer<SettingsScreen> self(this);
    sheet->addAction(QStringLiteral("ファイルに保存 / 共有"), [self] {
        if (self)
            self->_saveExportFile();
    });
    sheet->addAction(QStringLiteral("クリップボードにコピー"), [self] {
        if (self)
            self->_copyExport();
    });
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

void SettingsScreen::_showImportMenu()
{
    auto *sheet = new ActionSheet(QStringLiteral("クリップの復元"),
                                  QStringLiteral("既存のクリップに追加されます（重複はスキップ）"));
    QPointer<SettingsScreen> self(this);
    sheet->addAction(QStringLiteral("ファイルから読み込む"), [self] {
        if (self)
            self->_importFile();
    });
    sheet->addAction(QStringLiteral("テキストを貼り付けて読み込む"), [self] {
        if (self)
            self->_showJsonInputDialog();
    });
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

void SettingsScreen::_showJsonInputDialog()
{
    auto *alert = new AlertDialog(QStringLiteral("JSONテキストを入力"));
    alert->setTextField(QString(), QStringLiteral("ここにJSONをペースト"), AlertDialog::FieldKind::MultiLine, 5);
    if (QWidget *field = alert->textField())
        field->setFont(Fonts::ui(12));
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    QPointer<SettingsScreen> self(this);
    // The pasted text is trimmed; blank input is dropped without a message.
    alert->addAction(QStringLiteral("読み込む"), ActionStyle::Default, [self](const QString &text) {
        const QString trimmed = text.trimmed();
        if (self && !trimmed.isEmpty())
            self->_importText(trimmed);
    });
    alert->present(this);
}

void SettingsScreen::_saveExportFile()
{
    QPointer<SettingsScreen> self(this);
    // The save dialog runs its own event loop: the screen may be gone after
    // it, so nothing of the screen is used until it is checked.
    const DataBackupService backup = _backup;
    const auto choose = _saveChooser;
    try {
        // Saved where the reader chose: say where, as a copy says it copied.
        if (const std::optional<QString> path = backup.shareExportFile(choose); path && self)
            _toast(QStringLiteral("保存しました: ") + QFileInfo(*path).fileName());
    } catch (const std::exception &e) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen] export failed:" << e.what();
        // Silence here would let the reader believe they have a backup.
        if (self)
            _toast(QStringLiteral("エラー: ファイルを保存できませんでした"));
    }
}

void SettingsScreen::_copyExport()
{
    try {
        // The success toast comes only after copyToClipboard returns; a thrown failure is logged
        // and ends here.
        _backup.copyToClipboard();
    } catch (const std::exception &e) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen] copy failed:" << e.what();
        return;
    }
    _toast(QStringLiteral("クリップボードにコピーしました"));
}

void SettingsScreen::_importFile()
{
    QPointer<SettingsScreen> self(this);
    // The chooser is copied before it runs for the same reason as in _saveExportFile; self is
    // checked before any member is used afterwards.
    const auto choose = _openChooser;
    // The file dialog runs its own event loop: the screen may be gone after it.
    std::optional<QString> path;
    try {
        path = choose ? choose() : std::nullopt;
    } catch (const std::exception &e) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen] file choice failed:" << e.what();
        if (self)
            _toast(QStringLiteral("エラー: ファイルを読み込めませんでした"));
        return;
    }
    if (!self)
        return;
    if (!path || path->isEmpty()) {
        _toast(QStringLiteral("0") + kRestored); // a cancelled picker reads as nothing restored
        return;
    }
    _runImport(true, *path);
}

void SettingsScreen::_importText(const QString &text) { _runImport(false, text); }

// The job is created once and keeps a single progress connection. Reading shows a running count;
// the other phase shows done over total, with Japanese locale grouping (1234 becomes "1,234").
void SettingsScreen::_runImport(bool fromFile, const QString &source)
{
    if (!_importJob) {
        _importJob = new ClipImportJob(this);
        auto *row = static_cast<SettingsRow *>(_import);
        connect(_importJob, &ClipImportJob::progress, row,
                [row](DataBackupService::ImportProgress::Phase phase, int done, int total) {
                    const QLocale locale(QLocale::Japanese);
                    row->setDetail(phase == DataBackupService::ImportProgress::Reading
                                       ? QStringLiteral("読み込み中… %1件").arg(locale.toString(done))
                                       : QStringLiteral("保存中… %1 / %2件").arg(locale.toString(done), locale.toString(total)));
                });
    }
    if (_importJob->isRunning()) // the row is disabled meanwhile; a paste can still arrive
        return;
    auto *row = static_cast<SettingsRow *>(_import);
    // The previous run's handlers are removed, so each finish or failure fires once and uses this
    // run's fromFile.
    disconnect(_importJob, &ClipImportJob::finished, this, nullptr);
    disconnect(_importJob, &ClipImportJob::failed, this, nullptr);
    auto done = [this, row] {
        row->setDetail(QString());
        row->setEnabled(true);
    };
    connect(_importJob, &ClipImportJob::finished, this, [this, done](int added) {
        done();
        _toast(QString::number(added) + kRestored);
    });
    connect(_importJob, &ClipImportJob::failed, this, [this, done, fromFile](const QString &message) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen]" << (fromFile ? "file" : "pasted") << "import failed:" << message;
        done();
        _toast(fromFile ? QStringLiteral("エラー: ファイルを読み込めませんでした") : QStringLiteral("形式が正しくありません"));
    });
    // The row stays disabled until finished or failed calls done, which re-enables it and clears
    // the detail.
    row->setEnabled(false);
    row->setDetail(QStringLiteral("読み込み中…"));
    if (fromFile)
        _importJob->startFile(source);
    else
        _importJob->startText(source);
}
