#pragma once

#include <QString>
#include <QWidget>

class MarqueeText;
class MediaArtworkView;
class MediaManager;
class SymbolButton;

// The compact now-playing row of the media feature: a tiny cover, the
// scrolling "title - artist" and a play/pause button; nothing at all while
// nothing plays. It is the feature's collapsed view for feature hosts
// (makeMediaControlsView). The notch itself shows its own media hover widget
// instead, so nothing in the running program builds this view.
class MediaControlsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int sidePadding = 6;
    static constexpr double coverSide = 24;
    static constexpr double coverRadius = 4;
    static constexpr double coverSymbolSize = 10;
    static constexpr int titleFontSize = 11;
    static constexpr int titleMaximumWidth = 120;
    static constexpr double buttonSymbolSize = 11;

    explicit MediaControlsView(MediaManager* manager, QWidget* parent = nullptr);

    // The title line: title, " - " and the artist.
    static QString titleLine(const QString& title, const QString& artist);

private:
    void refresh();

    MediaManager* m_manager;
    QWidget* m_row = nullptr;
    MediaArtworkView* m_cover = nullptr;
    MarqueeText* m_title = nullptr;
    SymbolButton* m_playPause = nullptr;
};

// The media feature's collapsed view, owned by `parent`.
QWidget* makeMediaControlsView(MediaManager* manager, QWidget* parent);
