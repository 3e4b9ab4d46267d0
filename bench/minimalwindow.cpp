// The start-up benchmark's baseline: a minimal Qt Widgets program showing a
// window of 100 labels; prints "first paint" once the window has painted, then quits.
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class PaintWatch : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_reported) {
            _reported = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first paint\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _reported = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    QLabel *last = nullptr;
    for (int i = 0; i < 100; ++i) {
        last = new QLabel(QStringLiteral("ラベル %1").arg(i + 1), &window);
        grid->addWidget(last, i / 5, i % 5);
    }
    PaintWatch watch;
    last->installEventFilter(&watch);
    window.resize(1400, 900);
    window.show();
    return app.exec();
}
