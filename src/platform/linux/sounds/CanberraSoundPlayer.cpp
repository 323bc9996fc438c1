#include "platform/linux/sounds/CanberraSoundPlayer.h"

#include <canberra.h>

#include <QHash>

namespace {
// Each system sound the program asks for, and the theme event that
// stands for it.
const QHash<QString, QString>& eventTable() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("Glass"), QStringLiteral("complete")},
    };
    return table;
}

constexpr int kShutdownWaitMs = 2000;
} // namespace

CanberraSoundPlayer::CanberraSoundPlayer(QObject* parent) : SoundPlayer(parent) {
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(10000);
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    // A worker still stuck in the sound server keeps the context: freeing it
    // under that call would be worse than leaving it to the process's end.
    if (m_worker.waitForDone(kShutdownWaitMs) && m_context)
        ca_context_destroy(m_context);
}

std::optional<QString> CanberraSoundPlayer::eventIdFor(const QString& name) {
    const auto found = eventTable().constFind(name);
    if (found == eventTable().constEnd())
        return std::nullopt;
    return *found;
}

bool CanberraSoundPlayer::waitForIdle(int ms) {
    return m_worker.waitForDone(ms);
}

void CanberraSoundPlayer::play(const QString& name) {
    const std::optional<QString> event = eventIdFor(name);
    if (!event) {
        if (!m_unknownLogged.contains(name)) {
            m_unknownLogged.insert(name);
            m_log.info("No theme sound for \"%{public}s\"", name);
        }
        return;
    }
    const QByteArray eventId = event->toUtf8();
    m_worker.start([this, eventId] {
        if (!m_context) {
            // Opened on first use and again after a failure, so a sound
            // server that starts later is found.
            ca_context* context = nullptr;
            if (ca_context_create(&context) != CA_SUCCESS) {
                soundsOff(QStringLiteral("the sound library could not start"));
                return;
            }
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tarvelo",
                                    CA_PROP_APPLICATION_ID, "com.tarvelo.app", nullptr);
            const int opened = ca_context_open(context);
            if (opened != CA_SUCCESS) {
                ca_context_destroy(context);
                soundsOff(QString::fromUtf8(ca_strerror(opened)));
                return;
            }
            m_context = context;
        }
        const int played = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventId.constData(),
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
        if (played != CA_SUCCESS)
            m_log.debug("Sound \"%{public}s\" not played: %{public}s", eventId,
                        ca_strerror(played));
    });
}

void CanberraSoundPlayer::soundsOff(const QString& reason) {
    if (m_loggedOff)
        return;
    m_loggedOff = true;
    m_log.info("No sound played: %{public}s", reason);
}
