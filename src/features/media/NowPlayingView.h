#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class AnimatedSlider;
class AudioOutput;
class AudioVisualizer;
class ElidedLabel;
class MediaArtworkView;
class MediaManager;
class QLabel;
class SymbolButton;
class ThemeManager;
struct MediaInfo;

// The media feature's own now-playing panel: the cover (with the bar
// visualiser over it while playing), the application name, title and artist,
// a progress bar with elapsed and total time, the controls (love, previous,
// play/pause, next, the audio output picker) and a volume row. While nothing
// plays it shows a short empty state. It fades in when it first comes on
// screen.
//
// It is the feature's expanded view for feature hosts (makeNowPlayingView).
// The notch shows its own media panel instead, so nothing in the running
// program builds this view.
//
// The volume row works on the default output device: it shows that device's
// volume and sets it when the slider moves.
class NowPlayingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double artworkSide = 80;
    static constexpr double artworkRadius = 10;
    static constexpr int progressHeight = 4;
    static constexpr double disabledLoveOpacity = 0.3;
    static inline const QColor lovedColor = QColor(255, 45, 85); // the system pink

    NowPlayingView(MediaManager* media, AudioOutput* audio, ThemeManager* theme,
                   QWidget* parent = nullptr);

    // elapsed / duration while the duration is above 0, else 0; not limited
    // to 1, and 0 for a result that is not a finite number.
    static double progressFraction(const MediaInfo& media);

    // The tint of the play/pause symbol, the progress fill and the visualiser.
    QColor accentColor() const;
    // The volume the row shows, 0...1.
    double shownVolume() const { return m_volume; }

private:
    void refresh();
    void refreshVolume();
    void showVolume(double volume);
    void volumeEdited(double volume);

    MediaManager* m_media;
    QPointer<AudioOutput> m_audio;
    ThemeManager* m_theme;
    double m_volume = 0;

    QWidget* m_empty = nullptr;
    QWidget* m_content = nullptr;
    MediaArtworkView* m_artwork = nullptr;
    AudioVisualizer* m_visualizer = nullptr;
    ElidedLabel* m_appName = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_artist = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_duration = nullptr;
    SymbolButton* m_love = nullptr;
    SymbolButton* m_playPause = nullptr;
    QLabel* m_speaker = nullptr;
    AnimatedSlider* m_volumeSlider = nullptr;
};

// The media feature's expanded view, owned by `parent`.
QWidget* makeNowPlayingView(MediaManager* media, AudioOutput* audio, ThemeManager* theme,
                            QWidget* parent);
