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

// The weather panel. While the first fetch runs with nothing to show yet, a
// progress sign over "Loading weather..."; otherwise the record the manager
// holds (fresh, cached or the placeholder) on a gradient chosen by its
// weather code, with a large faint symbol behind it: the condition symbol and
// the temperature, the description and the place, three chips (felt
// temperature, humidity, wind), and a row with the place pager (chevrons and
// one dot per place, shown when there are saved cities), a refresh button and
// how long ago the data arrived. The age text follows the clock while the
// panel is on screen.
//
// Child names: "loadingView", "weatherContent", "temperature", "description",
// "place", "feelsChip", "humidityChip", "windChip", "locationControls",
// "previousLocation", "pageDots", "nextLocation", "refreshButton", "updatedAgo".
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

    // "Updated just now", "Updated 1 min ago", "Updated <m> min ago", m being
    // the whole minutes since `lastUpdated` (a time still to come is "just now").
    static QString updatedAgoString(const QDateTime& lastUpdated, const QDateTime& now);
    // The two colours of the gradient, from the top-leading corner.
    static std::pair<QColor, QColor> gradientColors(qint64 weatherCode, bool isDay);

    bool isShowingLoading() const;
    // The texts and values on screen.
    QString temperatureText() const;
    QString descriptionText() const;
    QString placeText() const; // empty when the place line is hidden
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
    void showAge();

    WeatherManager* m_manager;
    Clock m_now;
    QWidget* m_loading;
    QWidget* m_content;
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
