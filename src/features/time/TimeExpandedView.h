#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class TimeManager;

// The clock panel: the local time with seconds, the date and the local zone
// with its offset, a thin divider, and a row of up to five nearby zones, each
// with its city, time and offset, sharing the width equally. It has no
// controls and follows every tick of the clock; while the clock is stopped
// it shows the last time reached.
class TimeExpandedView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr int headerSpacing = 2;
    static constexpr int timeSize = 30;
    static constexpr int dateSize = 13;
    static constexpr int zoneSize = 11;
    static constexpr int dividerPadding = 8;
    static constexpr double dividerOpacity = 0.1;
    static constexpr int columnSpacing = 2;
    static constexpr int citySize = 9;
    static constexpr double cityMinimumScale = 0.7;
    static constexpr int cityTimeSize = 12;
    static constexpr int offsetSize = 8;

    explicit TimeExpandedView(TimeManager* manager, QWidget* parent = nullptr);

    // The zone ids of the row, in the order shown.
    QStringList shownZoneIDs() const { return m_zoneIDs; }
    // The column of a zone id; nullptr when it is not in the row.
    QWidget* zoneColumn(const QString& id) const;

private:
    void refresh();

    TimeManager* m_manager;
    QLabel* m_time = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_zone = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QStringList m_zoneIDs;
};
