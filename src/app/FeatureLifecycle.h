#pragma once

#include <QList>
#include <QString>

#include <functional>

struct Managers;

// Applying the stored feature switches, and starting and stopping the
// features in their fixed orders. Each feature adds its rows here when it
// joins the program.
namespace FeatureLifecycle {

struct Switch {
    QString key;
    bool defaultValue;
    std::function<void(bool)> apply;
};

// The switches in their fixed order; the last row is the hover-widget tap setting.
QList<Switch> switches(const Managers& managers);

// Reads each switch (a stored Boolean, else its default) and applies it.
void applyFeatureDefaults(const Managers& managers);
void startAllFeatures(const Managers& managers);
void stopFeatures(const Managers& managers);

} // namespace FeatureLifecycle
