#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QString>

#include <functional>

class QWidget;

// One row of the Features settings page: either a feature switch or an option
// that belongs to a feature. Rows are listed in the order the page shows
// them; a section appears where its first row is.
//
// A switch row is on the page only while `isPresent` says its manager exists.
// Its check box shows the stored Boolean of `key` (else `defaultValue`); a
// change by the user writes the key, then calls `apply` with the new value.
// A row that needs a permission shows, while that permission is denied or
// restricted, a notice in place of the switch (with an "Open Settings" button
// where there is a permission to grant). The position is the exception to
// "restricted": there it means no position service answered, which nothing in
// any settings could grant, and the switch stays with a line saying the
// position is unavailable.
//
// An option row shows the widget `makeOption` builds, indented unless
// `indented` is false. It is shown while the switch named by `key` is on, or
// always when that switch is not on the page.
struct FeatureSettingsRow {
    enum class Permission { none, camera, calendar, location };

    using Presence = std::function<bool(const Managers&)>;
    using Apply = std::function<void(const Managers&, bool on)>;
    using OptionFactory =
        std::function<QWidget*(const Managers&, const SettingsContext&, QWidget* parent)>;

    QString section;
    QString key;
    QString title;
    bool defaultValue = false;
    Permission permission = Permission::none;
    Presence isPresent; // empty: always present
    Apply apply;
    OptionFactory makeOption;
    bool indented = true;

    bool isOption() const { return bool(makeOption); }
    bool presentIn(const Managers& managers) const { return !isPresent || isPresent(managers); }

    static FeatureSettingsRow featureSwitch(const QString& section, const QString& key,
                                            const QString& title, bool defaultValue,
                                            Presence isPresent, Apply apply,
                                            Permission permission = Permission::none) {
        FeatureSettingsRow row;
        row.section = section;
        row.key = key;
        row.title = title;
        row.defaultValue = defaultValue;
        row.permission = permission;
        row.isPresent = std::move(isPresent);
        row.apply = std::move(apply);
        return row;
    }

    static FeatureSettingsRow option(const QString& section, const QString& switchKey,
                                     Presence isPresent, OptionFactory makeOption,
                                     bool indented = true) {
        FeatureSettingsRow row;
        row.section = section;
        row.key = switchKey;
        row.isPresent = std::move(isPresent);
        row.makeOption = std::move(makeOption);
        row.indented = indented;
        return row;
    }
};
