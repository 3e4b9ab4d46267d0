// ルミエ: start-up in its fixed order: the toolkit, the window, the guarded
// block of services, then the interface root.
#include "appcontext.h"
#include "firstpainthook.h"
#include "board/startup.h"
#include "screenshothook.h"
#include "ui/kit/fonts.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/reading/topicdetailscreen.h"

#include <QApplication>
#include <QCoroTask>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // 1. The toolkit, so preferences, screens and paths can be used.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    QGuiApplication::setApplicationDisplayName(DesktopWindow::title());
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    Fonts::applyToApplication();
    AppContext context;

    // 2. The window: saved size and place, shown before the services start.
    DesktopWindow window;
    window.init();

    // 3. The guarded block: API base, file cache, database, display settings.
    QCoro::waitFor(startup::initializeServices());

    // 4. The interface root.
    auto *shell = new MacShell(buildAppTabs());
    reading::installOpeners(shell);
    window.installRoot(shell);

    if (firstpainthook::requested())
        firstpainthook::arm(shell->sectionScreen(QStringLiteral("tab_new")));
    const QString screenshot = screenshothook::requestedPath();
    if (!screenshot.isEmpty())
        screenshothook::arm(&window, shell->sectionScreen(QStringLiteral("tab_new")), screenshot);

    return app.exec();
}
