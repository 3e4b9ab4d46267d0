// 設定 offscreen: the slider and the colours change the settings and the
// preview at once, and the backup menus report what happened in toasts.
// File dialogs are replaced by choosers the test answers.
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/desktopsettings.h"
#include "storage/notifiers.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "test_kit_helpers.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/segmentedcontrol.h"
#include "ui/kit/toggleswitch.h"
#include "ui/settings/colorswatches.h"
#include "ui/settings/desktopsettingsgroup.h"
#include "ui/settings/settingsrow.h"
#include "ui/settings/settingsscreen.h"

#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

namespace {

// Scans every widget in the application for a visible QPushButton whose text matches exactly. It
// returns the first one in allWidgets order, or nullptr while none is shown. Sheets and alerts are
// reached by their captions because the test holds no pointer to them.
QPushButton *visibleButton(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *b = qobject_cast<QPushButton *>(w);
        if (b && b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// Reads the WindowText role of the label's palette, the role every colour check in this file
// compares against.
QColor textColorOf(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

// Backup document used by both import paths: two clips of topic 10 (numbers 3 and 4), the first
// tied to label 7 and carrying a memo, plus that one label, so a successful import reports two
// restored clips.
const QByteArray kDocument = R"({"clips": [{"topicId": 10, "no": 3, "body": "にゃー", "labelId": 7, "memo": "メモ"},
                                          {"topicId": 10, "no": 4, "body": "わん"}],
                                 "labels": [{"id": 7, "name": "動物"}]})";

} // namespace

