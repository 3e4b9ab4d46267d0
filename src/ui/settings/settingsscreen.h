#pragma once
// 設定: clip export and import, the comment font size (the whole application
// follows the slider while it is dragged), the background colour, a preview
// of both, the desktop (notifications, the background watch, the tray), and
// quitting. The screen only reads and sets the display
// settings; it follows every change of them, wherever it was made.
#include "storage/databackupservice.h"
#include "storage/notifiers.h"

#include <QWidget>

class ClipImportJob;
class ColorSwatches;
class DesktopSettingsGroup;
class QAbstractButton;
class QFrame;
class QLabel;
class QSlider;
class SettingsService;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(SettingsService &settings, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // Replaces the file dialogs (the save dialog offered for an export, the
    // file picker of an import).
    void setFileChoosers(DataBackupService::SaveChooser save, DataBackupService::OpenChooser open);
    // Where the import's file picker starts: the documents folder when it
    // exists, else the home folder (a missing one would fill the name field).
    static QString openDialogFolder();

    // The export and import menus and the paste dialog.
    void _showExportMenu();
    void _showImportMenu();
    void _showJsonInputDialog();

    QAbstractButton *exportButton() const { return _export; }
    QAbstractButton *importButton() const { return _import; }
    QAbstractButton *quitButton() const { return _quit; }
    // Opens 設定 → ミュート.
    QAbstractButton *muteButton() const { return _mute; }
    QSlider *fontSlider() const { return _slider; }
    QLabel *sizeCaption() const { return _caption; }
    ColorSwatches *swatches() const { return _swatches; }
    QFrame *preview() const { return _preview; }
    QLabel *previewHeader() const { return _previewHeader; }
    QLabel *previewText() const { return _previewText; }
    DesktopSettingsGroup *desktopGroup() const { return _desktop; }

private:
    void _build();
    // Redraws everything from the settings.
    void _sync();
    // Says 保存に失敗しました when the profile refused a setting: it holds
    // for this run only.
    void _saidIfRefused(bool kept);
    void _saveExportFile();
    void _copyExport();
    void _importFile();
    void _importText(const QString &text);
    // Runs an import off the painting thread; the import row shows its progress.
    void _runImport(bool fromFile, const QString &source);
    void _toast(const QString &message);

    SettingsService &_settings;
    DataBackupService _backup;
    DataBackupService::SaveChooser _saveChooser;
    DataBackupService::OpenChooser _openChooser;
    Observable::Subscription _settingsSub;
    ClipImportJob *_importJob = nullptr;

    QList<QLabel *> _headers;
    QList<QFrame *> _cards;
    QList<QLabel *> _plainTexts; // drawn in the text colour
    QAbstractButton *_export = nullptr;
    QAbstractButton *_import = nullptr;
    QAbstractButton *_quit = nullptr;
    QAbstractButton *_mute = nullptr;
    QSlider *_slider = nullptr;
    QLabel *_caption = nullptr;
    ColorSwatches *_swatches = nullptr;
    QFrame *_preview = nullptr;
    QLabel *_previewHeader = nullptr;
    QLabel *_previewText = nullptr;
    DesktopSettingsGroup *_desktop = nullptr;
};
