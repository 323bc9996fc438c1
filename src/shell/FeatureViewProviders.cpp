/*
 * Builds the views that the media, weather, calendar and file-shelf providers hand out. Each
 * provider keeps its own copy of the shell's Managers. On each request it constructs a new widget
 * for the given parent, passing in the managers that view reads. The collapsed-content checks
 * defer to HoverWidgetVisibility under the feature's hover id, so a provider reports content
 * exactly when that hover widget would show.
 */
#include "shell/FeatureViewProviders.h"

#include "features/calendar/CalendarCollapsedView.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/fileshelf/FileShelfView.h"
#include "features/media/MediaControlsView.h"
#include "features/media/NowPlayingView.h"
#include "features/weather/WeatherCollapsedView.h"
#include "features/weather/WeatherExpandedView.h"
#include "shell/HoverWidgetVisibility.h"

bool MediaViewProvider::hasCollapsedContent() const {
    // Same rule and id as the "media" hover widget, so this answer and the hover bar agree.
    return HoverWidgetVisibility::isVisible(m_managers, QStringLiteral("media"));
}

QWidget* MediaViewProvider::collapsedView(QWidget* parent) {
    // Each call constructs a new widget; asking twice gives two views.
    return new MediaControlsView(m_managers.mediaManager, parent);
}

QWidget* MediaViewProvider::expandedView(QWidget* parent) {
    return new NowPlayingView(m_managers.mediaManager, m_managers.audioOutput,
                              m_managers.themeManager, parent);
}

bool WeatherViewProvider::hasCollapsedContent() const {
    return HoverWidgetVisibility::isVisible(m_managers, QStringLiteral("weather"));
}

QWidget* WeatherViewProvider::collapsedView(QWidget* parent) {
    return new WeatherCollapsedView(m_managers.weatherManager, parent);
}

QWidget* WeatherViewProvider::expandedView(QWidget* parent) {
    // The empty braces pass a value-initialised second argument to the weather panel.
    return new WeatherExpandedView(m_managers.weatherManager, {}, parent);
}

bool CalendarViewProvider::hasCollapsedContent() const {
    return HoverWidgetVisibility::isVisible(m_managers, QStringLiteral("calendar"));
}

QWidget* CalendarViewProvider::collapsedView(QWidget* parent) {
    return new CalendarCollapsedView(m_managers.calendarManager, parent);
}

QWidget* CalendarViewProvider::expandedView(QWidget* parent) {
    return new CalendarExpandedView(m_managers.calendarManager, m_managers.calendarApplication,
                                    parent);
}

// The file shelf offers only an expanded view, so it has no collapsed-content check to answer.
QWidget* FileShelfViewProvider::expandedView(QWidget* parent) {
    return new FileShelfView(m_managers.fileShelfManager, m_managers.workspace,
                             m_managers.sharingServices, parent);
}
