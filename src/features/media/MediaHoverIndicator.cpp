/*
 * Builds the hover bar's now-playing row and routes its input. Cover, play/pause button and
 * marquee title are made once; the visualiser is made when playback starts and deleted when it
 * stops, and it shares the title's FrameTimer. Presses on the cover and the title are caught by an
 * event filter and turned into taps that expand the notch to the media panel; the button talks to
 * the MediaManager. A right-click builds a fresh menu when the manager offers an application to
 * open and otherwise passes the event on.
 */
#include "features/media/MediaHoverIndicator.h"

#include "features/media/AudioVisualizer.h"
#include "features/media/FrameTimer.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaManager.h"
#include "features/media/MediaMenus.h"
#include "models/NotchState.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/SymbolButton.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>

namespace {

QColor noteColor() {
    QColor colour(Qt::white);
    // Alpha 0.6 on white, so the placeholder note is a dimmed white on the notch.
    colour.setAlphaF(float(MediaHoverIndicator::noteOpacity));
    return colour;
}

} // namespace

MediaHoverIndicator::MediaHoverIndicator(MediaManager* media, NotchState* state, QWidget* parent)
    : QWidget(parent), m_media(media), m_state(state) {
    setObjectName(QStringLiteral("mediaHoverIndicator"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);

    m_artwork = new MediaArtworkView(artworkSide, artworkRadius,
                                     MediaArtworkView::Placeholder{QStringLiteral("music.note"),
                                                                   noteSymbolSize, noteColor(),
                                                                   std::nullopt},
                                     this);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    // The filter (eventFilter below) turns a press and release on the cover into a tap.
    m_artwork->installEventFilter(this);
    // A tap on the cover opens the media panel: a button for assistive tools.
    Accessibility::describe(m_artwork,
                            {.role = QAccessible::Button,
                             .name = [] { return ActivePanels::label(ActivePanel::media); },
                             .press =
                                 [this] {
                                     // m_state is a QPointer, so the action does nothing once the
                                     // notch state is gone.
                                     if (m_state)
                                         m_state->expandToPanel(ActivePanel::media);
                                 }});
    m_row->addWidget(m_artwork, 0, Qt::AlignVCenter);

    m_playPause = new SymbolButton(QStringLiteral("play.fill"), buttonSymbolSize, Qt::white,
                                   QStringLiteral("Play"), this);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    m_playPause->setFixedSize(buttonSide, buttonSide);
    connect(m_playPause, &QAbstractButton::clicked, m_media, &MediaManager::playPause);
    m_row->addWidget(m_playPause, 0, Qt::AlignVCenter);

    m_title =
        new MarqueeText(QString(), Fonts::systemFont(titleSize, QFont::Medium), Qt::white, this);
    m_title->setObjectName(QStringLiteral("title"));
    // The title and the visualiser move on one frame timer.
    m_frames = new FrameTimer(this);
    m_title->setFrameTimer(m_frames);
    // The first of the row to give up width when the zone is short of room.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The title gets the same tap handling as the cover.
    m_title->installEventFilter(this);
    m_row->addWidget(m_title, 0, Qt::AlignVCenter);

    connect(m_media, &MediaManager::currentMediaChanged, this, &MediaHoverIndicator::refresh);
    refresh();
}

QString MediaHoverIndicator::titleLine(const QString& title, const QString& artist) {
    return title + QStringLiteral(" \u2014 ") + artist;
}

void MediaHoverIndicator::refresh() {
    const MediaInfo& media = m_media->currentMedia();
    m_artwork->setImage(media.artwork);
    m_playPause->setSymbol(media.isPlaying ? QStringLiteral("pause.fill")
                                           : QStringLiteral("play.fill"));
    m_playPause->setLabel(media.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The visualiser exists only while playing: created on the change to playing, deleted on the
    // change to paused, untouched otherwise.
    if (media.isPlaying && !m_visualizer) {
        m_visualizer = new AudioVisualizer(true, true, std::nullopt, this);
        m_visualizer->setObjectName(QStringLiteral("visualizer"));
        m_visualizer->setFrameTimer(m_frames);
        // The hover bar lies on the black notch.
        m_visualizer->setBackdrop(QColor(Qt::black));
        m_visualizer->setFixedSize(visualizerWidth, visualizerHeight);
        // Inserted at the title's index, so the order is cover, button, visualiser, title.
        m_row->insertWidget(m_row->indexOf(m_title), m_visualizer, 0, Qt::AlignVCenter);
        m_visualizer->show();
    } else if (!media.isPlaying && m_visualizer) {
        // Deleting the widget also takes it out of the layout; the pointer is reset so the next
        // play builds a new one.
        delete m_visualizer;
        m_visualizer = nullptr;
    }
    m_title->setText(titleLine(media.title, media.artist));
    // The row's width hint changes with the visualiser and the title, so the parent layout must
    // ask again.
    updateGeometry();
}

bool MediaHoverIndicator::eventFilter(QObject* watched, QEvent* event) {
    // Only the cover and the title are handled here; every other object gets the default
    // filtering.
    if (watched != m_artwork && watched != m_title)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press arms a tap; any other button clears it, so a later left release alone
        // does not count. Returning true keeps the press from reaching the bar.
        m_pressed = mouse->button() == Qt::LeftButton ? watched : nullptr;
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // A tap needs the release on the same widget that took the left press, and inside its
        // rectangle: pressing the cover and dragging off it cancels.
        const bool tapped = m_pressed == watched && mouse->button() == Qt::LeftButton &&
                            widget->rect().contains(mouse->position().toPoint());
        m_pressed = nullptr;
        mouse->accept();
        if (tapped)
            if (m_state)
                m_state->expandToPanel(ActivePanel::media);
        return true;
    }
    // Double-clicks on the cover and title are swallowed so the bar behind does not act on them.
    case QEvent::MouseButtonDblClick:
        event->accept();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

QMenu* MediaHoverIndicator::contextMenu() const {
    return m_menu;
}

void MediaHoverIndicator::contextMenuEvent(QContextMenuEvent* event) {
    // Only one menu at a time: closing the old one deletes it (WA_DeleteOnClose), and the QPointer
    // then reads null.
    if (m_menu)
        m_menu->close();
    const std::optional<QString> openText = MediaMenus::openInAppText(*m_media);
    // Ignoring lets the event go on to the parent widget.
    if (!openText) {
        // Nothing of its own to offer: the notch around it offers its menu.
        event->ignore();
        return;
    }
    event->accept();
    m_menu = new QMenu(this);
    // The menu frees itself when closed, which clears m_menu through the QPointer.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = m_menu->addAction(*openText);
    connect(open, &QAction::triggered, m_media, &MediaManager::openSourceApp);
    // popup does not block; the menu stays reachable through contextMenu() until it closes.
    m_menu->popup(event->globalPos());
}
