/*
 * Builds the now-playing view from an empty state and a playing layout in one column; refresh
 * shows exactly one of them, depending on whether the current title is empty. refresh copies
 * MediaManager's current MediaInfo and love state into the artwork, the audio visualiser laid over
 * it while playing, the text labels, a ProgressCapsules bar with its times, and the love and
 * play/pause buttons. It reruns on media, love and theme signals. refreshVolume and showVolume
 * keep the volume row in step with AudioOutput, and volumeEdited sends slider drags back to it.
 * The theme and audio managers may be null; the media manager may not.
 */
#include "features/media/NowPlayingView.h"

#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "features/media/AudioOutputPicker.h"
#include "features/media/AudioVisualizer.h"
#include "features/media/MediaAccent.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaManager.h"
#include "platform/AudioOutput.h"
#include "platform/MediaScripts.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/AnimatedSlider.h"
#include "ui/ElidedLabel.h"
#include "ui/FadeIn.h"
#include "ui/Fonts.h"
#include "ui/ShownWatch.h"
#include "ui/SymbolButton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These are the view's pixel sizes and insets; the three visualiser values place its strip inside
// the artwork, as refresh shows.
constexpr int kEmptySymbolSize = 28;
constexpr int kEmptyPadding = 16;
constexpr int kHeadlineSize = 13;
constexpr int kSubheadlineSize = 11;
constexpr int kCaptionSize = 10;
constexpr int kAppNameSize = 9;
constexpr double kLoveSymbolSize = 14;
constexpr double kSkipSymbolSize = 16;
constexpr double kPlayPauseSymbolSize = 22;
constexpr int kSpeakerSymbolSize = 10;
constexpr int kSpeakerFrameWidth = 14;
constexpr int kVisualizerHeight = 24;
constexpr int kVisualizerSideInset = 6;
constexpr int kVisualizerBottomInset = 4;

using Fonts::systemFont;

// Makes a static symbol picture, size by size pixels. parent must not be null, because its device
// pixel ratio is read at creation.
QLabel* symbolLabel(const QString& symbol, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(
        Symbols::pixmap(symbol, QSize(size, size), colour, parent->devicePixelRatioF()));
    return label;
}

// Uses the fixed-width system font so the changing digits keep one width, drawn in the tertiary
// colour.
QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kCaptionSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NotchColors::tertiary());
    label->setPalette(palette);
    return label;
}

ElidedLabel* lineLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setMaxLines(1);
    label->setFont(font);
    label->setColor(colour);
    return label;
}

// Two capsules: the track across the whole width and over it the fill, as
// wide as the fraction of the width (beyond it when the fraction passes 1),
// ending on a whole device pixel. Each new fraction shows at once (they come
// every half second while playing), and only a fill that ends on another
// pixel repaints. It takes no pointer input: there is no seeking.
class ProgressCapsules final : public QWidget {
public:
    // The bar is fixed at progressHeight and stretches sideways; mouse events pass through to
    // whatever lies beneath.
    explicit ProgressCapsules(QWidget* parent) : QWidget(parent) {
        setFixedHeight(NowPlayingView::progressHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

    // Only a changed colour schedules a repaint.
    void setTint(const QColor& tint) {
        if (tint == m_tint)
            return;
        m_tint = tint;
        update();
    }

    // Repaints only when the rounded fill width changes. With width 200 at ratio 2, fractions
    // 0.251 and 0.2512 give 50.2 and 50.24 pixels, both 100 device pixels, so the second call
    // draws nothing.
    void setFraction(double fraction) {
        if (fraction == m_fraction)
            return;
        m_fraction = fraction;
        const double drawn = fillWidth();
        if (drawn == m_drawn)
            return;
        m_drawn = drawn;
        update();
    }

protected:
    // The track is painted over the full width in the surface colour, with a radius of half the
    // height, so both ends are round.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        const double radius = h / 2;
        QPainterPath track;
        track.addRoundedRect(QRectF(0, 0, width(), h), radius, radius);
        painter.fillPath(track, NotchColors::surface());
        // The width is recomputed here because the widget may have been resized since the last
        // setFraction; this keeps setFraction comparing against what was really drawn.
        m_drawn = fillWidth();
        // A zero fill draws the track alone, with no dot of tint at the left end.
        if (m_drawn <= 0)
            return;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, m_drawn, h), radius, radius);
        painter.fillPath(bar, m_tint);
    }

