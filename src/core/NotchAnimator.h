#pragma once

#include "core/SpringAnimation.h"
#include "models/NotchEnums.h"

#include <QSizeF>

#include <optional>

// Panel sizes for each expanded state and the spring of panel switches.
namespace NotchAnimator {

// The panel size for a state. Without a notch size the default notch (180 × 32)
// is assumed; without a wing width the default hover wing (130).
// A notch dimension that is negative or not finite counts as unmeasured and a
// wing width that is not finite as absent; the result is always finite and
// never negative.
QSizeF sizeForState(NotchExpandedState state, std::optional<QSizeF> actualNotchSize = std::nullopt,
                    std::optional<double> hoverPadding = std::nullopt);

// Used when the expanded panel switches to another feature panel.
Spring panelSwitch();

} // namespace NotchAnimator