// Fixture: each test function gets a fresh database, preferences file and services, and a
// KitWindow whose root page is a SettingsScreen with its file choosers answered from fields
// instead of dialogs.
class TestSettingsScreen : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Counts init() calls; each round names its own files in _dir, so the second test runs on
    // db2.sqlite and prefs2.ini and never sees the first test's writes.
    int _round = 0;
    // Every toast text in the order shown, fed by the connection made once in initTestCase and
    // emptied by init() before each test.
    QStringList _toasts;
    std::unique_ptr<KitWindow> _w;
    // Points at the page handed to _w's stack; this class never deletes it.
    SettingsScreen *_screen = nullptr;
    // Answer of the save chooser; nullopt acts as a dialog the user cancelled, and init() restores
    // nullopt before each test.
    std::optional<QString> _savePath;
    // Answer of the open chooser, with the same meaning of nullopt as _savePath.
    std::optional<QString> _openPath;
    // Last file name the screen suggested to the save chooser, checked against the naming pattern
    // in the export test.
    QString _offered;

    // Presses a button of the sheet or alert on screen.
    bool press(const QString &text)
    {
        QPushButton *b = nullptr;
        // The sheet or alert may appear only after the event loop runs, so this polls for up to
        // three seconds. The lambda stores the match in b as a side effect, which is why b is set
        // when qWaitFor returns true. A timeout returns false, so the caller's QVERIFY fails at
        // the step that went wrong.
        if (!QTest::qWaitFor([&] { return (b = visibleButton(text)) != nullptr; }, 3000))
            return false;
        b->click();
        return true;
    }
    // Writes bytes into the temporary directory and returns the full path; QFile's destructor
    // closes the file on return, so the content is on disk before the chooser hands the path to
    // the screen.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private slots:
    // Runs once for the whole test object, so the sleeper and the toast connection stay in place
    // across every test function.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // Toasts come and go at once; the test reads what they said.
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        // Collects every toast's message; the tests compare these texts instead of looking for
        // toast widgets.
        connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
    }
    // Runs before each test function and before each data row, giving every test its own storage
    // and a new screen.
    void init()
    {
        ++_round;
        AppDatabase::setShared(std::make_shared<AppDatabase>(_dir.filePath(QStringLiteral("db%1.sqlite").arg(_round))));
        Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("prefs%1.ini").arg(_round))));
        // Fresh services for each test, so each starts from the defaults the tests check: size 14,
        // swatch 0, watch off.
        SettingsService::setInstance(std::make_unique<SettingsService>());
        DesktopSettings::setInstance(std::make_unique<DesktopSettings>());
        _toasts.clear();
        _savePath.reset();
        _openPath.reset();
        _w = std::make_unique<KitWindow>(QSize(420, 900));
        _screen = new SettingsScreen(SettingsService::instance());
        // The save chooser records the suggested name and answers _savePath; the open chooser
        // answers _openPath; nullopt from either acts as a cancelled dialog.
        _screen->setFileChoosers(
            [this](const QString &suggested) {
                _offered = suggested;
                return _savePath;
            },
            [this] { return _openPath; });
        _w->stack->setRootPage(_screen);
        QVERIFY(_w->ready());
    }
    // Tears the window down first, then clears the shared database set in init().
    void cleanup()
    {
        _w.reset();
        AppDatabase::setShared(nullptr);
    }

    // In the narrowest section pane the rows wrap their texts: Tab walks down
    // them without the page sliding sideways, and a focused row wears the
    // ring of the lists.
    void aNarrowPaneWrapsAndTabNeverScrollsSideways()
    {
        // 200 pixels is the narrow width at which wrapping and the absence of sideways scrolling
        // are checked.
        _w->window.resize(200, 700);
        auto *scroll = _screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Equal widths mean the content never overflows the viewport sideways; QTRY lets the
        // layout settle after the resize.
        QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());
        // Each text has the lines its width needs, and the interval's choices
        // fit their row.
        auto *desktop = _screen->findChild<DesktopSettingsGroup *>();
        QVERIFY(desktop);
        // The interval control must get at least its minimum size hint, and the next check
        // requires its right edge to lie inside its parent row.
        QTRY_VERIFY(desktop->intervalControl()->width() >= desktop->intervalControl()->minimumSizeHint().width());
        const QWidget *intervalRow = desktop->intervalControl()->parentWidget();
        QVERIFY(desktop->intervalControl()->geometry().right() < intervalRow->width());
        // Every visible word-wrapping label must be at least as tall as heightForWidth demands at
        // its current width; the failure message names the label by its text.
        for (QLabel *label : _screen->findChildren<QLabel *>()) {
            if (label->isVisible() && label->wordWrap())
                QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
        // Key clicks only move focus in an active window, so the window is activated before the
        // Tab walk.
        QApplication::setActiveWindow(&_w->window);
        QVERIFY(QTest::qWaitForWindowActive(&_w->window));
        _screen->setFocus();
        bool sawRow = false;
        // Thirty Tab presses pass through the rows; after each one, the horizontal scroll bar must
        // still stand at 0.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
            // Only the first focused SettingsRow is grabbed; later rows take part only in the
            // scroll check.
            if (auto *row = qobject_cast<SettingsRow *>(focus); row && !sawRow) {
                sawRow = true;
                const QImage shot = row->grab().toImage();
                // The pixel sits mid-width, two pixels below the row's top edge, where the ring
                // must show; its blue must exceed its red by more than 60.
                const QColor edge = shot.pixelColor(row->width() / 2, 2);
                QVERIFY2(edge.blue() > edge.red() + 60, "a focused row wears the blue ring");
            }
        }
        // Fails if thirty presses never put focus on a settings row.
        QVERIFY(sawRow);
        QCOMPARE(scroll->widget()->width(), scroll->viewport()->width());
    }

    void sliderSetsWholeSizesWhileDragged()
    {
        SettingsService &settings = SettingsService::instance();
        QSlider *slider = _screen->fontSlider();
        // The default size 14 shows with one decimal in the caption.
        QCOMPARE(slider->value(), 14);
        QCOMPARE(_screen->sizeCaption()->text(), QStringLiteral("現在のサイズ: 14.0"));

        slider->setFocus();
        // Home and End take the slider to its ends, 10 and 24, and each key step is applied to
        // SettingsService at once.
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(settings.fontSize(), 10.0);
        QCOMPARE(_screen->sizeCaption()->text(), QStringLiteral("現在のサイズ: 10.0"));
        QCOMPARE(_screen->sizeCaption()->font().pixelSize(), 10); // drawn at that size
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(settings.fontSize(), 11.0); // whole points
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(settings.fontSize(), 24.0);
        QCOMPARE(_screen->sizeCaption()->text(), QStringLiteral("現在のサイズ: 24.0"));
        // The preview text follows the size in pixels, 24 at the top end.
        QCOMPARE(_screen->previewText()->font().pixelSize(), 24);

        // While the handle is held, every position is applied, not only the release.
        int changes = 0;
        // Counts change notifications; the subscription is held in sub until the test returns.
        const auto sub = settings.listen([&] { ++changes; });
        // setSliderDown simulates holding the handle without mouse events, so the two positions
        // below are moves within a drag, not releases.
        slider->setSliderDown(true);
        slider->setSliderPosition(19);
        slider->setSliderPosition(17);
        QCOMPARE(settings.fontSize(), 17.0);
        QCOMPARE(changes, 2); // showing the new value does not store it again
        slider->setSliderDown(false);
        // After release, the stored preference holds the last dragged value, 17.
        QCOMPARE(Preferences::shared().getReal(PrefKeys::settingsFontSize), 17.0);
    }

    void coloursRecolourThePreviewAndTheCheckMark()
    {
        SettingsService &settings = SettingsService::instance();
        ColorSwatches *swatches = _screen->swatches();
        QCOMPARE(swatches->selectedIndex(), 0); // white by default
        // The export button is read as a SettingsRow so its title colour can be checked.
        auto *exportRow = static_cast<SettingsRow *>(_screen->exportButton());

        // Clicking the centre of swatch 6 stores 0xFF121212 and selects index 6.
        const QRect dark = swatches->swatchRect(6);
        QVERIFY(!dark.isEmpty());
        QTest::mouseClick(swatches, Qt::LeftButton, Qt::NoModifier, dark.center());
        QCOMPARE(settings.backgroundArgb(), 0xFF121212u);
        QCOMPARE(swatches->selectedIndex(), 6);
        QCOMPARE(swatches->checkColor(6), QColor(Qt::white));
        QCOMPARE(textColorOf(_screen->previewText()), QColor(Qt::white));
        // The preview header uses white at alpha 179, about 70% of 255.
        QCOMPARE(textColorOf(_screen->previewHeader()), QColor(255, 255, 255, 179));
        QCOMPARE(exportRow->titleColor(), QColor(Qt::white)); // the titles read on the dark background
        // The whole screen's Window role takes the chosen background.
        QCOMPARE(_screen->palette().color(QPalette::Window), QColor(0xFF121212u));

        // Swatch 2 is light: the check mark, preview and titles turn black, and the header becomes
        // black at alpha 138, about 54%.
        QTest::mouseClick(swatches, Qt::LeftButton, Qt::NoModifier, swatches->swatchRect(2).center());
        QCOMPARE(settings.backgroundArgb(), 0xFFE0F7FAu);
        QCOMPARE(swatches->checkColor(2), QColor(Qt::black));
        QCOMPARE(textColorOf(_screen->previewText()), QColor(Qt::black));
        QCOMPARE(textColorOf(_screen->previewHeader()), QColor(0, 0, 0, 138));
        QCOMPARE(exportRow->titleColor(), QColor(Qt::black));
        // The stored value is compared as qint64 because 0xFFE0F7FA is 4292933626, beyond the
        // range of a signed 32-bit int.
        QCOMPARE(Preferences::shared().getInt(PrefKeys::settingsBgColor), qint64(0xFFE0F7FA));

        // A click between circles chooses nothing.
        const QRect a = swatches->swatchRect(0), b = swatches->swatchRect(1);
        // The point lies halfway between the right edge of swatch 0 and the left edge of swatch 1,
        // two pixels below their top. It falls inside the widget but on no circle, so the stored
        // colour stays 0xFFE0F7FA.
        QTest::mouseClick(swatches, Qt::LeftButton, Qt::NoModifier, QPoint((a.right() + b.left()) / 2, a.top() + 2));
        QCOMPARE(settings.backgroundArgb(), 0xFFE0F7FAu);
    }

    void desktopSwitchesStoreTheirSettingsAndFollowThem()
    {
        DesktopSettings &settings = DesktopSettings::instance();
        DesktopSettingsGroup *group = _screen->desktopGroup();
        QVERIFY(group);
        // Notifications on, the watch off at 30 minutes, by default.
        QVERIFY(group->notificationsSwitch()->isChecked());
        QVERIFY(!group->watchSwitch()->isChecked());
        // The interval offers exactly 15, 30 and 60 minutes; index 1 is the 30-minute default.
        QCOMPARE(group->intervalControl()->items(), (QStringList{QStringLiteral("15分"), QStringLiteral("30分"), QStringLiteral("60分")}));
        QCOMPARE(group->intervalControl()->selectedIndex(), 1);
        QVERIFY(!group->intervalControl()->isEnabled()); // no interval without the watch

        // Turning the watch on enables the interval choice; clicking segment 0 then stores 15.
        QTest::mouseClick(group->watchSwitch(), Qt::LeftButton);
        QVERIFY(settings.watchEnabled());
        QVERIFY(group->intervalControl()->isEnabled());
        SegmentedControl *interval = group->intervalControl();
        QTest::mouseClick(interval, Qt::LeftButton, Qt::NoModifier, interval->segmentRect(0).center());
        QCOMPARE(settings.watchIntervalMinutes(), 15);
        QTest::mouseClick(group->notificationsSwitch(), Qt::LeftButton);
        QVERIFY(!settings.notificationsEnabled());
        // Each switch writes its preference at once, with no separate save step.
        QCOMPARE(Preferences::shared().getBool(PrefKeys::watchEnabled), true);
        QCOMPARE(Preferences::shared().getInt(PrefKeys::watchIntervalMinutes), 15);
        QCOMPARE(Preferences::shared().getBool(PrefKeys::desktopNotifications), false);

        // Read back by a new start; a value that is not offered falls back to 30.
        DesktopSettings reread;
        // A second DesktopSettings reads the same shared preferences, standing in for the next
        // start.
        reread.load();
        QVERIFY(reread.watchEnabled() && !reread.notificationsEnabled());
        QCOMPARE(reread.watchIntervalMinutes(), 15);
        // Writing 7 straight into the preferences bypasses the setter, so only load() meets the
        // value that is not offered.
        Preferences::shared().setInt(PrefKeys::watchIntervalMinutes, 7);
        reread.load();
        QCOMPARE(reread.watchIntervalMinutes(), 30);

        // Changes made elsewhere (the tray, another screen) show at once.
        settings.setWatchEnabled(false);
        QVERIFY(!group->watchSwitch()->isChecked());
        // 60 is the third choice, so the control shows index 2.
        settings.setWatchIntervalMinutes(60);
        QCOMPARE(interval->selectedIndex(), 2);
    }

    // A profile that refuses every write (a full disk, a read-only profile;
    // here a directory where the preferences file goes): each setting holds
    // for this run, and 保存に失敗しました says the next start will not have it.
    void settingsTheProfileRefusesAreSaid()
    {
        // Named per round so every run gets its own blocking directory; mkpath must succeed, or no
        // write would be refused.
        const QString blocked = _dir.filePath(QStringLiteral("refusing%1.ini").arg(_round));
        QVERIFY(QDir().mkpath(blocked));
        Preferences::setShared(std::make_unique<Preferences>(blocked));
        SettingsService &settings = SettingsService::instance();
        DesktopSettings &desktop = DesktopSettings::instance();
        const QString refused = QStringLiteral("保存に失敗しました");

        QSlider *slider = _screen->fontSlider();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_End);
        // One End press produces exactly one failure toast, while the size still changes to 24 in
        // memory and on the slider.
        QTRY_COMPARE(_toasts, QStringList{refused});
        QCOMPARE(settings.fontSize(), 24.0);
        QCOMPARE(slider->value(), 24);

        ColorSwatches *swatches = _screen->swatches();
        QTest::mouseClick(swatches, Qt::LeftButton, Qt::NoModifier, swatches->swatchRect(6).center());
        // Each refused setting adds one toast: the colour makes two, the watch switch three.
        QTRY_COMPARE(_toasts.size(), 2);
        QCOMPARE(swatches->selectedIndex(), 6);

        DesktopSettingsGroup *group = _screen->desktopGroup();
        QVERIFY(group);
        group->watchSwitch()->click();
        QTRY_COMPARE(_toasts.size(), 3);
        QVERIFY(desktop.watchEnabled());
        // All three toasts carry the same failure text.
        for (const QString &t : std::as_const(_toasts))
            QCOMPARE(t, refused);
    }

    void theTrayRowIsOfferedOnlyWhereThereIsATray_data()
    {
        // Two rows: a platform without a system tray and one with a tray.
        QTest::addColumn<bool>("tray");
        QTest::newRow("no tray") << false;
        QTest::newRow("tray") << true;
    }
    void theTrayRowIsOfferedOnlyWhereThereIsATray()
    {
        QFETCH(bool, tray);
        DesktopSettings settings;
        // The group is built on its own DesktopSettings, apart from the screen, and is given the
        // tray flag directly.
        DesktopSettingsGroup group(settings, tray);
        QCOMPARE(group.traySwitch() != nullptr, tray);
        int trayTitles = 0;
        // Counts labels that carry the tray title; each bool adds 0 or 1, so there must be none
        // without a tray and exactly one with it.
        for (const QLabel *label : group.findChildren<QLabel *>())
            trayTitles += label->text() == QStringLiteral("閉じるとトレイに常駐");
        QCOMPARE(trayTitles, tray ? 1 : 0);
        if (!tray)
            return;
        QVERIFY(!group.traySwitch()->isChecked()); // off by default
        group.traySwitch()->click();
        // Clicking the tray switch stores closeToTray in this local settings object.
        QVERIFY(settings.closeToTray());
    }

    void followsChangesMadeElsewhere()
    {
        SettingsService &settings = SettingsService::instance();
        settings.setBackgroundColor(QColor(0xFF777777u)); // not one of the seven
        QCOMPARE(_screen->swatches()->selectedIndex(), -1);
        QCOMPARE(textColorOf(_screen->previewText()), QColor(Qt::white)); // grey reads as dark
        settings.setFontSize(18.5);
        // 18.5 shows on the slider as 19, while the caption keeps 18.5.
        QCOMPARE(_screen->fontSlider()->value(), 19);
        QCOMPARE(_screen->sizeCaption()->text(), QStringLiteral("現在のサイズ: 18.5"));
        QCOMPARE(settings.fontSize(), 18.5); // showing it did not round the stored value
    }

    void exportCopiesOrSavesAndSaysWhenSavingFailed()
    {
        // A new clip label gives the exported JSON something to check; it is read back from the
        // second entry of labels.
        api_service::addClipLabel(QStringLiteral("猫"));
        // Clearing first means the clipboard check can only pass on text that the export put
        // there.
        QApplication::clipboard()->clear();
        clickOn(_screen->exportButton());
        QVERIFY(press(QStringLiteral("クリップボードにコピー")));
        QTRY_COMPARE(_toasts, QStringList{QStringLiteral("クリップボードにコピーしました")});
        QCOMPARE(json::parse(QApplication::clipboard()->text())["labels"][1]["name"].get<std::string>(), "猫");

        // A writable path per round, returned by the chooser when the save item is pressed.
        _savePath = _dir.filePath(QStringLiteral("backup%1.json").arg(_round));
        // Later passes open the menu directly instead of clicking the export row again.
        _screen->_showExportMenu();
        QVERIFY(press(QStringLiteral("ファイルに保存 / 共有")));
        QTRY_VERIFY(QFile::exists(*_savePath));
        // The suggested name must end, after a path separator, in pomelo_clips_ followed by eight
        // digits, an underscore, four digits and .json.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(/pomelo_clips_\d{8}_\d{4}\.json$)")).match(_offered).hasMatch(),
                 qPrintable(_offered));
        // Saved: said, with the file's name, as a copy says it copied.
        QTRY_COMPARE(_toasts.size(), 2);
        QCOMPARE(_toasts.last(), QStringLiteral("保存しました: backup%1.json").arg(_round));

        _toasts.clear();
        // A path inside a folder that does not exist makes the write fail, which must end in the
        // save error toast.
        _savePath = _dir.filePath(QStringLiteral("missing-folder/backup.json"));
        _screen->_showExportMenu();
        QVERIFY(press(QStringLiteral("ファイルに保存 / 共有")));
        QTRY_COMPARE(_toasts, QStringList{QStringLiteral("エラー: ファイルを保存できませんでした")});

        // Cancelling the dialog, or the sheet, says nothing.
        _toasts.clear();
        // nullopt makes the save chooser act as cancelled; the sheet is then opened again and
        // dismissed with its cancel button.
        _savePath.reset();
        _screen->_showExportMenu();
        QVERIFY(press(QStringLiteral("ファイルに保存 / 共有")));
        _screen->_showExportMenu();
        QVERIFY(press(QStringLiteral("キャンセル")));
        // Waits briefly so that a late toast would have arrived before the check that none was
        // shown.
        QTest::qWait(50);
        QVERIFY(_toasts.isEmpty());
    }

    // A documents folder that does not exist would be typed into the name field.
    void importStartsInAFolderThatExists()
    {
        // HOME and XDG_CONFIG_HOME are kept so they can be put back before any comparison runs.
        const QByteArray home = qgetenv("HOME");
        QTemporaryDir fakeHome;
        qputenv("HOME", fakeHome.path().toUtf8());
        const QByteArray xdgConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", fakeHome.filePath(QStringLiteral("config")).toUtf8()); // no user-dirs.dirs there
        // With no Documents folder, the dialog must start in the home directory itself.
        const QString withoutDocuments = SettingsScreen::openDialogFolder();
        QVERIFY(QDir().mkpath(fakeHome.filePath(QStringLiteral("Documents"))));
        const QString withDocuments = SettingsScreen::openDialogFolder();
        // The environment is restored before the QCOMPAREs because a failing comparison returns
        // from the function and would leave the fake HOME in place for later tests.
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", xdgConfig);
        QCOMPARE(withoutDocuments, fakeHome.path());
        QCOMPARE(withDocuments, fakeHome.filePath(QStringLiteral("Documents")));
    }

    void fileImportReportsTheCountOrTheFileError()
    {
        // Value of the clips notifier before the import; it must rise once clips are restored.
        const int raised = clipsUpdateNotifier().value();
        _openPath = writeFile(QStringLiteral("in%1.json").arg(_round), kDocument);
        clickOn(_screen->importButton());
        QVERIFY(press(QStringLiteral("ファイルから読み込む")));
        // value(0) gives an empty string until a toast arrives, so QTRY keeps polling instead of
        // failing on an empty list.
        QTRY_COMPARE(_toasts.value(0), QStringLiteral("2件のクリップを復元しました"));
        QVERIFY(clipsUpdateNotifier().value() > raised); // the clips screen shows them at once
        QCOMPARE(api_service::getClippedComments().size(), 2);

        _openPath.reset(); // the picker cancelled
        _screen->_showImportMenu();
        QVERIFY(press(QStringLiteral("ファイルから読み込む")));
        // A cancelled picker still reports, with a count of zero.
        QTRY_COMPARE(_toasts.value(1), QStringLiteral("0件のクリップを復元しました"));

        // clips is a number rather than a list, which must end in the read error toast.
        _openPath = writeFile(QStringLiteral("bad%1.json").arg(_round), "{\"clips\": 5}");
        _screen->_showImportMenu();
        QVERIFY(press(QStringLiteral("ファイルから読み込む")));
        QTRY_COMPARE(_toasts.value(2), QStringLiteral("エラー: ファイルを読み込めませんでした"));
    }

    void pastedTextImportsOrSaysTheFormatIsWrong()
    {
        // Opens the import menu, chooses paste, waits up to three seconds for a visible
        // QPlainTextEdit, fills it and confirms. It returns false at the first step that does not
        // happen, including a field with the wrong placeholder.
        auto paste = [&](const QString &text) -> bool {
            _screen->_showImportMenu();
            if (!press(QStringLiteral("テキストを貼り付けて読み込む")))
                return false;
            QPlainTextEdit *field = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        // The loop keeps the last visible QPlainTextEdit found in allWidgets
                        // order.
                        for (QWidget *w : QApplication::allWidgets())
                            if (auto *f = qobject_cast<QPlainTextEdit *>(w); f && f->isVisible())
                                field = f;
                        return field != nullptr;
                    },
                    3000))
                return false;
            if (field->placeholderText() != QStringLiteral("ここにJSONをペースト"))
                return false;
            field->setPlainText(text);
            return press(QStringLiteral("読み込む"));
        };
        QVERIFY(paste(QStringLiteral("  \n")));
        QTest::qWait(50);
        QVERIFY(_toasts.isEmpty()); // blank text: nothing happens

        // Whitespace around the document is accepted, and the two clips are restored.
        QVERIFY(paste(QStringLiteral("\n  ") + QString::fromUtf8(kDocument) + QStringLiteral("\n")));
        QTRY_COMPARE(_toasts.value(0), QStringLiteral("2件のクリップを復元しました"));
        // no is a string here instead of a number, so the paste is rejected with the format
        // message.
        QVERIFY(paste(QStringLiteral("{\"clips\": [{\"topicId\": 1, \"no\": \"2\"}], \"labels\": []}")));
        QTRY_COMPARE(_toasts.value(1), QStringLiteral("形式が正しくありません"));
        // The rejected paste added nothing: the count is still the two clips from the earlier
        // paste.
        QCOMPARE(api_service::getClippedComments().size(), 2);
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestSettingsScreen)
#include "test_settingsscreen.moc"
