/*
 * Builds the settings pane as one scrolling column of titled cards, and keeps its colours, font
 * size and chosen swatch in step with the settings service. The constructor builds every widget,
 * runs _sync once and then subscribes it to every settings change, so _sync always finds the
 * widgets _build made. Controls write through the service and never recolour themselves: the
 * change comes back through the subscription, and _sync repaints headers, cards, rows, slider,
 * caption, swatches and preview from the stored values. A write the service refuses ends in a
 * toast through _saidIfRefused.
 */
#include "ui/settings/settingsscreen.h"

#include "ui/kit/navigationstack.h"
#include "ui/settings/mutesettingspage.h"

#include "logic/settingsrules.h"
#include "storage/desktopsettings.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationbar.h"
#include "ui/settings/colorswatches.h"
#include "ui/settings/desktopsettingsgroup.h"
#include "ui/settings/settingsrow.h"
#include "ui/shell/desktopwindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

constexpr int kSideMargin = 16;
constexpr int kCardRadius = 10;

// Takes the colour by value, so the caller's own colour keeps its alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A rounded box with a fill and a hairline border, painted (not styled) so
// that the labels inside keep their own palettes.
class GroupCard : public QFrame {
public:
    explicit GroupCard(QWidget *parent) : QFrame(parent) {}
    void setColors(const QColor &fill, const QColor &border)
    {
        _fill = fill;
        _border = border;
        update();
    }
    QColor fill() const { return _fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_border, 1.0));
        p.setBrush(_fill);
        // Inset by half a pixel, so the 1 px pen falls on whole pixels and stays inside the widget
        // instead of being clipped at its edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }

private:
    QColor _fill;
    QColor _border;
};

