#pragma once

// Parameters of a spring animation, in the terms designers use: the response
// (seconds for one undamped oscillation) and the damping fraction (1 is
// critically damped, below 1 overshoots).
struct Spring {
    double response = 0.3;
    double dampingFraction = 0.92;
    double blendDuration = 0;

    bool operator==(const Spring&) const = default;
};
