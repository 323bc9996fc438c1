#pragma once

class QAbstractScrollArea;
class QAbstractItemView;
class QScrollBar;

// The one scroll-bar look of the notch panels: a thin rounded handle of white
// at low opacity on no track, with no arrow buttons. Every scrolling list or
// grid in a panel takes it.
namespace ScrollBarStyle {

inline constexpr int thickness = 6;

// Styles both scroll bars of `area`.
void apply(QAbstractScrollArea* area);
// Styles one scroll bar.
void apply(QScrollBar* bar);
// The width a list lays its rows out at: its inside less a vertical scroll
// bar, whether one shows or not, so that rows keep their height when the bar
// comes or goes and never run under it.
int rowWidth(const QAbstractItemView* view);

} // namespace ScrollBarStyle
