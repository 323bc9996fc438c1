#pragma once

#include "platform/CalendarApplication.h"

#include <QList>

// A calendar application that records each request and answers it, on the
// next turn of the event loop, with the error the test sets (none by default).
class FakeCalendarApplication final : public CalendarApplication {
    Q_OBJECT
public:
    struct Request {
        enum class Kind { showDay, createEvent };
        Kind kind;
        std::optional<QDate> day;
        Keeper keeper = Keeper::files;
        bool operator==(const Request&) const = default;
    };

    using CalendarApplication::CalendarApplication;

    bool isInstalled() const override { return installed; }
    void showDay(const QDate& day, Keeper keeper, Done done) override {
        requests.append({Request::Kind::showDay, day, keeper});
        answer(std::move(done));
    }
    void createEvent(const std::optional<QDate>& day, Done done) override {
        requests.append({Request::Kind::createEvent, day, Keeper::files});
        answer(std::move(done));
    }

    bool installed = true;
    std::optional<QString> error;
    QList<Request> requests;

private:
    void answer(Done done) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), error = error] {
                if (done)
                    done(error);
            },
            Qt::QueuedConnection);
    }
};
