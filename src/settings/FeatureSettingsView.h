#pragma once

#include "settings/FeatureSettingsRow.h"
#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class UserDefaults;

// The "Features" settings page, built from a table of rows (FeatureSettingsRow):
// the feature switches whose managers exist, each switching its feature on or
// off at once, and the features' options. Rows are grouped in sections in
// table order; a section without rows is not shown.
//
// When the page appears it reads the camera, calendar and location
// permissions again; until then every permission counts as not determined.
// From its first appearance on, the calendar row also follows what the
// calendar store learns later (authorizationStatusChanged).
// On a machine without a camera the camera notice says "No camera detected"
// and offers no button. Without a position service (location "restricted")
// the Weather switch and its options stay, with the line "<key>Unavailable"
// under the switch: saved cities need no position. The calendar notice says
// what keeps the calendars from being read (the folder that cannot be read,
// or the calendar reader that cannot be loaded) and offers no button: there
// is no permission to grant.
//
// Child widgets carry object names: a switch is named after its key, its
// permission notice "<key>Denied" (holding "deniedCaption" and, where there
// is a permission to grant, "openSettingsButton"); each option row is named
// by its own factory.
class FeatureSettingsView final : public QWidget {
    Q_OBJECT
public:
    // The page's rows in the order they are shown.
    static QList<FeatureSettingsRow> standardRows();

    // A switch on a Boolean key that reads anything but a stored Boolean as
    // on; named after the key.
    static QCheckBox* moduleToggle(UserDefaults* defaults, const QString& key, const QString& title,
                                   QWidget* parent);

    FeatureSettingsView(const Managers& managers, const SettingsContext& context,
                        QWidget* parent = nullptr);
    FeatureSettingsView(const Managers& managers, const SettingsContext& context,
                        const QList<FeatureSettingsRow>& rows, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Shown {
        FeatureSettingsRow row;
        QWidget* widget = nullptr;
        QCheckBox* toggle = nullptr; // switch rows
        QWidget* denied = nullptr;   // switch rows with a permission
        QLabel* deniedCaption = nullptr;
        QWidget* openSettings = nullptr;
        QWidget* unavailable = nullptr; // switch rows with the location permission
    };

    QWidget* switchRow(const FeatureSettingsRow& row, QWidget* parent, Shown& shown);
    bool switchIsOn(const FeatureSettingsRow& row) const;
    bool isDenied(FeatureSettingsRow::Permission permission) const;
    // What the notice of a denied permission says.
    QString deniedCaption(FeatureSettingsRow::Permission permission) const;
    // No device to ask access for (a camera row on a machine without one).
    bool isMissing(FeatureSettingsRow::Permission permission) const;
    void keyChanged(const QString& key);
    void refreshRows();
    void readPermissions();
    void readCalendarPermission();

    Managers m_managers;
    SettingsContext m_context;
    QList<Shown> m_rows;
    bool m_cameraDenied = false;
    bool m_cameraMissing = false;
    bool m_calendarDenied = false;
    // What keeps the calendars from being read, when known.
    QString m_calendarProblem;
    bool m_followsCalendar = false;
    bool m_locationDenied = false;
    bool m_locationUnavailable = false;
};
