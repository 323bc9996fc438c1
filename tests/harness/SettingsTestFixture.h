#pragma once

#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "fakes/FakeLoginItem.h"
#include "fakes/FakeWorkspace.h"
#include "features/updatechecker/UpdateChecker.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsSlider.h"
#include "shell/Managers.h"
#include "support/UserDefaults.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QSlider>
#include <QWidget>

#include <memory>

// The shared objects a settings page edits, on a fresh settings file.
struct SettingsTestFixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    QNetworkAccessManager network;
    NotchState notchState{&defaults};
    UpdateChecker updateChecker{&network};
    ThemeManager themeManager{&defaults};
    HoverLayoutManager hoverLayoutManager{&defaults};
    PanelOrderManager panelOrderManager{&defaults};
    FakeLoginItem loginItem;
    FakeWorkspace workspace;
    int bugReports = 0;

    SettingsTestFixture() { network.setProxy(QNetworkProxy::NoProxy); }

    Managers managers() {
        Managers m;
        m.defaults = &defaults;
        m.notchState = &notchState;
        m.updateChecker = &updateChecker;
        m.themeManager = &themeManager;
        m.hoverLayoutManager = &hoverLayoutManager;
        m.panelOrderManager = &panelOrderManager;
        return m;
    }

    SettingsContext context() {
        SettingsContext c;
        c.loginItem = &loginItem;
        c.workspace = &workspace;
        c.reportBug = [this] { ++bugReports; };
        return c;
    }
};

// The colour of the most opaque pixel of a label's picture.
inline QColor symbolColor(const QLabel* label) {
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
        }
    }
    return QColor(qRed(best), qGreen(best), qBlue(best));
}

// Clicks a check box on its indicator, which is always part of its click area.
inline void clickSwitch(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Whether two colours differ by at most one step in each channel.
inline bool nearColor(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

inline QColor textColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// The x, in `page`, at which each shown slider row's track ends.
inline QSet<int> trackEnds(QWidget* page) {
    QSet<int> ends;
    for (SettingsSlider* row : page->findChildren<SettingsSlider*>()) {
        if (row->isVisible())
            ends.insert(row->slider()->mapTo(page, QPoint(row->slider()->width(), 0)).x());
    }
    return ends;
}
