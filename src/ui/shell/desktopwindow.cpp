#include "ui/shell/desktopwindow.h"

#include "logic/muterules.h"
#include "storage/archiveindex.h"
#include "storage/pendingwrites.h"
#include "storage/preferences.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

DesktopWindow::DesktopWindow(QWidget *parent)
    : QWidget(parent), _root(new NavigationStack(this)), _saver([this] { _saveGeometry(); })
{
    setWindowTitle(title());
    setMinimumSize(windowgeometry::minimumSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_root);
    _root->setTopInset(int(captionHeightNotifier().value()));
    _captionSubscription = captionHeightNotifier().listen(
        [this] { _root->setTopInset(int(captionHeightNotifier().value())); });
    _flushSubscription = pendingWrites().listen([this] { _saver.flush(); });
    // A quit that closes no window (the session ending) still writes them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { pendingWrites().flushAll(); });
    // A pattern switched off for using up its budget is named wherever the reader is.
    _muteSubscription = MuteRules::shared().trippedNotifier().listen(
        [this] { AppToast::instance().show(this, MuteRules::shared().lastTrippedMessage()); });
    // Hit counts waiting to be written go with the other writes of a quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { MuteRules::shared().flush(); });
    // Indexing that stopped (a full disk) is said wherever the reader is;
    // the search page keeps the reason in its status line.
    if (ArchiveIndex *index = ArchiveIndex::shared())
        connect(index, &ArchiveIndex::failed, this, [this](const QString &message) { AppToast::instance().show(this, message); });
    if (const QString error = MuteRules::shared().loadError(); !error.isEmpty())
        QTimer::singleShot(0, this, [this, error] { AppToast::instance().show(this, error); });
}

QString DesktopWindow::title()
{
    return QStringLiteral("ルミエ");
}

windowgeometry::Placement DesktopWindow::placement()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return windowgeometry::decide(windowgeometry::load(Preferences::shared()), screens);
}

void DesktopWindow::init()
{
    const windowgeometry::Placement p = placement();
    setMinimumSize(p.minimum);
    resize(p.size);
    if (p.position) {
        move(*p.position);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(windowgeometry::centred(p.size, screen->availableGeometry()));
    }
    // Held from before the show, which would otherwise paint at once.
    setUpdatesEnabled(false);
    _holdingFrames = true;
    QTimer::singleShot(emptyFrameHold, this, &DesktopWindow::_releaseFrames);
    show();
    raise();
    activateWindow();
    _observing = true;
    // The window manager's frame is known only once it has framed the window.
    _fitDeadline.start();
    QTimer::singleShot(0, this, &DesktopWindow::fitFrameToScreen);
}

void DesktopWindow::fitFrameToScreen()
{
    const QScreen *s = screen();
    if (!s || isMaximized() || isFullScreen())
        return;
    const QRect area = s->availableGeometry();
    const QRect frame = frameGeometry();
    if (area.isEmpty() || area.contains(frame))
        return;
    // What the frame adds around the content, and the content that fits with it.
    const QSize decoration = frame.size() - size();
    const QSize room = (area.size() - decoration).expandedTo(QSize(1, 1));
    setMinimumSize(minimumSize().boundedTo(room));
    const QSize fitted = size().boundedTo(room);
    if (fitted != size())
        resize(fitted);
    move(windowgeometry::keptInside(QRect(frame.topLeft(), fitted + decoration), area));
}

void DesktopWindow::installRoot(QWidget *home)
{
    _root->setRootPage(home);
    home->setFocus(Qt::OtherFocusReason);
    _releaseFrames();
}

void DesktopWindow::_releaseFrames()
{
    if (!_holdingFrames)
        return;
    _holdingFrames = false;
    setUpdatesEnabled(true);
}

void DesktopWindow::setSaveDelay(std::chrono::milliseconds delay)
{
    _saver.setDelay(delay);
}

void DesktopWindow::closeEvent(QCloseEvent *event)
{
    pendingWrites().flushAll();
    if (!_quitting && _hideOnClose && _hideOnClose()) {
        event->ignore();
        hide();
        emit hiddenToTray();
        return;
    }
    QWidget::closeEvent(event);
}

void DesktopWindow::quit()
{
    _quitting = true;
    const bool closed = close();
    _quitting = false;
    // In the tray the last window's close does not end the program by itself.
    if (closed && !QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

void DesktopWindow::quitFrom(QWidget *widget)
{
    QWidget *top = widget ? widget->window() : nullptr;
    if (auto *desktop = qobject_cast<DesktopWindow *>(top))
        desktop->quit();
    else if (top)
        top->close();
}

void DesktopWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void DesktopWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (_observing)
        _saver.noteChange();
    _fitWhileOpening();
}

void DesktopWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_observing)
        _saver.noteChange();
    _fitWhileOpening();
}

void DesktopWindow::_fitWhileOpening()
{
    // The frame arrives with the window manager's first moves: fit then, never
    // against the reader's own moves later.
    if (_fitDeadline.isValid() && _fitDeadline.elapsed() < 2000)
        QTimer::singleShot(0, this, &DesktopWindow::fitFrameToScreen);
}

void DesktopWindow::_saveGeometry()
{
    // Frame position and content size: what move() and resize() take back.
    const QRect frame(pos(), size());
    windowgeometry::save(Preferences::shared(), frame);
    emit geometrySaved(frame);
}
