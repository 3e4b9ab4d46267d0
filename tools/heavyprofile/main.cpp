// lumie-heavy-profile: writes a long-time reader's profile for trying lumie
// and for the benchmarks.
#include "heavyprofile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie-heavy-profile"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a heavy lumie profile under DIR: DIR/config/lumie (lumie.ini) and DIR/data/lumie "
        "(app_db.sqlite, topic_state.sqlite, the list caches). Point XDG_CONFIG_HOME and XDG_DATA_HOME "
        "at DIR/config and DIR/data to open it."));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Where to write the profile."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption legacyOption(QStringLiteral("legacy-ini"),
                                          QStringLiteral("Keep reading positions and block lists in lumie.ini, "
                                                         "as an older profile did (lumie moves them at its next start)."));
    const QCommandLineOption imagesOption(QStringLiteral("image-origin"),
                                          QStringLiteral("Origin the comment images point at (e.g. a lumie-board)."),
                                          QStringLiteral("URL"));
    parser.addOptions({homeOption, legacyOption, imagesOption});
    // Ends the process here for --help or an option it does not know, so nothing below runs then.
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(homeOption)) {
        err << "lumie-heavy-profile: --home DIR is required\n";
        // Exit code 2 marks a usage error, apart from 1 for a profile that could not be written.
        return 2;
    }
    heavyprofile::Options options;
    options.legacyIni = parser.isSet(legacyOption);
    // Without --image-origin the default from Options stays, a loopback port nothing listens on.
    if (parser.isSet(imagesOption))
        options.imageOrigin = parser.value(imagesOption);
    // Made absolute so the XDG paths printed at the end work from any working directory.
    const QString home = QDir(parser.value(homeOption)).absolutePath();

    // Times only the writing, not the parsing of arguments.
    QElapsedTimer clock;
    clock.start();
    const heavyprofile::Result r = heavyprofile::write(home, options);
    if (!r.ok) {
        err << "lumie-heavy-profile: " << r.error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    // Topics, stored topics and history rows are the Options defaults, since no option here
    // changes them; comments and clips are the counts write() reports. XDG_CACHE_HOME is printed
    // too, pointing at DIR/cache, though write() puts nothing there.
    out << "heavy profile: " << home << " (" << options.topics << " topics read, " << r.comments << " comments in "
        << options.storedTopics << " topics, " << r.clips << " clips, " << options.historyRows << " history rows) in "
        << clock.elapsed() << " ms\n"
        << "open it: XDG_CONFIG_HOME=" << home << "/config XDG_DATA_HOME=" << home << "/data XDG_CACHE_HOME=" << home
        << "/cache lumie\n";
    return 0;
}
