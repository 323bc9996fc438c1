#pragma once

class QPainter;
class QRectF;

// The soft ends of a line of text that runs on past its frame: instead of
// being cut mid-letter at the frame's left and right edges, the text fades
// out over a short stretch towards each of them.
namespace EdgeFade {

// The stretch, in points, over which the text fades out at each end.
inline constexpr double width = 10;

// Fades what `painter` has drawn into `area` towards its left and right
// edges: fully kept `fadeWidth` points inside each edge, gone at the edge.
// The painter must draw on a surface of its own with an alpha channel (a
// layer that is then drawn onto the view), since the fade takes away
// coverage rather than painting over it. A fade wider than half the area
// meets in the middle.
void apply(QPainter& painter, const QRectF& area, double fadeWidth = width);

} // namespace EdgeFade
