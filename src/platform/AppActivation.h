#pragma once

#include <QObject>

class QWidget;

// Whether the program presents itself as a regular application (its windows
// in the task bar) or as an accessory that only has its panel and tray icon.
class AppActivation : public QObject {
    Q_OBJECT
public:
    enum class Policy { regular, accessory };
    Q_ENUM(Policy)

    using QObject::QObject;

    virtual Policy policy() const = 0;
    virtual void setPolicy(Policy policy) = 0;
    // Brings a window of the program to the front and gives it the keyboard.
    virtual void activate(QWidget* window) = 0;

Q_SIGNALS:
    void policyChanged(AppActivation::Policy policy);
};
