#pragma once

#include "protocols/FeatureModule.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The three zones of the hover bar; the raw value is the case name.
enum class HoverWidgetPosition { leftWing, rightWing, bottomRow };

inline size_t qHash(HoverWidgetPosition position, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(position), seed);
}

namespace HoverWidgetPositions {

inline QString rawValue(HoverWidgetPosition position) {
    switch (position) {
    case HoverWidgetPosition::leftWing:
        return QStringLiteral("leftWing");
    case HoverWidgetPosition::rightWing:
        return QStringLiteral("rightWing");
    case HoverWidgetPosition::bottomRow:
        return QStringLiteral("bottomRow");
    }
    return {};
}

// Only the three raw values name a zone.
inline std::optional<HoverWidgetPosition> fromRawValue(const QString& raw) {
    if (raw == QLatin1String("leftWing"))
        return HoverWidgetPosition::leftWing;
    if (raw == QLatin1String("rightWing"))
        return HoverWidgetPosition::rightWing;
    if (raw == QLatin1String("bottomRow"))
        return HoverWidgetPosition::bottomRow;
    return std::nullopt;
}

inline const QList<HoverWidgetPosition>& allCases() {
    static const QList<HoverWidgetPosition> cases = {HoverWidgetPosition::leftWing,
                                                     HoverWidgetPosition::rightWing,
                                                     HoverWidgetPosition::bottomRow};
    return cases;
}

} // namespace HoverWidgetPositions

// An add-on feature: a feature module that also names itself as a plug-in.
class NotchPlugin : public FeatureModule {
public:
    virtual QString pluginID() const = 0;
    virtual QString version() const = 0;
    virtual QString author() const = 0;
    // One sentence on what the plug-in does.
    virtual QString pluginDescription() const = 0;
    // The oldest program version the plug-in works with.
    virtual QString minimumAppVersion() const = 0;
};
