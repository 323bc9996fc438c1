/*
 * Gathers the models and managers the notch's views read, all on one fresh settings file, and sets
 * the notch to 180 x 32.
 */
#pragma once

#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/Managers.h"
#include "support/UserDefaults.h"

// What the notch's views read, on a fresh settings file, with a 180 x 32 notch.
struct NotchViewFixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    ThemeManager theme{&defaults};
    HoverLayoutManager hoverLayout{&defaults};
    PanelOrderManager panelOrder{&defaults};

    NotchViewFixture() { state.setNotchSize(QSizeF(180, 32)); }

    // The Managers hold pointers into this fixture, so the fixture must outlive every copy.
    Managers managers() {
        Managers managers;
        managers.defaults = &defaults;
        managers.notchState = &state;
        managers.themeManager = &theme;
        managers.hoverLayoutManager = &hoverLayout;
        managers.panelOrderManager = &panelOrder;
        return managers;
    }
};
