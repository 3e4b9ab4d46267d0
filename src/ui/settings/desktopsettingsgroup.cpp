/*
 * Builds the desktop settings rows and keeps them in step with DesktopSettings. Two switch rows,
 * the interval row and, where a tray exists, the tray row are stacked in that order; each control
 * writes its value through a setter that reports whether it was kept, and a refused write shows a
 * toast. _sync copies the stored values into the controls at construction and on every settings
 * notification, and resizeEvent stacks the interval choices under their title when the pane is too
 * narrow.
 */
#include "ui/settings/desktopsettingsgroup.h"

#include "storage/desktopsettings.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/fonts.h"
#include "ui/kit/segmentedcontrol.h"
#include "ui/kit/toggleswitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Left and right margin of every row, also counted twice in resizeEvent's width test.
constexpr int kRowMargin = 16;

// Colours a label through its palette's WindowText role.
void paint(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}
} // namespace

DesktopSettingsGroup::DesktopSettingsGroup(DesktopSettings &settings, bool trayAvailable, QWidget *parent)
    : QWidget(parent), _settings(settings)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    _notifications = _addSwitchRow(QStringLiteral("新着を通知"),
                                   QStringLiteral("ウィンドウを見ていないとき、チェックで見つかった新着をデスクトップに知らせます"));
    _watch = _addSwitchRow(QStringLiteral("新着を自動でチェック"),
                           QStringLiteral("起動中（最小化しても）履歴とクリップの新着を一定の間隔で確かめます"));

    auto *intervalRow = new QWidget(this);
    auto *intervalLayout = new QHBoxLayout(intervalRow);
    // Kept so resizeEvent can switch the row's direction.
    _intervalLayout = intervalLayout;
    intervalLayout->setContentsMargins(kRowMargin, 6, kRowMargin, 10);
    _intervalTitle = new QLabel(QStringLiteral("チェックの間隔"), intervalRow);
    _intervalTitle->setFont(Fonts::ui(15));
    _intervalTitle->setWordWrap(true);
    // Listed with the titles so setTextColor colours it, with no caption of its own.
    _titles.append(_intervalTitle);
    QStringList choices;
    // Segment labels follow watchIntervalChoices in order, so a segment index maps to minutes by
    // value() and back by indexOf.
    for (int minutes : DesktopSettings::watchIntervalChoices())
        choices << QStringLiteral("%1分").arg(minutes);
    _interval = new SegmentedControl(choices, intervalRow);
    _interval->setObjectName(QStringLiteral("watchInterval"));
    intervalLayout->addWidget(_intervalTitle, 1);
    intervalLayout->addWidget(_interval, 0, Qt::AlignVCenter | Qt::AlignLeft);
    layout()->addWidget(intervalRow);

    // Without a tray, _tray stays null and every later use checks it.
    if (trayAvailable)
        _tray = _addSwitchRow(QStringLiteral("閉じるとトレイに常駐"),
                              QStringLiteral("ウィンドウを閉じてもトレイに残り、新着のチェックを続けます"));

    // A profile that refuses the write keeps the choice for this run only:
    // the reader is told.
    const auto said = [this](bool kept) {
        if (!kept)
            AppToast::instance().show(this, QStringLiteral("保存に失敗しました"));
    };
    connect(_notifications, &QAbstractButton::toggled, this, [this, said](bool on) { said(_settings.setNotificationsEnabled(on)); });
    connect(_watch, &QAbstractButton::toggled, this, [this, said](bool on) { said(_settings.setWatchEnabled(on)); });
    connect(_interval, &SegmentedControl::chosen, this, [this, said](int index) {
        // An index outside the choices gives 0 minutes through QList::value.
        said(_settings.setWatchIntervalMinutes(DesktopSettings::watchIntervalChoices().value(index)));
    });
    if (_tray)
        connect(_tray, &QAbstractButton::toggled, this, [this, said](bool on) { said(_settings.setCloseToTray(on)); });

    // Filling the controls first shows the current values; from then on every settings change runs
    // _sync again, including ones made elsewhere.
    _sync();
    _sub = _settings.listen([this] { _sync(); });
}

DesktopSettingsGroup::~DesktopSettingsGroup() { _sub.reset(); }

ToggleSwitch *DesktopSettingsGroup::_addSwitchRow(const QString &title, const QString &caption)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowMargin, 8, kRowMargin, 8);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setFont(Fonts::ui(15));
    titleLabel->setWordWrap(true);
    auto *captionLabel = new QLabel(caption, row);
    captionLabel->setFont(Fonts::ui(12));
    captionLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(captionLabel);
    auto *toggle = new ToggleSwitch(row);
    // The switch has no label of its own, so it takes the row title as its accessible name.
    toggle->setAccessibleName(title);
    layout->addLayout(texts, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    this->layout()->addWidget(row);
    _titles.append(titleLabel);
    _captions.append(captionLabel);
    return toggle;
}

void DesktopSettingsGroup::setTextColor(const QColor &color)
{
    QColor caption = color;
    // Captions are the text colour at 60% opacity.
    caption.setAlphaF(0.6);
    for (QLabel *title : std::as_const(_titles))
        paint(title, color);
    for (QLabel *label : std::as_const(_captions))
        paint(label, caption);
    _interval->setTextColor(color);
}

void DesktopSettingsGroup::_sync()
{
    // Showing the stored values must not store them again.
    const QSignalBlocker a(_notifications), b(_watch);
    _notifications->setChecked(_settings.notificationsEnabled());
    _watch->setChecked(_settings.watchEnabled());
    // A stored value not among the choices gives indexOf -1.
    _interval->setSelectedIndex(int(DesktopSettings::watchIntervalChoices().indexOf(_settings.watchIntervalMinutes())));
    // The interval and its title are greyed while the watch is off.
    _interval->setEnabled(_settings.watchEnabled());
    _intervalTitle->setEnabled(_settings.watchEnabled());
    if (_tray) {
        const QSignalBlocker c(_tray);
        _tray->setChecked(_settings.closeToTray());
    }
}

void DesktopSettingsGroup::resizeEvent(QResizeEvent *event)
{
    // In a narrow pane the choices go under their title rather than
    // squeezing it to a letter a line.
    const int beside = 2 * kRowMargin + _intervalTitle->fontMetrics().horizontalAdvance(_intervalTitle->text())
                       + _intervalLayout->spacing() + _interval->sizeHint().width();
    const auto direction = width() < beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Set only on a change, so resizing in one mode does not relayout the row each time.
    if (_intervalLayout->direction() != direction)
        _intervalLayout->setDirection(direction);
    QWidget::resizeEvent(event);
}
