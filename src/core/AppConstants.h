#pragma once

#include <QColor>

// Fixed geometry of the notch panel (points) and a few shared constants.
namespace AppConstants {

namespace Notch {
inline constexpr double defaultWidth = 180;
inline constexpr double defaultHeight = 32;
inline constexpr double cornerRadius = 12;
inline constexpr double expandedWidth = 550;
inline constexpr double expandedHeight = 220;
inline constexpr double fullExpandedHeight = 390;
inline constexpr double hoverPadding = 130;
inline constexpr double hoverExtraHeight = 36;
inline constexpr double topFlareInset = 8;
inline constexpr double topOffset = 0;
} // namespace Notch

// The hover bar's layout around the camera notch, in points: the notch views
// lay it out with these and the hover layout sizes its wings with them.
namespace HoverBar {
inline constexpr double sidePadding = 4;
inline constexpr double leftWingSpacing = 4;
inline constexpr double rightWingSpacing = 8;
inline constexpr double rightWingTrailingPadding = 4;
inline constexpr double notchGapExtra = 8;
inline constexpr double bottomRowSpacing = 10;
// The padding a tap target adds on each side of a widget.
inline constexpr double tapTargetPadding = 4;
} // namespace HoverBar

namespace FileShelf {
inline constexpr double iconSize = 40;
} // namespace FileShelf

namespace HUD {
inline constexpr double sliderWidth = 200;
inline constexpr double sliderHeight = 6;
} // namespace HUD

namespace Theme {
inline QColor secondaryTextColor() {
    return QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
}
} // namespace Theme

} // namespace AppConstants
