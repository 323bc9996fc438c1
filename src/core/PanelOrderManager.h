#pragma once

#include "models/NotchEnums.h"
#include "support/JsonCodec.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class UserDefaults;

// The order of the feature panels in the expanded panel's tab bar and which
// of them are offered. Loaded once at creation from "panelTabBarOrder" and
// stored after every edit.
class PanelOrderManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QList<PanelOrderManager::PanelEntry> panelOrder READ panelOrder NOTIFY panelOrderChanged)

public:
    // One panel: its ActivePanel raw value, its place (0 first) and whether it is offered.
    struct PanelEntry {
        QString id;
        qint64 sortOrder = 0;
        bool isVisible = true;

        bool operator==(const PanelEntry&) const = default;

        QByteArray toJson() const {
            return JsonCodec::object({{"id", JsonCodec::string(id)},
                                      {"sortOrder", JsonCodec::integer(sortOrder)},
                                      {"isVisible", JsonCodec::boolean(isVisible)}});
        }

        // Every member is required.
        static std::optional<PanelEntry> fromJson(const QJsonValue& value) {
            JsonCodec::ObjectReader reader(value);
            PanelEntry entry;
            entry.id = reader.string("id");
            entry.sortOrder = reader.integer("sortOrder");
            entry.isVisible = reader.boolean("isVisible");
            if (!reader.ok())
                return std::nullopt;
            return entry;
        }
    };

    static inline const QString storeKey = QStringLiteral("panelTabBarOrder");

    explicit PanelOrderManager(UserDefaults* defaults, QObject* parent = nullptr);

    // The thirteen feature panels, all shown, in the built-in order; the
    // settings panel has no entry.
    static const QList<PanelEntry>& defaultOrder();

    // One entry per panel in stored order (sortOrder gives the display order).
    const QList<PanelEntry>& panelOrder() const { return m_panelOrder; }

    // The shown panels by ascending sortOrder; ties keep list order.
    QList<ActivePanel> visiblePanels() const;
    // Every entry, shown or hidden, ordered the same way.
    QList<PanelEntry> allPanelsSorted() const;

    // Moves entries; offsets count in allPanelsSorted(), the destination
    // before the move. Every panel is renumbered from 0 and the order stored.
    void reorder(const QList<int>& sourceOffsets, int destination);
    // Shows or hides a panel; an unknown identifier changes nothing.
    void toggleVisibility(const QString& id);
    void resetToDefaults();

Q_SIGNALS:
    void panelOrderChanged();

private:
    void loadOrder();
    void saveOrder();

    UserDefaults* m_defaults;
    QList<PanelEntry> m_panelOrder;
};
