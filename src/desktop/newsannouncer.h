#pragma once
// Tells the reader about a check's news while lumie's window is not the
// active one: one desktop notification per run of the history check or the
// clip reply check (never one per topic), unless 設定 has switched them off.
// A click brings the window to the front and opens the topic, or the section
// when there were several.
#include "logic/checknews.h"

#include <QObject>

#include <functional>

class DesktopNotifier;
class DesktopSettings;

class NewsAnnouncer : public QObject {
    Q_OBJECT
public:
    struct Openers {
        std::function<bool()> windowActive;
        std::function<void()> bringToFront;
        std::function<void(const checknews::OpenTopic &)> openTopic;
        std::function<void(const ClipOpenRequest &)> openClip;
        std::function<void(const QString &sectionId)> openSection;
    };
    NewsAnnouncer(DesktopNotifier &notifier, DesktopSettings &settings, Openers openers, QObject *parent = nullptr);

    void historyChecked(const HistoryCheckReport &report);
    void clipsChecked(const ClipCheckReport &report);

private:
    void _announce(const std::optional<checknews::News> &news);
    void _open(const checknews::Target &target);

    DesktopNotifier &_notifier;
    DesktopSettings &_settings;
    Openers _openers;
};
