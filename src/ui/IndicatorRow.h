#pragma once

#include <QHBoxLayout>
#include <QWidget>

// The row of a small indicator of the notch: its parts side by side,
// `spacing` apart, with no margin, the indicator as large as they are.
inline QHBoxLayout* indicatorRow(QWidget* indicator, int spacing) {
    indicator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(indicator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setSizeConstraint(QLayout::SetFixedSize);
    return row;
}
