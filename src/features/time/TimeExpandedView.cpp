/*
 * Builds the clock panel as a vertical stack between two stretches: a header with the local time,
 * date and zone, a faint divider, and a row widget with one column per nearby zone. refresh runs
 * once at construction and again on each currentTimeChanged from the manager. It rewrites the
 * header texts, rebuilds the row's columns only when the ordered list of zone ids differs from the
 * one last shown, and then fills in each column's time and offset. Columns are found again by
 * their "zoneID" property, so those values have to match the ids of the manager's entries.
 */
#include "features/time/TimeExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/time/TimeManager.h"
#include "ui/Fonts.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"
#include "ui/ShrinkingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using Fonts::systemFont;

// Labels::text makes the label with the name, font and colour; here it is also centred in its
// space.
QLabel* textLabel(const QString& name, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* label = Labels::text(name, font, colour, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A hairline of faint white.
class Divider final : public QWidget {
public:
    // A 1 px high bar that fills the width. autoFillBackground is needed so the Window colour of
    // the palette, white at dividerOpacity, is actually painted.
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("divider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAutoFillBackground(true);
        QColor colour(Qt::white);
        colour.setAlphaF(float(TimeExpandedView::dividerOpacity));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
};

} // namespace

TimeExpandedView::TimeExpandedView(TimeManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("timePanel"));
    // The stretches added before and after the content keep it centred vertically, however tall
    // the panel is.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(headerSpacing);
    m_time =
        textLabel(QStringLiteral("localTime"), systemFont(timeSize, QFont::Bold), Qt::white, this);
    m_date = textLabel(QStringLiteral("localDate"), systemFont(dateSize), NotchColors::secondary(),
                       this);
    m_zone =
        textLabel(QStringLiteral("localZone"), systemFont(zoneSize), NotchColors::tertiary(), this);
    header->addWidget(m_time);
    header->addWidget(m_date);
    header->addWidget(m_zone);
    stack->addLayout(header);

    auto* dividerRow = new QHBoxLayout;
    // Insets the divider by dividerPadding on the left and right.
    dividerRow->setContentsMargins(dividerPadding, 0, dividerPadding, 0);
    dividerRow->addWidget(new Divider(this));
    stack->addLayout(dividerRow);

    // The row's only direct children are the zone columns; their labels are children of the
    // columns. This lets zoneColumn search direct children alone.
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("zoneRow"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    stack->addWidget(m_row);
    stack->addStretch(1);

    // The first refresh fills the panel before any tick arrives.
    connect(m_manager, &TimeManager::currentTimeChanged, this, &TimeExpandedView::refresh);
    refresh();
    ShownWatch::attach(this, m_manager->watchers());
}

QWidget* TimeExpandedView::zoneColumn(const QString& id) const {
    // A linear scan that returns the first column whose "zoneID" equals id.
    for (QWidget* column : m_row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (column->property("zoneID").toString() == id)
            return column;
    }
    return nullptr;
}

void TimeExpandedView::refresh() {
    m_time->setText(m_manager->localTimeString());
    m_date->setText(m_manager->localDateString());
    m_zone->setText(m_manager->localTimezoneString());

    // The time is read once, so every column is worked out from the same instant.
    const QDateTime now = m_manager->currentTime();
    const QList<WorldClockEntry> entries = m_manager->surroundingTimezones();
    QStringList ids;
    for (const WorldClockEntry& entry : entries)
        ids.append(entry.id);
    // The comparison covers order as well, so the same ids in a new order also rebuild the row.
    if (ids != m_zoneIDs) {
        // The set of nearby zones changes only with a daylight-saving turn.
        while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const WorldClockEntry& entry : entries) {
            auto* column = new QWidget(m_row);
            column->setProperty("zoneID", entry.id);
            auto* lines = new QVBoxLayout(column);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(columnSpacing);
            // The city name is set only when the row is built, since it stays fixed for a given
            // zone id.
            auto* city = new ShrinkingLabel(column);
            city->setObjectName(QStringLiteral("city"));
            city->setFont(systemFont(citySize, QFont::Medium));
            city->setColor(NotchColors::secondary());
            city->setMinimumScale(cityMinimumScale);
            city->setText(entry.cityName);
            lines->addWidget(city);
            lines->addWidget(textLabel(QStringLiteral("time"),
                                       Fonts::monoFont(cityTimeSize, QFont::DemiBold), Qt::white,
                                       column));
            lines->addWidget(textLabel(QStringLiteral("offset"), systemFont(offsetSize),
                                       NotchColors::tertiary(), column));
            // Every column takes an equal share of the width.
            column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_rowLayout->addWidget(column, 1);
        }
        // Remembered so the next refresh can tell whether the zones changed.
        m_zoneIDs = ids;
    }
    // Each entry has a column, because the row was just synchronised with these same ids. The
    // "time" and "offset" children are looked up by the object names set above.
    for (const WorldClockEntry& entry : entries) {
        QWidget* column = zoneColumn(entry.id);
        column->findChild<QLabel*>(QStringLiteral("time"))->setText(entry.timeString(now));
        column->findChild<QLabel*>(QStringLiteral("offset"))->setText(entry.offsetLabel(now));
    }
}
