// lumie-icon: draws the application icon's SVG at the sizes desktops look
// for, into a hicolor tree (<size>x<size>/apps/<name>.png), and on request
// into a macOS icon file.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// The hicolor sizes only; the ICNS file is drawn once at 1024 instead.
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QImage draw(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Filled first because a new QImage holds undefined pixels; whatever the drawing leaves
    // uncovered stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawing is scaled into the whole size × size square.
    svg.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Returns false so a caller can report and fail in one statement, as in "return fail(...)".
bool fail(const QString &message)
{
    std::fprintf(stderr, "lumie-icon: %s\n", qPrintable(message));
    return false;
}

bool writeHicolor(QSvgRenderer &svg, const QString &root, const QString &name)
{
    for (int size : sizes) {
        // The same size fills both %2 markers, so root /tmp/h and size 48 give /tmp/h/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        // mkpath also succeeds when the directory already exists. The loop stops at the first
        // failure, leaving the smaller sizes already written.
        if (!QDir().mkpath(dir))
            return fail(QStringLiteral("cannot make %1").arg(dir));
        const QString file = dir + u'/' + name + QStringLiteral(".png");
        if (!draw(svg, size).save(file, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(file));
    }
    return true;
}

bool writeIcns(QSvgRenderer &svg, const QString &file)
{
    // The ICNS writer takes the largest image and makes the smaller members itself.
    QImageWriter writer(file, "icns");
    // False when no image plugin for ICNS is present, so nothing is drawn for it.
    if (!writer.canWrite())
        return fail(QStringLiteral("no ICNS writer: %1").arg(writer.errorString()));
    if (!writer.write(draw(svg, 1024)))
        return fail(QStringLiteral("cannot write %1: %2").arg(file, writer.errorString()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws lumie's icon for the desktop."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("svg"), QStringLiteral("The icon's drawing."));
    const QCommandLineOption hicolor(QStringLiteral("hicolor"), QStringLiteral("Write PNGs into this hicolor tree."),
                                     QStringLiteral("dir"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The icon's name."), QStringLiteral("name"),
                                  QStringLiteral("lumie"));
    const QCommandLineOption icns(QStringLiteral("icns"), QStringLiteral("Write a macOS icon file."), QStringLiteral("file"));
    parser.addOptions({hicolor, name, icns});
    parser.process(app);
    // Anything other than exactly one SVG prints the help and exits with code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QSvgRenderer svg(parser.positionalArguments().constFirst());
    if (!svg.isValid())
        return fail(QStringLiteral("cannot read %1").arg(parser.positionalArguments().constFirst())) ? 0 : 1;
    // With neither --hicolor nor --icns nothing is written and the exit code is 0. When both are
    // given the hicolor tree comes first, and its failure skips the ICNS file.
    if (parser.isSet(hicolor) && !writeHicolor(svg, parser.value(hicolor), parser.value(name)))
        return 1;
    if (parser.isSet(icns) && !writeIcns(svg, parser.value(icns)))
        return 1;
    return 0;
}