private:
    // What lies beyond the width is cut off by the widget anyway.
    double fillWidth() const {
        // The pixel ratio is bounded to 1...8 before it is used to round to whole device pixels.
        const double ratio = SafeNumber::clamp(devicePixelRatioF(), 1, 8, 1);
        // The fill is bounded below at 0 and above at the width plus two heights: fraction 1.5 on
        // a 100 by 4 widget gives 108, not 150.
        const double fill = SafeNumber::clamp(width() * m_fraction, 0, width() + 2.0 * height(), 0);
        // Example: width 300, fraction 0.3337, ratio 1.5. The 100.11 pixels become 150.165 device
        // pixels, round to 150, and 150 / 1.5 gives 100.
        return SafeNumber::roundToInt(fill * ratio, 0) / ratio;
    }

    double m_fraction = 0;
    // Starting at -1 means that, before any paint, the first width that setFraction computes
    // counts as a change.
    double m_drawn = -1; // the fill width last drawn or asked for
    QColor m_tint = NotchColors::accent();
};

} // namespace

// media must not be null, because it is connected to and read without a check; audio and theme may
// be null, and each place that reads them in this file checks first.
NowPlayingView::NowPlayingView(MediaManager* media, AudioOutput* audio, ThemeManager* theme,
                               QWidget* parent)
    : QWidget(parent), m_media(media), m_audio(audio), m_theme(theme) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The empty state.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(kEmptyPadding, kEmptyPadding, kEmptyPadding, kEmptyPadding);
    empty->setSpacing(8);
    empty->addStretch(1);
    QLabel* emptySymbol = symbolLabel(QStringLiteral("music.note.list"), kEmptySymbolSize,
                                      NotchColors::tertiary(), m_empty);
    empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("No Media Playing"), m_empty);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setFont(systemFont(kSubheadlineSize));
    QPalette emptyPalette = emptyText->palette();
    emptyPalette.setColor(QPalette::WindowText, NotchColors::secondary());
    emptyText->setPalette(emptyPalette);
    empty->addWidget(emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    outer->addWidget(m_empty);

    // The playing layout.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("nowPlaying"));
    auto* content = new QHBoxLayout(m_content);
    content->setContentsMargins(16, 12, 16, 12);
    content->setSpacing(14);
    outer->addWidget(m_content);

    // Unlike the panel view, an empty image shows a music.note placeholder on the surface colour;
    // refresh never hides the artwork itself.
    m_artwork = new MediaArtworkView(
        artworkSide, artworkRadius,
        MediaArtworkView::Placeholder{QStringLiteral("music.note"), kEmptySymbolSize,
                                      NotchColors::secondary(), NotchColors::surface()},
        m_content);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    // The shadow draws under the artwork, and setGraphicsEffect hands its ownership to the
    // artwork.
    auto* shadow = new QGraphicsDropShadowEffect(m_artwork);
    QColor shadowColour(Qt::black);
    shadowColour.setAlphaF(0.3f);
    shadow->setColor(shadowColour);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 3);
    m_artwork->setGraphicsEffect(shadow);
    content->addWidget(m_artwork, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    content->addLayout(column, 1);

    // Track information.
    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    m_appName =
        lineLabel(systemFont(kAppNameSize, QFont::Medium), NotchColors::tertiary(), m_content);
    m_appName->setObjectName(QStringLiteral("appName"));
    info->addWidget(m_appName);
    m_title =
        lineLabel(systemFont(kHeadlineSize, QFont::DemiBold), NotchColors::accent(), m_content);
    m_title->setObjectName(QStringLiteral("title"));
    info->addWidget(m_title);
    m_artist = lineLabel(systemFont(kSubheadlineSize), NotchColors::secondary(), m_content);
    m_artist->setObjectName(QStringLiteral("artist"));
    info->addWidget(m_artist);
    column->addLayout(info);

    // Progress.
    auto* progress = new QVBoxLayout;
    progress->setSpacing(3);
    // refresh casts m_progress back to ProgressCapsules, which is valid only because it is created
    // as one here.
    m_progress = new ProgressCapsules(m_content);
    m_progress->setObjectName(QStringLiteral("progress"));
    progress->addWidget(m_progress);
    auto* times = new QHBoxLayout;
    m_elapsed = timeLabel(m_content);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_duration = timeLabel(m_content);
    m_duration->setObjectName(QStringLiteral("duration"));
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_duration);
    progress->addLayout(times);
    column->addLayout(progress);

    // Controls.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(20);
    m_love = new SymbolButton(QStringLiteral("heart"), kLoveSymbolSize, NotchColors::secondary(),
                              QStringLiteral("Love"), m_content);
    m_love->setObjectName(QStringLiteral("love"));
    // The button stays connected even when disabled; refresh disables it for every player other
    // than musicBundleID.
    connect(m_love, &QAbstractButton::clicked, m_media, &MediaManager::toggleLove);
    controls->addWidget(m_love, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    auto* previous =
        new SymbolButton(QStringLiteral("backward.fill"), kSkipSymbolSize, NotchColors::accent(),
                         QStringLiteral("Previous track"), m_content);
    previous->setObjectName(QStringLiteral("previous"));
    connect(previous, &QAbstractButton::clicked, m_media, &MediaManager::previousTrack);
    controls->addWidget(previous, 0, Qt::AlignVCenter);
    m_playPause = new SymbolButton(QStringLiteral("play.fill"), kPlayPauseSymbolSize,
                                   NotchColors::accent(), QStringLiteral("Play"), m_content);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    connect(m_playPause, &QAbstractButton::clicked, m_media, &MediaManager::playPause);
    controls->addWidget(m_playPause, 0, Qt::AlignVCenter);
    auto* next = new SymbolButton(QStringLiteral("forward.fill"), kSkipSymbolSize,
                                  NotchColors::accent(), QStringLiteral("Next track"), m_content);
    next->setObjectName(QStringLiteral("next"));
    connect(next, &QAbstractButton::clicked, m_media, &MediaManager::nextTrack);
    controls->addWidget(next, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    // The picker receives audio as given, including null.
    auto* picker = new AudioOutputPicker(audio, m_content);
    picker->setObjectName(QStringLiteral("audioOutput"));
    controls->addWidget(picker, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    // Volume.
    auto* volume = new QHBoxLayout;
    volume->setSpacing(6);
    m_speaker = new QLabel(m_content);
    m_speaker->setObjectName(QStringLiteral("speaker"));
    m_speaker->setAlignment(Qt::AlignCenter);
    m_speaker->setFixedWidth(kSpeakerFrameWidth);
    volume->addWidget(m_speaker, 0, Qt::AlignVCenter);
    // Drags arrive through valueEdited; showVolume moves the slider with setValue.
    m_volumeSlider = new AnimatedSlider(m_content);
    m_volumeSlider->setObjectName(QStringLiteral("volume"));
    m_volumeSlider->setAccessibleName(QStringLiteral("Volume"));
    m_volumeSlider->setRange(0, 1);
    m_volumeSlider->setTrackHeight(3);
    m_volumeSlider->setShowThumb(true);
    // The slider is tinted once with the application's highlight colour, not the accent, and
    // refresh does not retint it.
    m_volumeSlider->setTintColor(QApplication::palette().color(QPalette::Highlight));
    connect(m_volumeSlider, &AnimatedSlider::valueEdited, this, &NowPlayingView::volumeEdited);
    volume->addWidget(m_volumeSlider, 1, Qt::AlignVCenter);
    QLabel* loud = symbolLabel(QStringLiteral("speaker.wave.3.fill"), kSpeakerSymbolSize,
                               NotchColors::secondary(), m_content);
    loud->setFixedWidth(kSpeakerFrameWidth);
    volume->addWidget(loud, 0, Qt::AlignVCenter);
    column->addLayout(volume);

    // Love changes come on their own signal, so an isLoved change alone redraws the whole view.
    connect(m_media, &MediaManager::currentMediaChanged, this, &NowPlayingView::refresh);
    connect(m_media, &MediaManager::isLovedChanged, this, &NowPlayingView::refresh);
    if (m_theme) {
        connect(m_theme, &ThemeManager::themeModeChanged, this, &NowPlayingView::refresh);
        connect(m_theme, &ThemeManager::accentColorChanged, this, &NowPlayingView::refresh);
    }
    if (m_audio) {
        // A reported volume is shown as it is; a new default device or a change in availability
        // rereads the volume from the device.
        connect(m_audio, &AudioOutput::volumeChanged, this, &NowPlayingView::showVolume);
        connect(m_audio, &AudioOutput::defaultDeviceChanged, this, &NowPlayingView::refreshVolume);
        connect(m_audio, &AudioOutput::availableChanged, this, &NowPlayingView::refreshVolume);
    }
    // Both run once so the view matches the managers before any signal arrives.
    refresh();
    refreshVolume();
    FadeIn::apply(this, 0);
    ShownWatch::attach(this, m_media->watchers());
}

// Follows the same rule as the panel's progress: the negated test sends zero, negative and NaN
// durations to 0, and elapsed 90 of 360 gives 0.25.
double NowPlayingView::progressFraction(const MediaInfo& media) {
    if (!(media.duration > 0))
        return 0;
    return SafeNumber::finiteOr(media.elapsed / media.duration, 0);
}

// Without a theme manager, the plain notch accent is used and the artwork is not consulted.
QColor NowPlayingView::accentColor() const {
    if (!m_theme)
        return NotchColors::accent();
    return MediaAccent::color(m_theme->themeMode(), m_theme->accentColor(),
                              m_media->currentMedia().artwork);
}

void NowPlayingView::refresh() {
    const MediaInfo& media = m_media->currentMedia();
    const bool playing = !media.title.isEmpty();
    // An empty title counts as nothing playing.
    m_empty->setVisible(!playing);
    m_content->setVisible(playing);
    if (!playing) {
        // Only the layout that shows keeps a visualiser.
        delete m_visualizer;
        m_visualizer = nullptr;
        return;
    }

    const QColor accent = accentColor();
    m_artwork->setImage(media.artwork);
    // A visualiser exists only while isPlaying holds: it is created on the first refresh that
    // reports playing and deleted on the first that does not.
    if (media.isPlaying && !m_visualizer) {
        // It is a child of the artwork, so it moves with the artwork and is deleted with it.
        m_visualizer = new AudioVisualizer(true, false, accent, m_artwork);
        m_visualizer->setObjectName(QStringLiteral("visualizer"));
        // The strip is placed over the bottom of the artwork using the artwork's size at this
        // moment: for a 60 by 60 artwork it sits at (6, 32) and is 48 by 24.
        m_visualizer->setGeometry(kVisualizerSideInset,
                                  m_artwork->height() - kVisualizerBottomInset - kVisualizerHeight,
                                  m_artwork->width() - 2 * kVisualizerSideInset, kVisualizerHeight);
        m_visualizer->show();
    } else if (!media.isPlaying && m_visualizer) {
        delete m_visualizer;
        m_visualizer = nullptr;
    }
    // The visualiser is retinted on every refresh, so a theme or artwork change reaches one that
    // already exists.
    if (m_visualizer)
        m_visualizer->setTintColor(accent);

    m_appName->setText(media.appName.toUpper());
    // An empty name hides the label, so the title moves up in its place.
    m_appName->setVisible(!media.appName.isEmpty());
    m_title->setText(media.title);
    m_artist->setText(media.artist);

    auto* progress = static_cast<ProgressCapsules*>(m_progress);
    progress->setTint(accent);
    progress->setFraction(progressFraction(media));
    m_elapsed->setText(media.elapsedText());
    m_duration->setText(media.durationText());

    // Only the player named by musicBundleID has the loved scripts, so only its tracks can be
    // loved.
    const bool canLove = media.appBundleIdentifier == MediaScripts::musicBundleID;
    const bool loved = m_media->isLoved();
    m_love->setSymbol(loved ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    // A loved track gets lovedColor and any other gets secondary; loved is read even when the
    // button will be disabled.
    QColor loveTint = loved ? lovedColor : NotchColors::secondary();
    // A disabled button draws at half opacity, so this gives 0.3 in all.
    if (!canLove)
        loveTint.setAlphaF(float(disabledLoveOpacity * 2));
    m_love->setTint(loveTint);
    m_love->setEnabled(canLove);
    // The tool tip explains why a disabled button does nothing.
    m_love->setToolTip(canLove ? QStringLiteral("Love")
                               : QStringLiteral("Not supported for this app"));

    m_playPause->setSymbol(media.isPlaying ? QStringLiteral("pause.fill")
                                           : QStringLiteral("play.fill"));
    m_playPause->setLabel(media.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_playPause->setTint(accent);
}

void NowPlayingView::refreshVolume() {
    // With no audio manager, or no volume from it, the view shows 0 and the muted speaker.
    showVolume(m_audio ? m_audio->volume().value_or(0) : 0);
}

void NowPlayingView::showVolume(double volume) {
    // The value is kept within 0...1 before use, so the slider and the speaker symbol agree;
    // exactly 0 picks the slashed speaker.
    m_volume = SafeNumber::clamp(volume, 0, 1, 0);
    m_volumeSlider->setValue(m_volume);
    m_speaker->setPixmap(Symbols::pixmap(m_volume > 0 ? QStringLiteral("speaker.fill")
                                                      : QStringLiteral("speaker.slash.fill"),
                                         QSize(kSpeakerSymbolSize, kSpeakerSymbolSize),
                                         NotchColors::secondary(), devicePixelRatioF()));
}

// Sends the dragged value to the device when there is one, then shows it without waiting for
// volumeChanged.
void NowPlayingView::volumeEdited(double volume) {
    if (m_audio)
        m_audio->setVolume(volume);
    showVolume(volume);
}

// Returns the view as a plain QWidget; when a parent is given, the parent owns it as with any
// QWidget.
QWidget* makeNowPlayingView(MediaManager* media, AudioOutput* audio, ThemeManager* theme,
                            QWidget* parent) {
    return new NowPlayingView(media, audio, theme, parent);
}
