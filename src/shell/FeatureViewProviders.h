#pragma once

#include "protocols/FeatureModule.h"
#include "shell/Managers.h"

// The views the media, weather, calendar and file-shelf features offer
// through the view protocols. The managers publish data and include no view;
// each of these pairs a manager with the views that show it. The shell's
// panel table builds the weather, calendar and file-shelf panels through
// them; the hover bar has widgets of its own (HoverWidgetViews), so the
// compact views and the media panel offered here are not on the notch.

class MediaViewProvider final : public CollapsedViewProvider, public ExpandedViewProvider {
public:
    explicit MediaViewProvider(const Managers& managers) : m_managers(managers) {}
    // Something is playing (a track with a title).
    bool hasCollapsedContent() const override;
    // The compact transport controls.
    QWidget* collapsedView(QWidget* parent) override;
    // The now-playing view with artwork, progress, controls and volume.
    QWidget* expandedView(QWidget* parent) override;

private:
    Managers m_managers;
};

class WeatherViewProvider final : public CollapsedViewProvider, public ExpandedViewProvider {
public:
    explicit WeatherViewProvider(const Managers& managers) : m_managers(managers) {}
    // The weather of a named place has arrived.
    bool hasCollapsedContent() const override;
    // The condition symbol and the temperature.
    QWidget* collapsedView(QWidget* parent) override;
    // The weather panel.
    QWidget* expandedView(QWidget* parent) override;

private:
    Managers m_managers;
};

class CalendarViewProvider final : public CollapsedViewProvider, public ExpandedViewProvider {
public:
    explicit CalendarViewProvider(const Managers& managers) : m_managers(managers) {}
    // An event is in progress or still to come.
    bool hasCollapsedContent() const override;
    // The next event on one line.
    QWidget* collapsedView(QWidget* parent) override;
    // The calendar panel.
    QWidget* expandedView(QWidget* parent) override;

private:
    Managers m_managers;
};

class FileShelfViewProvider final : public ExpandedViewProvider {
public:
    explicit FileShelfViewProvider(const Managers& managers) : m_managers(managers) {}
    // The shelf's grid.
    QWidget* expandedView(QWidget* parent) override;

private:
    Managers m_managers;
};
