/*
 * Lays out the notch's media page as two sibling widgets stacked between equal stretches, the
 * track layout and the empty layout, and shows exactly one of them. The constructor builds both,
 * wires the transport buttons straight to MediaManager slots and hooks refresh to the media and
 * theme change signals. refresh then copies the current MediaInfo into the labels, artwork,
 * progress bar and play/pause button. A secondary click asks MediaMenus for an open-in-app item
 * and either pops up a self-deleting menu or lets the event pass on to the parent.
 */
#include "features/media/MediaPanelView.h"

#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "features/media/MediaAccent.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaManager.h"
#include "features/media/MediaMenus.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/AnimatedSlider.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/ShownWatch.h"
#include "ui/SymbolButton.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using Fonts::systemFont;

// A one-line elided label in the given font and colour; all three track texts are built with it.
ElidedLabel* lineLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setMaxLines(1);
    label->setFont(font);
    label->setColor(colour);
    return label;
}

// A plain-text label in the system fixed-width font at timeSize pixels, so the digits keep one
// width as the time changes.
QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(MediaPanelView::timeSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    label->setPalette(palette);
    return label;
}

} // namespace

// media and theme must not be null: the connects and the first refresh use both straight away.
MediaPanelView::MediaPanelView(MediaManager* media, ThemeManager* theme, QWidget* parent)
    : QWidget(parent), m_media(media), m_theme(theme) {
    setObjectName(QStringLiteral("mediaPanel"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);

    // The track layout.
    m_track = new QWidget(this);
    m_track->setObjectName(QStringLiteral("track"));
    auto* column = new QVBoxLayout(m_track);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // This stretch and the one after m_empty keep whichever of the two layouts is visible centred
    // vertically.
    stack->addStretch(1);
    stack->addWidget(m_track);

    auto* trackRow = new QHBoxLayout;
    trackRow->setSpacing(trackRowSpacing);
    // There is no placeholder here: when there is no artwork, refresh hides this view and the
    // texts take the row.
    m_artwork = new MediaArtworkView(artworkSide, artworkRadius, std::nullopt, m_track);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    trackRow->addWidget(m_artwork, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    m_title = lineLabel(systemFont(titleSize, QFont::DemiBold), Qt::white, m_track);
    m_title->setObjectName(QStringLiteral("title"));
    m_artist = lineLabel(systemFont(artistSize), NotchColors::secondary(), m_track);
    m_artist->setObjectName(QStringLiteral("artist"));
    m_album = lineLabel(systemFont(albumSize), NotchColors::tertiary(), m_track);
    m_album->setObjectName(QStringLiteral("album"));
    texts->addWidget(m_title);
    texts->addWidget(m_artist);
    texts->addWidget(m_album);
    trackRow->addLayout(texts, 1);
    column->addLayout(trackRow);

    // Display only: the bar is never told about a drag. It takes each
    // half-second step of the elapsed time as it comes.
    m_progress = new AnimatedSlider(m_track);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAnimated(false);
    // This uses the same 0...1 scale as progress(), so its result goes to setValue unchanged.
    m_progress->setRange(0, 1);
    m_progress->setTrackHeight(progressHeight);
    m_progress->setShowThumb(false);
    m_progress->setAccessibleName(QStringLiteral("Track progress"));
    column->addWidget(m_progress);

    auto* times = new QHBoxLayout;
    m_elapsed = timeLabel(m_track);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_duration = timeLabel(m_track);
    m_duration->setObjectName(QStringLiteral("duration"));
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_duration);
    column->addLayout(times);

    auto* transport = new QHBoxLayout;
    transport->setContentsMargins(0, transportTopPadding, 0, 0);
    transport->setSpacing(transportSpacing);
    auto* previous = new SymbolButton(QStringLiteral("backward.fill"), skipSymbolSize, Qt::white,
                                      QStringLiteral("Previous track"), m_track);
    previous->setObjectName(QStringLiteral("previous"));
    // Clicks go straight to the manager; the view itself changes only through the refresh that
    // currentMediaChanged triggers.
    connect(previous, &QAbstractButton::clicked, m_media, &MediaManager::previousTrack);
    m_playPause = new SymbolButton(QStringLiteral("play.fill"), playPauseSymbolSize, Qt::white,
                                   QStringLiteral("Play"), m_track);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    connect(m_playPause, &QAbstractButton::clicked, m_media, &MediaManager::playPause);
    auto* next = new SymbolButton(QStringLiteral("forward.fill"), skipSymbolSize, Qt::white,
                                  QStringLiteral("Next track"), m_track);
    next->setObjectName(QStringLiteral("next"));
    connect(next, &QAbstractButton::clicked, m_media, &MediaManager::nextTrack);
    transport->addStretch(1);
    transport->addWidget(previous, 0, Qt::AlignVCenter);
    transport->addWidget(m_playPause, 0, Qt::AlignVCenter);
    transport->addWidget(next, 0, Qt::AlignVCenter);
    transport->addStretch(1);
    column->addLayout(transport);

    // The empty layout.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(spacing);
    auto* symbol = new QLabel(m_empty);
    // The symbol is drawn once, at the device pixel ratio the widget has during construction.
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("music.note"),
                                      QSize(emptySymbolSize, emptySymbolSize),
                                      NotchColors::tertiary(), devicePixelRatioF()));
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("No media playing"), m_empty);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(systemFont(emptyTextSize));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    text->setPalette(palette);
    empty->addWidget(text, 0, Qt::AlignHCenter);
    // One text for assistive tools; the symbol only illustrates it.
    Accessibility::describe(
        m_empty, {.role = QAccessible::StaticText, .name = [text] { return text->text(); }});
    stack->addWidget(m_empty);
    stack->addStretch(1);

    // Any of these three signals redraws everything from the managers; nothing is cached in
    // between.
    connect(m_media, &MediaManager::currentMediaChanged, this, &MediaPanelView::refresh);
    connect(m_theme, &ThemeManager::themeModeChanged, this, &MediaPanelView::refresh);
    connect(m_theme, &ThemeManager::accentColorChanged, this, &MediaPanelView::refresh);
    // This runs once now so the right layout shows before the first signal arrives.
    refresh();
    ShownWatch::attach(this, m_media->watchers());
}

