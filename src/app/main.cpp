// ルミエ: start-up in its fixed order: the toolkit, the window, the guarded
// block of services, then the interface root.
#include "appcontext.h"
#include "heapprefault.h"
#ifdef LUMIE_FIRST_PAINT_HOOK
#include "firstpainthook.h"
#endif
#include "board/startup.h"
#include "singleinstance.h"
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

// Brings the window to the front for a later start on the same profile.
void raise(QWidget &window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything allocates: see heapprefault.h.
    const std::jthread heapWarm = heapprefault::run();
    // Beside the toolkit's start: see fontconfigpreload.h.
    std::jthread fontConfig = fontconfigpreload::start();

    // 1. The toolkit, so preferences, screens and paths can be used.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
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
        raise(window);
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
