#pragma once
// Every icon of the interface, by role. The glyphs are Tabler icons (MIT,
// icons/LICENSE), bundled as resources; nothing is fetched at run time.
// Icons are drawn in one colour: the one given, or else the palette's text
// colour at paint time, so they follow a switch between light and dark.
#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class IconRole {
    Search,         // magnifier
    Close,          // plain cross
    CircleClose,    // outlined circled cross: closes a sheet
    ClearFilled,    // filled circle with a cross: clears a text field
    Plus,
    Tag,
    ChevronLeft,
    ChevronRight,
    ChevronUp,
    ChevronDown,
    Back,           // navigation bar back button
    Trash,
    Clock,          // history
    Photo,          // image placeholder
    Check,
    CheckBadge,     // filled circle with a check mark
    Pencil,         // compose, draft
    Menu,           // three bars
    More,           // three dots
    List,
    ThumbUp,
    Sparkles,
    Flame,
    MapPin,
    Heart,
    HeartFilled,
    PersonFilled,
    Reply,
    ArrowUp,
    ArrowDown,
    Refresh,
    Sliders,        // filter
    Ban,            // crossed-out circle: empty list
    AlertCircle,    // exclamation mark in a circle: failed image
    Send,           // paper plane
    Document,
    Share,
    Download,
    Upload,
    Exit,
    Bell,
    BellFilled,
    ExternalLink,
    Settings,
    Copy,
};

class Icons {
public:
    // An invalid colour means the palette's text colour at paint time.
    static QIcon icon(IconRole role, const QColor &color = QColor());
    // A pixmap of `size` points for the widget's screen (device pixel ratio).
    static QPixmap pixmap(IconRole role, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    // The resource path of a role's glyph, e.g. ":/kit/icons/search.svg".
    static QString resourcePath(IconRole role);
};