void setTextColor(QLabel *label, const QColor &color)
{
    // Edits a copy of the label's palette, so only WindowText changes and its other roles stay as
    // they were.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

SettingsScreen::SettingsScreen(SettingsService &settings, QWidget *parent) : QWidget(parent), _settings(settings)
{
    _build();
    setFileChoosers({}, {});
    // _sync needs every widget pointer from _build. The first call fills the pane before any
    // change arrives, and the subscription starts only after it.
    _sync();
    _settingsSub = _settings.listen([this] { _sync(); });
}

// The destructor body runs before QWidget deletes the children, so the subscription that calls
// _sync is dropped while the widgets it reads still exist.
SettingsScreen::~SettingsScreen() { _settingsSub.reset(); }

void SettingsScreen::_build()
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new NavigationBar(QStringLiteral("設定"), this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Stretch factor 1: the scroll area takes all the height below the navigation bar.
    column->addWidget(scroll, 1);

    auto *content = new QWidget;
    // As wide as the pane, never wider: a narrow pane wraps the texts
    // instead of scrolling sideways as the focus moves down the rows.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(kSideMargin, 8, kSideMargin, 24);
    list->setSpacing(6);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the screen's background shows through (set after setWidget, which fills)

    // Each section adds a header and a GroupCard and records both in _headers and _cards, which
    // _sync recolours on every change. The lambda holds references to content and list and is used
    // only inside _build.
    auto section = [&](const QString &title) {
        auto *header = new QLabel(title, content);
        header->setFont(Fonts::ui(13, QFont::DemiBold));
        header->setContentsMargins(4, 14, 0, 2);
        _headers.append(header);
        list->addWidget(header);
        auto *card = new GroupCard(content);
        _cards.append(card);
        list->addWidget(card);
        return card;
    };

    // データ管理
    {
        QFrame *card = section(QStringLiteral("データ管理"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        _export = new SettingsRow(IconRole::Share, Colors::blue(), QStringLiteral("クリップをエクスポート"), card);
        _import = new SettingsRow(IconRole::Download, Colors::green(), QStringLiteral("クリップをインポート"), card);
        rows->addWidget(_export);
        rows->addWidget(_import);
        connect(_export, &QAbstractButton::clicked, this, &SettingsScreen::_showExportMenu);
        connect(_import, &QAbstractButton::clicked, this, &SettingsScreen::_showImportMenu);
    }

    // ミュート
    {
        QFrame *card = section(QStringLiteral("ミュート"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        _mute = new SettingsRow(IconRole::Ban, Colors::orange(), QStringLiteral("ミュート"), card);
        rows->addWidget(_mute);
        // NavigationStack::of may find no stack for this widget; then the click does nothing.
        connect(_mute, &QAbstractButton::clicked, this, [this] {
            if (NavigationStack *stack = NavigationStack::of(this))
                stack->push(new MuteSettingsPage);
        });
    }

    // 文字サイズ
    {
        QFrame *card = section(QStringLiteral("文字サイズ"));
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(16, 12, 16, 14);
        box->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *small = new QLabel(QStringLiteral("あ"), card);
        small->setFont(Fonts::ui(12));
        auto *large = new QLabel(QStringLiteral("あ"), card);
        large->setFont(Fonts::ui(24));
        // Both sample characters go in _plainTexts, so _sync paints them in the text colour.
        _plainTexts << small << large;
        _slider = new QSlider(Qt::Horizontal, card);
        _slider->setObjectName(QStringLiteral("fontSizeSlider"));
        _slider->setRange(settings_rules::minFontSize, settings_rules::maxFontSize);
        _slider->setSingleStep(1);
        // A page step of 1 keeps clicks on the groove moving one size at a time, like the arrow
        // keys.
        _slider->setPageStep(1);
        _slider->setTracking(true); // every movement, not only the release
        _slider->setCursor(Qt::PointingHandCursor);
        row->addWidget(small, 0, Qt::AlignVCenter);
        row->addWidget(_slider, 1);
        row->addWidget(large, 0, Qt::AlignVCenter);
        box->addLayout(row);
        _caption = new QLabel(card);
        _caption->setAlignment(Qt::AlignCenter);
        _plainTexts << _caption;
        box->addWidget(_caption);
        // Every slider value is written at once. The new size comes back through the subscription,
        // and _sync sets the slider under a signal blocker, so that write-back does not write
        // again.
        connect(_slider, &QSlider::valueChanged, this, [this](int value) { _saidIfRefused(_settings.setFontSize(value)); });
    }

    // 背景色
    {
        QFrame *card = section(QStringLiteral("背景色"));
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(8, 8, 8, 8);
        QList<QColor> colors;
        for (quint32 argb : settings_rules::backgroundChoices)
            colors.append(QColor::fromRgba(argb));
        _swatches = new ColorSwatches(colors, card);
        _swatches->setOnChoose([this](const QColor &color) { _saidIfRefused(_settings.setBackgroundColor(color)); });
        box->addWidget(_swatches);
    }

    // プレビュー
    {
        // Built like a section but kept out of _cards: _sync fills this card with the chosen
        // background itself rather than a faint tint of the text colour.
        auto *header = new QLabel(QStringLiteral("プレビュー"), content);
        header->setFont(Fonts::ui(13, QFont::DemiBold));
        header->setContentsMargins(4, 14, 0, 2);
        _headers.append(header);
        list->addWidget(header);
        _preview = new GroupCard(content);
        auto *box = new QVBoxLayout(_preview);
        box->setContentsMargins(14, 12, 14, 14);
        box->setSpacing(6);
        _previewHeader = new QLabel(QStringLiteral("100. 匿名 2024/01/01 12:00"), _preview);
        _previewHeader->setWordWrap(true);
        _previewHeader->setFont(Fonts::ui(12));
        _previewText = new QLabel(QStringLiteral("文字サイズと背景色はこんな感じで表示されます。\n読みやすい設定に調整してください。"), _preview);
        _previewText->setWordWrap(true);
        box->addWidget(_previewHeader);
        box->addWidget(_previewText);
        list->addWidget(_preview);
    }

    // デスクトップ
    {
        QFrame *card = section(QStringLiteral("デスクトップ"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        // The group is told whether a system tray exists.
        _desktop = new DesktopSettingsGroup(DesktopSettings::instance(), QSystemTrayIcon::isSystemTrayAvailable(), card);
        rows->addWidget(_desktop);
    }

    // アプリケーション
    {
        QFrame *card = section(QStringLiteral("アプリケーション"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        auto *quit = new SettingsRow(IconRole::Exit, Colors::red(), QStringLiteral("アプリを終了"), card);
        // _quit is left out of _sync's recolouring, so this red title holds on every background.
        quit->setTitleColor(Colors::red());
        _quit = quit;
        rows->addWidget(_quit);
        // The same close as the menu's Quit: the window writes what waits on a timer first.
        connect(_quit, &QAbstractButton::clicked, this, [this] { DesktopWindow::quitFrom(this); });
    }
    // The stretch keeps the cards at the top when the pane is taller than its content.
    list->addStretch(1);
}

void SettingsScreen::_saidIfRefused(bool kept)
{
    // Only a refused write shows a toast; a kept one is silent.
    if (!kept)
        AppToast::instance().show(this, QStringLiteral("保存に失敗しました"));
}

void SettingsScreen::_sync()
{
    const QColor background = _settings.backgroundColor();
    const QColor text = _settings.getTextColor();
    const bool dark = settings_rules::isDark(background);
    const double fontSize = _settings.fontSize();

    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);

    // Headers use the text colour at 60% opacity, and cards a 5% fill with a 10% border, so every
    // tint follows the text colour chosen for the background.
    for (QLabel *header : std::as_const(_headers))
        setTextColor(header, withAlpha(text, 0.6));
    for (QLabel *label : std::as_const(_plainTexts))
        setTextColor(label, text);
    for (QFrame *card : std::as_const(_cards))
        static_cast<GroupCard *>(card)->setColors(withAlpha(text, 0.05), withAlpha(text, 0.10));
    // These casts hold because _build creates all three as SettingsRow.
    static_cast<SettingsRow *>(_export)->setTitleColor(text);
    static_cast<SettingsRow *>(_import)->setTitleColor(text);
    _desktop->setTextColor(text);
    static_cast<SettingsRow *>(_mute)->setTitleColor(text);

    {
        // Showing the stored value must not store it again.
        const QSignalBlocker block(_slider);
        _slider->setValue(settings_rules::sliderValue(fontSize));
    }
    _caption->setText(settings_rules::sizeCaption(fontSize));
    // The size is rounded and kept at least 1: 15.5 becomes 16, and 0.3 becomes 1 rather than 0.
    _caption->setFont(Fonts::ui(std::max(1, qRound(fontSize))));

    _swatches->setSelectedIndex(settings_rules::selectedChoice(_settings.backgroundArgb()));

    // On the background itself: what a topic looks like.
    static_cast<GroupCard *>(_preview)->setColors(background, withAlpha(text, 0.15));
    // The preview's text colours depend only on whether the background counts as dark.
    setTextColor(_previewHeader, settings_rules::previewHeaderColor(dark));
    setTextColor(_previewText, settings_rules::previewTextColor(dark));
    _previewText->setFont(Fonts::ui(std::max(1, qRound(fontSize))));
}
