#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class AnimatedSlider;
class ElidedLabel;
class MediaArtworkView;
class MediaManager;
class QLabel;
class QMenu;
class SymbolButton;
class ThemeManager;
struct MediaInfo;

// The expanded notch's media page: the track (cover, title, artist, album),
// a read-only progress bar, the elapsed and total time and the three
// transport buttons; "No media playing" while nothing plays. Its context menu
// opens the playing application; with no application to open, the menu of the
// panel around it shows instead. It keeps no state: everything shown follows
// the media and theme managers.
class MediaPanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr double artworkSide = 60;
    static constexpr double artworkRadius = 8;
    static constexpr int trackRowSpacing = 12;
    static constexpr int textSpacing = 4;
    static constexpr int titleSize = 14;
    static constexpr int artistSize = 12;
    static constexpr int albumSize = 11;
    static constexpr int progressHeight = 4;
    static constexpr int timeSize = 10;
    static constexpr int transportSpacing = 24;
    static constexpr int transportTopPadding = 4;
    static constexpr double skipSymbolSize = 16;
    static constexpr double playPauseSymbolSize = 22;
    static constexpr int emptySymbolSize = 24;
    static constexpr int emptyTextSize = 13;

    MediaPanelView(MediaManager* media, ThemeManager* theme, QWidget* parent = nullptr);

    // elapsed / duration while the duration is above 0, else 0; not limited
    // to 0...1 (the bar does that), 0 for a result that is not a number.
    static double progress(const MediaInfo& media);

    // The colour of the progress fill and the play/pause symbol.
    QColor tintColor() const;
    // Whether the track layout shows (a title is there).
    bool isShowingTrack() const;
    // The menu of the last secondary click while it is open; nullptr when
    // that click had nothing to offer.
    QMenu* contextMenu() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    MediaManager* m_media;
    ThemeManager* m_theme;

    QWidget* m_track = nullptr;
    QWidget* m_empty = nullptr;
    MediaArtworkView* m_artwork = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_artist = nullptr;
    ElidedLabel* m_album = nullptr;
    AnimatedSlider* m_progress = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_duration = nullptr;
    SymbolButton* m_playPause = nullptr;
    QPointer<QMenu> m_menu;
};
