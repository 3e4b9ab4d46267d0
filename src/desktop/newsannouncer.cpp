/*
 * Turns each check report into at most one desktop notification and routes a click on it back into
 * the window. historyChecked and clipsChecked both pass through checknews and then _announce,
 * which decides whether anything is sent. _open runs later, only when the reader clicks, and picks
 * the opener that matches the Target's alternative.
 */
#include "desktop/newsannouncer.h"

#include "desktop/desktopnotifier.h"
#include "storage/desktopsettings.h"

#include <QPointer>

NewsAnnouncer::NewsAnnouncer(DesktopNotifier &notifier, DesktopSettings &settings, Openers openers, QObject *parent)
    : QObject(parent), _notifier(notifier), _settings(settings), _openers(std::move(openers))
{
}

void NewsAnnouncer::historyChecked(const HistoryCheckReport &report) { _announce(checknews::fromHistory(report)); }

void NewsAnnouncer::clipsChecked(const ClipCheckReport &report) { _announce(checknews::fromClips(report)); }

void NewsAnnouncer::_announce(const std::optional<checknews::News> &news)
{
    // No news from the run, or notifications switched off in the settings: nothing is sent.
    if (!news || !_settings.notificationsEnabled())
        return;
    // The reader looking at the window sees the toasts and banners instead.
    if (_openers.windowActive && _openers.windowActive())
        return;
    // The click can come after this announcer is gone; the QPointer makes the callback do nothing
    // then. The target is copied so the lambda holds no reference into `news`.
    QPointer<NewsAnnouncer> self(this);
    const checknews::Target target = news->target;
    _notifier.notify(checknews::title(), news->body, [self, target] {
        if (self)
            self->_open(target);
    });
}

void NewsAnnouncer::_open(const checknews::Target &target)
{
    // The window is raised before anything opens in it. Each opener may be unset, and an unset one
    // is simply skipped.
    if (_openers.bringToFront)
        _openers.bringToFront();
    if (const auto *topic = std::get_if<checknews::OpenTopic>(&target)) {
        if (_openers.openTopic)
            _openers.openTopic(*topic);
    } else if (const auto *clip = std::get_if<ClipOpenRequest>(&target)) {
        if (_openers.openClip)
            _openers.openClip(*clip);
    } else if (const auto *section = std::get_if<checknews::OpenSection>(&target)) {
        if (_openers.openSection)
            _openers.openSection(section->sectionId);
    }
}