// The negated comparison also turns a NaN duration into 0. Examples: elapsed 45 with duration 180
// gives 0.25; elapsed 200 with duration 180 gives about 1.11; duration 0 gives 0.
double MediaPanelView::progress(const MediaInfo& media) {
    if (!(media.duration > 0))
        return 0;
    return SafeNumber::finiteOr(media.elapsed / media.duration, 0);
}

// The colour is computed on each call from the theme mode, the theme accent and the current
// artwork, all passed to MediaAccent::color.
QColor MediaPanelView::tintColor() const {
    return MediaAccent::color(m_theme->themeMode(), m_theme->accentColor(),
                              m_media->currentMedia().artwork);
}

// This uses isHidden rather than isVisible, so it reports refresh's choice even while the panel or
// one of its parents is not on screen.
bool MediaPanelView::isShowingTrack() const {
    return !m_track->isHidden();
}

void MediaPanelView::refresh() {
    const MediaInfo& media = m_media->currentMedia();
    // An empty title counts as nothing playing, whatever else the MediaInfo holds.
    const bool hasTrack = !media.title.isEmpty();
    m_track->setVisible(hasTrack);
    m_empty->setVisible(!hasTrack);
    if (!hasTrack)
        return;

    m_artwork->setImage(media.artwork);
    // A null image hides the cover, so the text column widens into its place.
    m_artwork->setVisible(!media.artwork.isNull());
    m_title->setText(media.title);
    m_artist->setText(media.artist);
    m_album->setText(media.album);

    // The tint is computed once and shared by the bar and the play/pause symbol so that both
    // match.
    const QColor tint = tintColor();
    m_progress->setTintColor(tint);
    m_progress->setValue(progress(media));
    m_elapsed->setText(MediaInfo::formatTime(media.elapsed));
    m_duration->setText(MediaInfo::formatTime(media.duration));

    // The symbol and the accessible label both follow isPlaying: while playing the button offers
    // Pause, while paused it offers Play.
    m_playPause->setSymbol(media.isPlaying ? QStringLiteral("pause.fill")
                                           : QStringLiteral("play.fill"));
    m_playPause->setTint(tint);
    m_playPause->setLabel(media.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

QMenu* MediaPanelView::contextMenu() const {
    return m_menu;
}

void MediaPanelView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu still open from an earlier click is closed first; WA_DeleteOnClose then deletes it,
    // and the deletion clears the QPointer.
    if (m_menu)
        m_menu->close();
    // There is no text while the source app cannot be opened or while the title or the app name is
    // empty.
    const std::optional<QString> openText = MediaMenus::openInAppText(*m_media);
    if (!openText) {
        // Nothing of its own to offer: the panel around it offers its menu.
        event->ignore();
        return;
    }
    // The event is accepted only on this path, so it stops at this widget.
    event->accept();
    m_menu = new QMenu(this);
    // Each click builds a fresh menu that frees itself once closed; after it is destroyed,
    // contextMenu() returns nullptr.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = m_menu->addAction(*openText);
    connect(open, &QAction::triggered, m_media, &MediaManager::openSourceApp);
    // popup does not block, so this returns while the menu is still open.
    m_menu->popup(event->globalPos());
}
