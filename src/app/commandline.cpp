/*
 * Reads lumie's command line in two passes. answerWithoutWindow scans raw argv for help or version
 * flags and, when it finds one, lets QCommandLineParser print and exit under a bare
 * QCoreApplication. parse later reads the arguments the toolkit left and checks the one hidden
 * option. Both passes set up their parser through describe, so the help text and the accepted
 * options agree.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace commandline {

namespace {

// Built once on first use and returned by reference, so describe and parse test the same option
// object.
const QCommandLineOption &watchIntervalOption()
{
    static const QCommandLineOption option = [] {
        QCommandLineOption o(QStringLiteral("watch-interval"),
                             QStringLiteral("Check for news every <minutes> during this run."), QStringLiteral("minutes"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        return o;
    }();
    return option;
}

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("ルミエ: a reader and personal archive for the Pomelo board.\n"
                       "The board's location is read from board.ini in the configuration directory."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(watchIntervalOption());
}

// Only these end the program before the toolkit's window system is opened.
bool asksWithoutWindow(const char *arg)
{
    // Exact matches only. Any other spelling is left to parse.
    for (const char *option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
        if (std::strcmp(arg, option) == 0)
            return true;
    return false;
}

} // namespace

void setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMIE_VERSION));
}

std::optional<int> answerWithoutWindow(int argc, char *argv[])
{
    bool asks = false;
    for (int i = 1; i < argc && !asks; ++i)
        asks = asksWithoutWindow(argv[i]);
    if (!asks)
        return std::nullopt;
    // A core application only: the help must also come where there is no display.
    QCoreApplication app(argc, argv);
    setIdentity();
    QCommandLineParser parser;
    describe(parser);
    parser.process(app); // prints and ends the program
    return 0;
}

Options parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    // process ends the program on an unknown option, before Options is filled.
    parser.process(arguments);
    Options options;
    if (parser.isSet(watchIntervalOption())) {
        bool ok = false;
        const int minutes = parser.value(watchIntervalOption()).toInt(&ok);
        // Accepts whole minutes from 1 to 1440, one day. "90" gives 90 minutes, while "0", "1441"
        // or "1.5" (toInt fails) print the error and exit with status 2.
        if (!ok || minutes < 1 || minutes > 24 * 60) {
            std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("lumie: --watch-interval takes whole minutes from 1 to 1440")));
            std::exit(2);
        }
        options.watchInterval = std::chrono::minutes(minutes);
    }
    return options;
}

} // namespace commandline
