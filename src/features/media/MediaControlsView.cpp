/*
 * Builds the compact now-playing row (cover, marquee title, play/pause button) and keeps it in
 * step with the MediaManager. The row sits between two stretches so it keeps its natural width;
 * refresh runs once at construction and then on every currentMediaChanged, hiding the whole row
 * while there is no title. The button calls the manager directly, and the resulting media change
 * swaps its symbol and label back through refresh.
 */
#include "features/media/MediaControlsView.h"

#include "extensions/NotchColors.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaManager.h"
#include "ui/SymbolButton.h"

#include <QFont>
#include <QHBoxLayout>

namespace {

// Shows the action the button would take: pause while playing, play otherwise.
QString playPauseSymbol(bool isPlaying) {
    return isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

} // namespace

MediaControlsView::MediaControlsView(MediaManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("mediaControlsRow"));
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(spacing);
    // The row keeps its natural width, centred in whatever room it gets.
    outer->addStretch(1);
    outer->addWidget(m_row);
    outer->addStretch(1);

    m_cover = new MediaArtworkView(
        coverSide, coverRadius,
        MediaArtworkView::Placeholder{QStringLiteral("music.note"), coverSymbolSize,
                                      NotchColors::secondary(), NotchColors::surface()},
        m_row);
    m_cover->setObjectName(QStringLiteral("cover"));
    row->addWidget(m_cover, 0, Qt::AlignVCenter);

    QFont font = this->font();
    font.setPixelSize(titleFontSize);
    m_title = new MarqueeText(QString(), font, NotchColors::accent(), m_row);
    m_title->setObjectName(QStringLiteral("title"));
    // Capping the width at 120 lets a longer title overflow the marquee, so it scrolls instead of
    // widening the row.
    m_title->setMaximumWidth(titleMaximumWidth);
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_title, 0, Qt::AlignVCenter);

    m_playPause = new SymbolButton(playPauseSymbol(false), buttonSymbolSize, NotchColors::accent(),
                                   QStringLiteral("Play"), m_row);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    // No state changes here: the manager's own snapshot update comes back through
    // currentMediaChanged and refresh.
    connect(m_playPause, &QAbstractButton::clicked, m_manager, &MediaManager::playPause);
    row->addWidget(m_playPause, 0, Qt::AlignVCenter);

    connect(m_manager, &MediaManager::currentMediaChanged, this, &MediaControlsView::refresh);
    // Without this first call the row would show an empty title and a play symbol until the first
    // media change.
    refresh();
}

QString MediaControlsView::titleLine(const QString& title, const QString& artist) {
    // "Song" and "Band" give "Song - Band"; an empty artist still leaves the separator, "Song - ".
    return title + QStringLiteral(" - ") + artist;
}

void MediaControlsView::refresh() {
    const MediaInfo& media = m_manager->currentMedia();
    // With no title the early return leaves the last cover and title in the hidden row; they are
    // replaced on the next track.
    m_row->setVisible(!media.title.isEmpty());
    if (media.title.isEmpty())
        return;
    m_cover->setImage(media.artwork);
    m_title->setText(titleLine(media.title, media.artist));
    m_playPause->setSymbol(playPauseSymbol(media.isPlaying));
    m_playPause->setLabel(media.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

// The view is owned by `parent` through Qt's object tree, not by the caller.
QWidget* makeMediaControlsView(MediaManager* manager, QWidget* parent) {
    return new MediaControlsView(manager, parent);
}
