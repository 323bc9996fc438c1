/*
 * Computes the panel's size for each expanded state from the measured notch size and hover wing,
 * and supplies the spring used for panel switches. Where a measurement is absent or unusable, the
 * AppConstants defaults are used instead.
 */
#include "core/NotchAnimator.h"

#include "core/AppConstants.h"

#include <cmath>
#include <limits>

namespace NotchAnimator {

namespace {

// A negative or non-finite measurement falls back to the default, while zero is kept as measured.
double measuredOr(double value, double fallback) {
    return std::isfinite(value) && value >= 0 ? value : fallback;
}

// A wider notch can give a negative wing (the wings shrink so that the hover
// bar stays within the expanded width), so only the total is bounded below.
double nonNegativeFinite(double value) {
    if (std::isnan(value) || value < 0)
        return 0;
    // An infinite sum is capped at the largest double so that the size stays finite.
    return std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

} // namespace

QSizeF sizeForState(NotchExpandedState state, std::optional<QSizeF> actualNotchSize,
                    std::optional<double> hoverPadding) {
    using namespace AppConstants::Notch;
    const QSizeF given = actualNotchSize.value_or(QSizeF(defaultWidth, defaultHeight));
    const double baseWidth = measuredOr(given.width(), defaultWidth);
    const double baseHeight = measuredOr(given.height(), defaultHeight);
    // The flare inset is added on both sides of the panel.
    const double flare = 2 * topFlareInset;

    switch (state) {
    case NotchExpandedState::collapsed:
        return QSizeF(baseWidth, baseHeight);
    case NotchExpandedState::hovering: {
        const double defaultWing = AppConstants::Notch::hoverPadding;
        double wing = hoverPadding.value_or(defaultWing);
        if (!std::isfinite(wing))
            wing = defaultWing;
        // With the header's defaults (notch 180, wing 130), the width is 180 + 260 + flare. A wing
        // of -100 with a narrow notch can make the sum negative, and it is then clamped to 0.
        return QSizeF(nonNegativeFinite(baseWidth + 2 * wing + flare),
                      nonNegativeFinite(baseHeight + hoverExtraHeight));
    }
    // Both expanded states ignore the measured notch and take fixed widths.
    case NotchExpandedState::expanded:
        return QSizeF(expandedWidth + flare, expandedHeight);
    case NotchExpandedState::fullExpanded:
        return QSizeF(expandedWidth + flare, fullExpandedHeight);
    }
    // This is reached only for a state value outside the enumerators.
    return QSizeF(baseWidth, baseHeight);
}

Spring panelSwitch() {
    return Spring{0.3, 0.92, 0};
}

} // namespace NotchAnimator
