// lumie-board: the demo board as a process, for the app's demo and manual tests.
#include "demoboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // process(app) below reads the arguments through this object, and the board's server and
    // growth timer run on its event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie-board"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the board, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 = any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Content seed."), QStringLiteral("S"),
                                        QStringLiteral("1"));
    const QCommandLineOption iniOption(QStringLiteral("board-ini"),
                                       QStringLiteral("Write a board.ini pointing at this board."), QStringLiteral("PATH"));
    const QCommandLineOption growthOption(QStringLiteral("growth-ms"),
                                          QStringLiteral("Interval of topic growth in ms (0 = off)."),
                                          QStringLiteral("MS"), QStringLiteral("20000"));
    parser.addOptions({portOption, seedOption, iniOption, growthOption});
    // QCommandLineParser::process prints help and exits on --help, and on an unknown option it
    // prints an error and exits, so the checks below only handle bad values.
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    // The port is parsed as a full unsigned int and range-checked before it is narrowed to
    // quint16, so 70000 is refused instead of wrapping to 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "lumie-board: --port needs a number from 0 to 65535\n";
        // Exit status 2 means bad arguments; status 1 below means the board could not listen or
        // could not write its ini.
        return 2;
    }
    const quint64 seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok) {
        err << "lumie-board: --seed needs a non-negative number\n";
        return 2;
    }
    const int growth = parser.value(growthOption).toInt(&ok);
    if (!ok || growth < 0) {
        err << "lumie-board: --growth-ms needs a non-negative number\n";
        return 2;
    }

    DemoBoard board(seed);
    // The interval is set before listening; 0 turns growth off.
    board.setGrowthInterval(growth);
    if (board.listen(quint16(port)) == 0) {
        err << "lumie-board: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // The ini is written only after listen succeeds, so its URLs carry the port that was actually
    // bound, which matters with --port 0.
    if (parser.isSet(iniOption) && !board.writeBoardIni(parser.value(iniOption))) {
        err << "lumie-board: cannot write " << parser.value(iniOption) << "\n";
        return 1;
    }

    QTextStream out(stdout);
    out << "lumie-board listening on " << board.origin().toString() << "\n"
        << "drive url: " << board.driveUrl() << "?export=download&id=" << board.driveFileId() << "\n"
        << "api base: " << board.apiBase() << "\n"
        << "web origin: " << board.webOrigin() << "\n";
    if (parser.isSet(iniOption))
        out << "board.ini: " << parser.value(iniOption) << "\n";
    out.flush();
    // Serves requests until the process ends; the event loop's exit code becomes the process
    // status.
    return app.exec();
}
