#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

// The shape every feature manager has. Managers are QObjects that also inherit
// this interface; they publish isEnabled as a Q_PROPERTY with its own
// isEnabledChanged signal. The shell uses the concrete managers directly, so
// nothing calls through this interface.
class FeatureModule {
public:
    virtual ~FeatureModule() = default;

    // Stable identifier, display name and symbol name; constant for a manager.
    virtual QString featureID() const = 0;
    virtual QString featureName() const = 0;
    virtual QString iconName() const = 0;

    // The feature switch.
    virtual bool isEnabled() const = 0;
    virtual void setIsEnabled(bool enabled) = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
};

// A feature that offers a compact view for the hover bar.
class CollapsedViewProvider {
public:
    virtual ~CollapsedViewProvider() = default;
    // Whether the compact view has anything to show right now.
    virtual bool hasCollapsedContent() const = 0;
    // A new compact view owned by parent.
    virtual QWidget* collapsedView(QWidget* parent) = 0;
};

// A feature that offers a panel of the expanded notch.
class ExpandedViewProvider {
public:
    virtual ~ExpandedViewProvider() = default;
    // A new panel view owned by parent.
    virtual QWidget* expandedView(QWidget* parent) = 0;
};

// A feature that takes files dropped on the notch.
class DropReceiver {
public:
    virtual ~DropReceiver() = default;
    // MIME types of the drops it takes.
    virtual QStringList acceptedDropTypes() const = 0;
    // Takes the dropped files; false when none was taken.
    virtual bool receiveDrop(const QList<QUrl>& urls) = 0;
};

// A feature that replaces the system's volume/brightness display.
class HUDInterceptor {
public:
    virtual ~HUDInterceptor() = default;
    virtual bool isIntercepting() const = 0;
    virtual void startIntercepting() = 0;
    virtual void stopIntercepting() = 0;
};
