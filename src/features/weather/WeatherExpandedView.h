#pragma once

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QWidget>

#include <functional>
#include <utility>

class ElidedLabel;
class QLabel;
class QTimer;
class SymbolButton;
class WeatherManager;
struct WeatherData;

// The weather panel. With a reading of the shown place: the reading on a
// gradient chosen by its weather code, with a large faint symbol behind it:
// the condition symbol and the temperature, the description and the place,
// three chips (felt temperature, humidity, wind). A value no place on Earth
// could have reads "--". Without a reading, a status line in its place: the
// place's name with a progress sign and "Loading weather..." while its fetch
// runs, or "Weather unavailable" once it failed; and without any place, what
// to do about it (add a city in Settings). Below either, a row with the place
// pager (chevrons and one dot per place, shown when there are saved cities),
// a refresh button and, with a reading, how long ago it arrived. The age text
// follows the clock while the panel is on screen.
//
// Child names: "weatherContent", "weatherReading" (holding "temperature",
// "description", "place", "feelsChip", "humidityChip", "windChip"),
// "weatherStatus" (holding "loadingIndicator", "statusSymbol", "statusText",
// "statusDetail", "statusPlace"), "locationControls", "previousLocation",
// "pageDots", "nextLocation", "refreshButton", "updatedAgo".
class WeatherExpandedView final : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr double gradientOpacity = 0.35;
    static constexpr double cornerRadius = 10;
    static constexpr int watermarkSize = 64;
    static constexpr double watermarkOpacity = 0.08;
    static constexpr int contentMargin = 10;
    static constexpr int chipGap = 8;

    // Without a clock, the system clock.
    explicit WeatherExpandedView(WeatherManager* manager, Clock now = {},
                                 QWidget* parent = nullptr);

    // "Updated " and the time since `lastUpdated` as every view tells it
    // ("just now", "20 min ago", "2 h ago"); a time still to come is "just now".
    static QString updatedAgoString(const QDateTime& lastUpdated, const QDateTime& now);
    // The two colours of the gradient, from the top-leading corner.
    static std::pair<QColor, QColor> gradientColors(qint64 weatherCode, bool isDay);

    bool isShowingLoading() const;
    bool isShowingReading() const;
    // The texts and values on screen.
    QString temperatureText() const;
    QString descriptionText() const;
    QString placeText() const; // empty when no place is shown
    // The status line's texts; empty while a reading is shown.
    QString statusText() const;
    QString statusDetailText() const;
    QString chipValue(const QString& chipName) const;
    QString updatedAgoText() const;
    int pageDotCount() const;
    int currentPageDot() const;
    // Where the large faint condition symbol is drawn, in the coordinates of
    // "weatherContent" (the chips' parent); empty when it is not drawn.
    QRect conditionSymbolRect() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showReading(const WeatherData& weather);
    void showStatus(const WeatherData& weather);
    void showAge();

    WeatherManager* m_manager;
    Clock m_now;
    QWidget* m_content;
    QWidget* m_reading;
    QWidget* m_status;
    QWidget* m_loadingIndicator;
    QLabel* m_statusSymbol;
    QLabel* m_statusText;
    QLabel* m_statusDetail;
    ElidedLabel* m_statusPlace;
    QString m_statusSymbolName;
    QLabel* m_icon;
    QLabel* m_temperature;
    QLabel* m_description;
    ElidedLabel* m_place;
    QWidget* m_feelsChip;
    QWidget* m_humidityChip;
    QWidget* m_windChip;
    QWidget* m_locationControls;
    QWidget* m_pageDots;
    QLabel* m_updatedAgo;
    QTimer* m_ageTimer;
    QString m_iconName;
};
