#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// Scripts to other applications (media players, calendars) and the
// notifications those applications post for everyone to hear.
//
// A request is the script's source text, built by the caller; the bridge runs
// it (or answers it the way the application would) and hands the result back
// later, on the GUI thread, never inside run(). The caller parses the answer.
class ScriptBridge : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum class Status {
            completed,  // the script ran; the answer is in text/data/boolean
            notCreated, // the source could not be made into a script
            failed      // the script ran into an error
        };
        Status status = Status::completed;
        // The answer as text; empty when it has none.
        QString text;
        // The answer's raw bytes (image data, for instance).
        QByteArray data;
        // The answer read as a Boolean; false when it is none.
        bool boolean = false;
        // Of a failed script, when the error gave them.
        std::optional<QString> errorMessage;
        std::optional<qint64> errorNumber;

        bool operator==(const Result&) const = default;

        static Result answer(const QString& text) {
            Result result;
            result.text = text;
            return result;
        }
        static Result creationFailed() {
            Result result;
            result.status = Status::notCreated;
            return result;
        }
        static Result error(const QString& message, std::optional<qint64> number = std::nullopt) {
            Result result;
            result.status = Status::failed;
            result.errorMessage = message;
            result.errorNumber = number;
            return result;
        }
    };
    using ResultHandler = std::function<void(const Result& result)>;

    using QObject::QObject;

    // Whether an application with this bundle identifier runs now.
    virtual bool isApplicationRunning(const QString& bundleIdentifier) const = 0;

    // Runs one script; `done` receives its result.
    virtual void run(const QString& source, ResultHandler done) = 0;

Q_SIGNALS:
    // A notification an application posted for all programs, with its user
    // info (none when it carried none).
    void distributedNotification(const QString& name, const std::optional<QVariantMap>& userInfo);
};
