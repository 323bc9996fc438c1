#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The applications the desktop lists, from their desktop entries, so that a
// window can be named as the desktop names its application ("File Manager
// PCManFM" for the window class "Pcmanfm"). The folders are read on the
// first look-up and again, at most once a minute, when a window class is not
// found (an application installed meanwhile).
class DesktopApplications {
public:
    struct Application {
        // The desktop file ID ("pcmanfm" for pcmanfm.desktop).
        QString id;
        // Its Name, in the user's language where the entry has one.
        QString name;
        bool operator==(const Application&) const = default;
    };

    // `directories`: the "applications" folders, the most important first
    // (none: the XDG data folders'); `locale` as "de_DE" (none: the system's).
    explicit DesktopApplications(QStringList directories = {}, QString locale = {});

    // The application of a window with this WM_CLASS: the entry whose
    // StartupWMClass is the class (or the instance), else the entry whose ID
    // is the class (or the instance) in any letter case, else the entry
    // whose reverse-DNS ID ends in it ("org.kde.dolphin" for "dolphin").
    std::optional<Application> forWindowClass(const QString& instance, const QString& windowClass);

private:
    struct Entry {
        Application application;
        QString startupWMClass;
    };

    void scan();
    std::optional<Application> find(const QString& instance, const QString& windowClass) const;

    QStringList m_directories;
    QString m_locale;
    QList<Entry> m_entries;
    QElapsedTimer m_scanned;
    QHash<QString, std::optional<Application>> m_cache;
};
