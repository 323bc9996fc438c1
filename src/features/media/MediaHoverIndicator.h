#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AudioVisualizer;
class FrameTimer;
class MarqueeText;
class MediaArtworkView;
class MediaManager;
class NotchState;
class QHBoxLayout;
class QMenu;
class SymbolButton;

// The hover bar's now-playing widget: the cover (or a note symbol), a
// play/pause button, the bar visualiser while playing and the scrolling
// "title — artist". It handles its own taps: the button plays and pauses and
// leaves the bar as it is; a tap on the cover or the title expands the panel
// (on the media panel when the user's setting says so). Taps on the gaps and
// on the visualiser are left to the bar. Its context menu opens the playing
// application; with no application to open, the right-click is left to the
// notch around it.
class MediaHoverIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 4;
    static constexpr double artworkSide = 18;
    static constexpr double artworkRadius = 4;
    static constexpr double noteSymbolSize = 12;
    static constexpr double noteOpacity = 0.6;
    static constexpr int buttonSide = 20;
    static constexpr double buttonSymbolSize = 11;
    static constexpr int visualizerWidth = 20;
    static constexpr int visualizerHeight = 16;
    static constexpr int titleSize = 11;

    MediaHoverIndicator(MediaManager* media, NotchState* state, QWidget* parent = nullptr);

    // Title, a space, an em dash, a space and the artist.
    static QString titleLine(const QString& title, const QString& artist);

    // The menu of the last secondary click while it is open; nullptr when
    // that click had nothing to offer.
    QMenu* contextMenu() const;
    // The one timer the title's scrolling and the visualiser's bars move on.
    FrameTimer* frameTimer() const { return m_frames; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    MediaManager* m_media;
    QPointer<NotchState> m_state;
    QHBoxLayout* m_row = nullptr;
    MediaArtworkView* m_artwork = nullptr;
    SymbolButton* m_playPause = nullptr;
    AudioVisualizer* m_visualizer = nullptr;
    MarqueeText* m_title = nullptr;
    FrameTimer* m_frames = nullptr;
    QObject* m_pressed = nullptr;
    QPointer<QMenu> m_menu;
};
