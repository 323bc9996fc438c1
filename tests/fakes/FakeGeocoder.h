#pragma once

#include "platform/Geocoder.h"

#include <QList>
#include <QPointer>

// A Geocoder that records each question and answers it when the test says.
class FakeGeocoder final : public Geocoder {
    Q_OBJECT
public:
    struct Question {
        double latitude;
        double longitude;
        QPointer<QObject> context;
        Answer done;
    };

    using Geocoder::Geocoder;

    void reverseGeocode(double latitude, double longitude, QObject* context, Answer done) override {
        asked.append({latitude, longitude});
        questions.append({latitude, longitude, context, std::move(done)});
        if (m_automatic)
            QMetaObject::invokeMethod(
                this, [this] { answerNext(m_automaticAnswer); }, Qt::QueuedConnection);
    }

    // From now on every question is answered shortly after with `locality`.
    void answerEveryQuestionWith(const std::optional<QString>& locality) {
        m_automatic = true;
        m_automaticAnswer = locality;
    }

    // Answers the oldest open question (as the real one does, on the GUI thread).
    void answerNext(const std::optional<QString>& locality) {
        if (questions.isEmpty())
            return;
        const Question question = questions.takeFirst();
        ++answered;
        if (question.context)
            question.done(locality);
    }

    QList<Question> questions;
    QList<std::pair<double, double>> asked; // every question, answered or not
    int answered = 0;

private:
    bool m_automatic = false;
    std::optional<QString> m_automaticAnswer;
};
