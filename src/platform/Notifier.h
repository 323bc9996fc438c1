#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <functional>

// Local notifications shown by the desktop.
class Notifier : public QObject {
    Q_OBJECT
public:
    enum class Option { alert = 0x1, sound = 0x2 };
    Q_DECLARE_FLAGS(Options, Option)

    // One notification, delivered at once.
    struct Request {
        QString identifier;
        QString title;
        QString body;
        // The desktop's default notification sound; silent when false.
        bool playsSound = false;

        bool operator==(const Request&) const = default;
    };

    using QObject::QObject;

    // Asks whether notifications with these options may be shown. Returns at
    // once; done runs later on the GUI thread with the answer, and is dropped
    // when the notifier is destroyed first.
    virtual void requestAuthorization(Options options, std::function<void(bool granted)> done) = 0;
    // Shows the notification. A request the desktop does not take (not
    // allowed, nobody to show it) is dropped without a word.
    virtual void add(const Request& request) = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Notifier::Options)
