// ルミエ: start-up in its fixed order: the toolkit, the window, the guarded
// block of services, then the interface root.
#include "appcontext.h"
#include "commandline.h"
#ifdef LUMIE_FIRST_PAINT_HOOK
#include "firstpainthook.h"
#endif
#include "board/appconfig.h"
#include "board/startup.h"
#include "desktop/appicon.h"
#include "desktop/desktopintegration.h"
#include "singleinstance.h"
#include "storage/desktopsettings.h"
#include "storage/sqldriverpreload.h"
#include "startupwait.h"
#include "ui/kit/afterpaint.h"
#include "ui/kit/fontconfigpreload.h"
#include "ui/kit/fonts.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/reading/topicdetailscreen.h"

#include <QApplication>
#include <QCoroTask>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#ifdef LUMIE_SCREENSHOT_HOOK
#include "screenshothook.h"
#endif

Q_LOGGING_CATEGORY(lumieMain, "lumie.app")

namespace {

// Later starts wait up to 3 s for an answer: answer well within that even
// when the first frame is slow to come.
constexpr int answerLatestMs = 1000;

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version: on the terminal, without a window or a display.
    if (const std::optional<int> answered = commandline::answerWithoutWindow(argc, argv))
        return *answered;
    // Beside the toolkit's start: see fontconfigpreload.h.
    std::jthread fontConfig = fontconfigpreload::start();

    // 1. The toolkit, so preferences, screens and paths can be used.
    QApplication app(argc, argv);
    commandline::setIdentity();
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMIE_APP_ID));
    const commandline::Options options = commandline::parse(QCoreApplication::arguments());
    QGuiApplication::setApplicationDisplayName(DesktopWindow::title());
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    // One process per profile: a second start brings the first to the front
    // and ends before it opens the database, the preferences or the drafts.
    // The lock is taken now; later starts are answered once the window has
    // painted (they wait for the answer meanwhile).
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const SingleInstance::Claim claim = instance.claim(SingleInstance::Listen::later);
    if (claim == SingleInstance::Claim::raised || claim == SingleInstance::Claim::busy)
        return 0;
    // A slow start (a long wait in the guarded block, a window that does not
    // paint) still answers in time.
    QTimer::singleShot(answerLatestMs, &instance, [&instance] { instance.listen(); });
    const std::jthread sqlDriverLoad = sqldriverpreload::start();

    Fonts::applyToApplication();
    AppContext context;

    // 2. The window: saved size and place, shown before the services start.
    DesktopWindow window;
    window.init();
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        qCDebug(lumieMain).noquote() << QStringLiteral("🔝 [main] 同じプロファイルで再び起動されました: ウィンドウを前面に出します");
        window.bringToFront();
    });

    // 3. The guarded block: API base, file cache, database, display settings.
    // Closing the window meanwhile ends the program instead of leaving it
    // running without one.
    // The fonts are opened while the board is asked, not after.
    const auto warmUpFonts = [&fontConfig] {
        if (fontConfig.joinable())
            fontConfig.join();
        Fonts::warmUp();
    };
    if (!startupwait::runUnlessClosed(&window, startup::initializeServices(), warmUpFonts)) {
        qCDebug(lumieMain).noquote() << QStringLiteral("🚪 [main] 起動中にウィンドウが閉じられました: 終了します");
        return 0;
    }
    if (fontConfig.joinable()) // an answer before the warm-up's turn
        fontConfig.join();

    // 4. The interface root.
    auto *shell = new MacShell(buildAppTabs());
    reading::installOpeners(shell);
    window.installRoot(shell);
    afterpaint::run(shell, &instance, [&instance] { instance.listen(); });
    // The icon, the watch, notifications and the tray: none is needed for the first frame.
    std::unique_ptr<DesktopIntegration> desktop;
    afterpaint::run(shell, &window, [&desktop, &window, shell, &options] {
        QApplication::setWindowIcon(appicon::icon());
        DesktopIntegration::Options desktopOptions;
        desktopOptions.watchInterval = options.watchInterval;
        desktop = std::make_unique<DesktopIntegration>(window, *shell, DesktopSettings::instance(), nullptr, desktopOptions);
        desktop->start(AppConfig::driveReachedAtStart());
    });

#ifdef LUMIE_FIRST_PAINT_HOOK
    if (firstpainthook::requested())
        firstpainthook::arm(shell->sectionScreen(QStringLiteral("tab_new")));
#endif
#ifdef LUMIE_SCREENSHOT_HOOK
    const QString screenshot = screenshothook::requestedPath();
    if (!screenshot.isEmpty())
        screenshothook::arm(&window, shell->sectionScreen(QStringLiteral("tab_new")), screenshot);
#endif

    return app.exec();
}
