#pragma once
// 設定 → ミュート: the reader's rules as a list (on/off, kind, text, target,
// hits so far, end; an ended rule greyed), add / edit / delete, the switch for
// comments that anchor a muted comment, a test field that shows live which of
// a few pasted lines the rules hide, and the rules file's export and import.
// Follows every change of the rules, wherever it was made.
#include "core/muterule.h"
#include "storage/notifiers.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class MuteSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MuteSettingsPage(QWidget *parent = nullptr);
    ~MuteSettingsPage() override;

    // Replace the file dialogs (tests): a path, or none when cancelled.
    std::function<std::optional<QString>(const QString &suggested)> saveChooser;
    std::function<std::optional<QString>()> openChooser;

    QTreeWidget *ruleList() const { return _list; }
    QCheckBox *repliesSwitch() const { return _replies; }
    QPlainTextEdit *testField() const { return _test; }
    QLabel *testResult() const { return _testResult; }
    QPushButton *addButton() const { return _add; }
    QPushButton *editButton() const { return _edit; }
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *exportButton() const { return _export; }
    QPushButton *importButton() const { return _import; }

    // The rule of the selected row, if any.
    std::optional<qint64> selectedRule() const;
    void editSelected();
    void deleteSelected();
    void exportRules();
    void importRules();

    enum Column { enabledColumn, kindColumn, textColumn, targetColumn, hitsColumn, endColumn };

private:
    void _sync();
    void _runTest();
    void _toast(const QString &message);

    QLabel *_loadError = nullptr;
    QTreeWidget *_list = nullptr;
    QCheckBox *_replies = nullptr;
    QPlainTextEdit *_test = nullptr;
    QLabel *_testResult = nullptr;
    QPushButton *_add = nullptr;
    QPushButton *_edit = nullptr;
    QPushButton *_delete = nullptr;
    QPushButton *_export = nullptr;
    QPushButton *_import = nullptr;
    bool _syncing = false;
    Observable::Subscription _rulesSub;
};
