#pragma once

#include <optional>

class QWidget;

// Where a view's line of text stands, so that views side by side can put
// their texts on one baseline.
namespace TextBaseline {

// A widget that draws its own text names its baseline, in pixels from its
// own top, with this property.
inline constexpr const char* property = "textBaseline";

// The baseline of the first text the view shows (itself or a visible child):
// a label's as the label aligns its line, an ElidedLabel's first line, or
// what a widget names with `property`; in the view's coordinates. Nothing
// when the view shows no text.
std::optional<double> of(const QWidget* view);

} // namespace TextBaseline
