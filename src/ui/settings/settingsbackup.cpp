// The settings screen's clip backup: the export and import menus, the paste
// dialog, the file dialogs and the toasts that report the outcome.
#include "ui/settings/settingsscreen.h"

#include "core/errors.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/fonts.h"

#include <QFileDialog>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettingsUi, "lumie.ui.settings")

namespace {

const QString kRestored = QStringLiteral("件のクリップを復元しました");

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

DataBackupService::OpenChooser openDialog(QWidget *owner)
{
    QPointer<QWidget> parent(owner);
    return [parent]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            parent ? parent->window() : nullptr, QStringLiteral("クリップの復元"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStringLiteral("JSON / テキスト (*.json *.txt)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

} // namespace

void SettingsScreen::setFileChoosers(DataBackupService::SaveChooser save, DataBackupService::OpenChooser open)
{
    _saveChooser = save ? std::move(save) : saveDialog(this);
    _openChooser = open ? std::move(open) : openDialog(this);
}

void SettingsScreen::_toast(const QString &message)
{
    AppToast::instance().show(this, message);
}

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
        backup.shareExportFile(choose);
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
    const DataBackupService backup = _backup;
    const auto choose = _openChooser;
    QString message;
    try {
        message = QString::number(backup.pickAndImportFile(choose)) + kRestored;
    } catch (const std::exception &e) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen] file import failed:" << e.what();
        message = QStringLiteral("エラー: ファイルを読み込めませんでした");
    }
    if (self)
        _toast(message);
}

void SettingsScreen::_importText(const QString &text)
{
    QString message;
    try {
        message = QString::number(_backup.importFromJson(text)) + kRestored;
    } catch (const std::exception &e) {
        qCDebug(lcSettingsUi) << "❌ [SettingsScreen] pasted import failed:" << e.what();
        message = QStringLiteral("形式が正しくありません");
    }
    _toast(message);
}
