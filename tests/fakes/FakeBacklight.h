#pragma once

#include "platform/Backlight.h"

// A Backlight whose device and level a test sets; `announcing` makes it a
// device that announces its changes (setLevel() then raises
// brightnessChanged() while watched).
class FakeBacklight final : public Backlight {
    Q_OBJECT
public:
    using Backlight::Backlight;

    bool hasDevice() const override { return device; }
    std::optional<double> brightness() const override { return device ? level : std::nullopt; }
    bool announcesChanges() const override { return announcing; }
    void startWatching() override { watching = true; }
    void stopWatching() override { watching = false; }

    // A device appears (with its level) or goes away, as the real layer
    // reports it: the watch of the old one ends.
    void setDevice(bool present, std::optional<double> value = std::nullopt) {
        device = present;
        level = value;
        watching = false;
        Q_EMIT deviceChanged();
    }

    void setLevel(std::optional<double> value) {
        level = value;
        if (watching)
            Q_EMIT brightnessChanged();
    }

    bool device = true;
    bool announcing = false;
    bool watching = false;
    std::optional<double> level = 0.5;
};
