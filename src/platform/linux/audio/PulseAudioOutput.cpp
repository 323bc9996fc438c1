/*
 * Implements the libpulse output in two halves: Connection lives on the threaded mainloop's
 * thread, owns one pa_context and posts each state change and server answer as a queued call
 * tagged with its generation; PulseAudioOutput, on the GUI thread, drops calls of a stale
 * generation, stores the sinks and the default sink name, and emits signals by comparing a
 * Snapshot taken before each change with one taken after. Reconnecting runs through connectNow,
 * dropConnection and retryLater with two single-shot timers, one for the retry delay and one
 * bounding the wait for a server and its handshake. Requests from the GUI thread take the mainloop
 * lock and are sent without waiting.
 */
#include "platform/linux/audio/PulseAudioOutput.h"

#include "support/Log.h"
#include "support/SafeNumber.h"

#include <QMetaObject>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("AudioOutput"));
    return log;
}

// Reads the context's last error code; with no context it reports the generic unknown error.
QString errorText(pa_context* context) {
    return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN));
}

} // namespace

// The libpulse side: one context on the owner's client thread. Its callbacks
// run on that thread with the mainloop lock held; they touch only this
// object's own fields and hand results to the owner through queued calls.
// Destroying a Connection ends its context under the lock, after which none
// of its callbacks runs again; the thread goes on for the next one.
class PulseAudioOutput::Connection {
public:
    Connection(PulseAudioOutput* owner, pa_threaded_mainloop* loop, quint64 generation)
        : m_owner(owner), m_generation(generation), m_loop(loop) {}

    // Clearing the callbacks before disconnecting keeps the state callback from posting a failure
    // for a teardown the owner itself asked for.
    ~Connection() {
        Locker lock(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            // Cancels every operation still open; their callbacks never run.
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts connecting; the outcome arrives through the owner's apply...()
    // calls. False with the reason when it cannot even begin.
    bool open(QString* reason) {
        // Holding the lock keeps the mainloop thread from dispatching anything for this context
        // before its state callback and connect call are both in place.
        Locker lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Tarvelo");
        if (!m_context) {
            *reason = QStringLiteral("cannot create the client context");
            return false;
        }
        pa_context_set_state_callback(m_context, &Connection::onState, this);
        // Without a server yet, NOFAIL waits for one to appear rather than
        // failing.
        const auto flags =
            static_cast<pa_context_flags_t>(PA_CONTEXT_NOAUTOSPAWN | PA_CONTEXT_NOFAIL);
        if (pa_context_connect(m_context, nullptr, flags, nullptr) < 0) {
            *reason = errorText(m_context);
            return false;
        }
        return true;
    }

    // Only a ready context takes requests. The name is queued only once the operation exists, and
    // onSwitched takes names from the front, so answers match requests in the order they were
    // sent.
    bool setDefaultSink(const QString& name) {
        Locker lock(m_loop);
        if (!m_ready)
            return false;
        const QByteArray utf8 = name.toUtf8();
        pa_operation* operation =
            pa_context_set_default_sink(m_context, utf8.constData(), &Connection::onSwitched, this);
        if (!operation)
            return false;
        m_switchRequests.push_back(name);
        pa_operation_unref(operation);
        return true;
    }

    bool setSinkVolume(quint32 index, const pa_cvolume& volume) {
        Locker lock(m_loop);
        if (!m_ready)
            return false;
        // Sent without a completion callback; the new level comes back through the sink change
        // event and requestSinks.
        pa_operation* operation =
            pa_context_set_sink_volume_by_index(m_context, index, &volume, nullptr, nullptr);
        if (!operation)
            return false;
        pa_operation_unref(operation);
        return true;
    }

private:
    // Scoped mainloop lock, so every early return in these methods unlocks.
    class Locker {
    public:
        explicit Locker(pa_threaded_mainloop* loop) : m_loop(loop) {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Locker() { pa_threaded_mainloop_unlock(m_loop); }

    private:
        pa_threaded_mainloop* m_loop;
    };

    // The function runs later on the owner's thread, when this Connection may already be gone, so
    // it must capture only values and the owner.
    template <typename Function> void post(Function&& function) {
        QMetaObject::invokeMethod(m_owner, std::forward<Function>(function), Qt::QueuedConnection);
    }

    // Each case copies owner and generation into the posted lambda instead of capturing self, so a
    // call that runs after the Connection is destroyed touches nothing of it, and the owner's
    // generation check discards it.
    static void onState(pa_context* context, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        PulseAudioOutput* owner = self->m_owner;
        const quint64 generation = self->m_generation;
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_AUTHORIZING:
            // A server took the connection; it has a while to answer.
            self->post([owner, generation] { owner->applyReached(generation); });
            break;
        // Ready is marked before the subscription and first requests, so setDefaultSink and
        // setSinkVolume are accepted from here on. applyReady is posted before any sink or server
        // answer can be, so the owner is already available when applySinks and
        // applyDefaultSinkName arrive, which they require.
        case PA_CONTEXT_READY: {
            self->m_ready = true;
            pa_context_set_subscribe_callback(context, &Connection::onEvent, self);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(operation);
            self->post([owner, generation] { owner->applyReady(generation); });
            self->requestServerInfo();
            self->requestSinks();
            break;
        }
        // wasReady tells the owner whether a working connection was lost, which logs once per loss
        // and retries at the shortest delay, or one that never came up.
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            const bool wasReady = self->m_ready;
            self->m_ready = false;
            const QString reason = errorText(context);
            self->post([owner, generation, reason, wasReady] {
                owner->applyFailure(generation, reason, wasReady);
            });
            break;
        }
        default:
            break;
        }
    }

    // Any sink event (new, changed or removed, including volume and mute) and any server event,
    // such as a new default, triggers a full re-read instead of a patch of one entry.
    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
        case PA_SUBSCRIPTION_EVENT_SINK:
            self->requestSinks();
            break;
        case PA_SUBSCRIPTION_EVENT_SERVER:
            self->requestServerInfo();
            break;
        default:
            break;
        }
    }

    // Counts each list asked for, so that onSink can tell whether a newer list is still on the
    // way.
    void requestSinks() {
        if (pa_operation* operation =
                pa_context_get_sink_info_list(m_context, &Connection::onSink, this)) {
            ++m_sinkRequests;
            pa_operation_unref(operation);
        }
    }

    void requestServerInfo() {
        if (pa_operation* operation =
                pa_context_get_server_info(m_context, &Connection::onServerInfo, this)) {
            ++m_serverRequests;
            pa_operation_unref(operation);
        }
    }

    // Called once per sink, then once with eol set (negative on failure).
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        if (eol == 0) {
            if (!info)
                return;
            Sink sink;
            sink.device.id = info->index;
            sink.device.name = QString::fromUtf8(info->name ? info->name : "");
            sink.device.description = QString::fromUtf8(info->description ? info->description : "");
            // Caps the channel count at PA_CHANNELS_MAX so the loop never reads past the fixed
            // values array.
            const int channels = std::min<int>(info->volume.channels, PA_CHANNELS_MAX);
            for (int channel = 0; channel < channels; ++channel)
                sink.channelVolumes.append(info->volume.values[channel]);
            sink.muted = info->mute != 0;
            self->m_pendingSinks.append(sink);
            return;
        }
        // Every list that ends, stale or failed, takes its entries out of the pending list and
        // decrements the counter. Example: two sink events ask for lists A and B; A ends with the
        // counter going from 2 to 1 and is dropped, B ends at 0 and is posted.
        QList<Sink> sinks;
        sinks.swap(self->m_pendingSinks);
        // Lists are answered in the order they were asked for; while a newer
        // one is still coming, this one is already out of date.
        if (--self->m_sinkRequests > 0 || eol < 0)
            return;
        PulseAudioOutput* owner = self->m_owner;
        const quint64 generation = self->m_generation;
        self->post([owner, generation, sinks] { owner->applySinks(generation, sinks); });
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        // The same counting as for sinks: only the newest server answer is posted, and a null
        // answer is dropped after it is counted.
        if (--self->m_serverRequests > 0 || !info)
            return;
        const QString name =
            QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
        PulseAudioOutput* owner = self->m_owner;
        const quint64 generation = self->m_generation;
        self->post([owner, generation, name] { owner->applyDefaultSinkName(generation, name); });
    }

    // Pops a name on every answer, success or not, so the queue stays in step with the requests
    // sent.
    static void onSwitched(pa_context* context, int success, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        QString name;
        if (!self->m_switchRequests.empty()) {
            name = self->m_switchRequests.front();
            self->m_switchRequests.pop_front();
        }
        // A successful switch posts nothing here; the server event it causes brings the new
        // default through requestServerInfo.
        if (success)
            return;
        const QString reason = errorText(context);
        PulseAudioOutput* owner = self->m_owner;
        const quint64 generation = self->m_generation;
        self->post([owner, generation, name, reason] {
            owner->applySwitchFailure(generation, name, reason);
        });
        // The default stays what it was; read it again for whoever marked the choice.
        self->requestServerInfo();
    }

    PulseAudioOutput* m_owner;
    const quint64 m_generation;
    pa_threaded_mainloop* m_loop;
    pa_context* m_context = nullptr;
    // Touched under the mainloop lock only.
    bool m_ready = false;
    int m_sinkRequests = 0;
    int m_serverRequests = 0;
    QList<Sink> m_pendingSinks;
    // Names of default-sink switches awaiting an answer, oldest first.
    std::deque<QString> m_switchRequests;
};

// The connect timer covers two waits in turn: first m_waitTimeoutMs for a server, then, once
// applyReached restarts it, m_connectTimeoutMs for the handshake; m_reached picks which one the
// log names.
PulseAudioOutput::PulseAudioOutput(QObject* parent)
    : AudioOutput(parent), m_retryTimer(new QTimer(this)), m_connectTimer(new QTimer(this)) {
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &PulseAudioOutput::connectNow);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        logUnavailable(m_reached ? QStringLiteral("no answer within %1 ms").arg(m_connectTimeoutMs)
                                 : QStringLiteral("no server within %1 ms").arg(m_waitTimeoutMs));
        dropConnection();
        retryLater();
    });
}

PulseAudioOutput::~PulseAudioOutput() {
    // Joins the client thread before the members its posts refer to go.
    m_connection.reset();
    stopLoop();
}

// An empty list is ignored, which keeps retryLater's index into it valid.
void PulseAudioOutput::setRetryDelaysMs(const QList<int>& delays) {
    if (!delays.isEmpty())
        m_retryDelaysMs = delays;
}

// A second start while started does nothing; a fresh start resets the retry count, so the first
// retry after it waits the shortest delay.
void PulseAudioOutput::start() {
    if (m_started)
        return;
    m_started = true;
    m_retries = 0;
    connectNow();
}

// The connection goes before the loop, since its destructor takes the mainloop lock; forget then
// clears the state and emits the loss of availability.
void PulseAudioOutput::stop() {
    m_started = false;
    m_retryTimer->stop();
    dropConnection();
    stopLoop();
    forget();
}

bool PulseAudioOutput::startLoop(QString* reason) {
    if (m_loop)
        return true;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        *reason = QStringLiteral("cannot create the client main loop");
        return false;
    }
    // A loop that cannot start is freed, so the next attempt begins from nothing.
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        *reason = QStringLiteral("cannot start the client thread");
        return false;
    }
    return true;
}

// Connections must be dropped before this, since their destructors lock m_loop; stop() and the
// destructor both do so first.
void PulseAudioOutput::stopLoop() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

// Each attempt drops any previous connection, bumping the generation, then reuses the running
// loop; a failure to start the loop or the connection is logged once and a retry scheduled.
void PulseAudioOutput::connectNow() {
    if (!m_started)
        return;
    dropConnection();
    QString reason;
    if (!startLoop(&reason)) {
        logUnavailable(reason);
        retryLater();
        return;
    }
    // The Connection carries the generation dropConnection has just set, so only its own posts
    // pass the owner's checks.
    m_connection = std::make_unique<Connection>(this, m_loop, m_generation);
    if (!m_connection->open(&reason)) {
        dropConnection();
        logUnavailable(reason);
        retryLater();
        return;
    }
    // Until a server takes it, the connection waits for one to appear.
    m_connectTimer->start(m_waitTimeoutMs);
}

// The index stops at the last entry. Example with the default list: retries 0, 1 and 2 wait 500,
// 1000 and 2000 ms; the seventh retry in a row and every later one wait 30000 ms.
void PulseAudioOutput::retryLater() {
    if (!m_started)
        return;
    const int delay =
        m_retryDelaysMs.at(std::min<qsizetype>(m_retries, m_retryDelaysMs.size() - 1));
    ++m_retries;
    m_retryTimer->start(delay);
}

// Resetting the pointer runs ~Connection, which disconnects under the lock; availability and the
// sinks are left for forget() to clear.
void PulseAudioOutput::dropConnection() {
    // Whatever the old connection still posts is out of date.
    ++m_generation;
    m_connectTimer->stop();
    m_reached = false;
    m_connection.reset();
}

QList<AudioOutputDevice> PulseAudioOutput::outputDevices() const {
    QList<AudioOutputDevice> devices;
    devices.reserve(m_sinks.size());
    for (const Sink& sink : m_sinks)
        devices.append(sink.device);
    return devices;
}

// Matched by name because the server reports its default by name; null until both the name and a
// list holding that name have arrived.
const PulseAudioOutput::Sink* PulseAudioOutput::defaultSink() const {
    if (m_defaultSinkName.isEmpty())
        return nullptr;
    for (const Sink& sink : m_sinks) {
        if (sink.device.name == m_defaultSinkName)
            return &sink;
    }
    return nullptr;
}

std::optional<quint32> PulseAudioOutput::defaultDeviceID() const {
    const Sink* sink = defaultSink();
    return sink ? std::optional<quint32>(sink->device.id) : std::nullopt;
}

// The loudest channel stands for the volume, as a fraction of PA_VOLUME_NORM capped at 1. Example:
// channels at 0.5 and 0.8 of norm give 0.8; a sink boosted above norm gives 1.
std::optional<double> PulseAudioOutput::volume() const {
    const Sink* sink = defaultSink();
    if (!sink || sink->channelVolumes.isEmpty())
        return std::nullopt;
    const quint32 loudest =
        *std::max_element(sink->channelVolumes.cbegin(), sink->channelVolumes.cend());
    return std::min(1.0, static_cast<double>(loudest) / PA_VOLUME_NORM);
}

bool PulseAudioOutput::isMuted() const {
    const Sink* sink = defaultSink();
    return sink && sink->muted;
}

// Turns the index into the sink's name, since the server sets the default by name; an id missing
// from the last list gives false.
bool PulseAudioOutput::setDefaultDevice(quint32 id) {
    if (!m_connection || !m_available)
        return false;
    for (const Sink& sink : m_sinks) {
        if (sink.device.id == id)
            return m_connection->setDefaultSink(sink.device.name);
    }
    return false;
}

// Starts from the sink's current per-channel volumes and scales them so the loudest equals the
// target, keeping the balance between channels. Example: channels at 0.4 and 0.8 of norm with
// volume 0.5 become 0.25 and 0.5.
bool PulseAudioOutput::setVolume(double volume) {
    if (!m_connection || !m_available || std::isnan(volume))
        return false;
    const Sink* sink = defaultSink();
    if (!sink || sink->channelVolumes.isEmpty())
        return false;
    pa_cvolume channels;
    pa_cvolume_init(&channels);
    channels.channels = static_cast<uint8_t>(sink->channelVolumes.size());
    for (int channel = 0; channel < sink->channelVolumes.size(); ++channel)
        channels.values[channel] = sink->channelVolumes[channel];
    const double level = SafeNumber::clamp(volume, 0, 1, 0);
    const auto target =
        static_cast<pa_volume_t>(SafeNumber::roundToInt(level * PA_VOLUME_NORM, PA_VOLUME_MUTED));
    // Scales every channel so that the loudest lands on the target.
    pa_cvolume_scale(&channels, target);
    // True once the request is sent; the readers change only when the sink list comes back after
    // the server's change event.
    return m_connection->setSinkVolume(sink->device.id, channels);
}

// The server took the connection: the same timer now bounds the handshake with the connect
// timeout.
void PulseAudioOutput::applyReached(quint64 generation) {
    if (generation != m_generation)
        return;
    m_reached = true;
    m_connectTimer->start(m_connectTimeoutMs);
}

// A successful connection restarts the retry sequence and logs the reconnection only after a
// failed attempt or a lost working connection.
void PulseAudioOutput::applyReady(quint64 generation) {
    if (generation != m_generation)
        return;
    m_connectTimer->stop();
    if (m_retries > 0 || m_lostLogged)
        logger().info("Connected to the sound server");
    m_retries = 0;
    m_lostLogged = false;
    const Snapshot before = snapshot();
    m_available = true;
    publish(before);
}

// Requires availability, which applyReady sets before any list of the same generation can arrive.
void PulseAudioOutput::applySinks(quint64 generation, const QList<Sink>& sinks) {
    if (generation != m_generation || !m_available)
        return;
    const Snapshot before = snapshot();
    m_sinks = sinks;
    publish(before);
}

void PulseAudioOutput::applyDefaultSinkName(quint64 generation, const QString& name) {
    if (generation != m_generation || !m_available)
        return;
    const Snapshot before = snapshot();
    m_defaultSinkName = name;
    publish(before);
}

// A lost working connection is logged once until the next success; a connection that never came up
// goes through the once-only unavailable message. Either way its state is cleared and a new
// attempt scheduled.
void PulseAudioOutput::applyFailure(quint64 generation, const QString& reason, bool wasReady) {
    if (generation != m_generation)
        return;
    if (wasReady) {
        if (!m_lostLogged)
            logger().error("Lost the connection to the sound server: %{public}s", reason);
        m_lostLogged = true;
        // A restarting server is usually back at once: the first retry is quick.
        m_retries = 0;
    } else {
        logUnavailable(reason);
    }
    // Nothing more will come from this connection; let its thread go.
    dropConnection();
    forget();
    retryLater();
}

// Emits defaultDeviceChanged so whoever showed the chosen device as default reads the default that
// stayed; the server info that onSwitched asked for follows.
void PulseAudioOutput::applySwitchFailure(quint64 generation, const QString& sinkName,
                                          const QString& reason) {
    if (generation != m_generation)
        return;
    logger().error("Could not make %{public}s the default output: %{public}s", sinkName, reason);
    Q_EMIT defaultDeviceChanged();
}

PulseAudioOutput::Snapshot PulseAudioOutput::snapshot() const {
    return {m_available, outputDevices(), defaultDeviceID(), volume(), isMuted()};
}

// Signals come only from differences, so a change that leaves every reading equal emits nothing.
// volumeChanged is left out when the default changed, since that signal already covers it, and
// while there is no volume.
void PulseAudioOutput::publish(const Snapshot& before) {
    const Snapshot after = snapshot();
    if (after.available != before.available)
        Q_EMIT availableChanged(after.available);
    if (after.devices != before.devices)
        Q_EMIT outputDevicesChanged();
    if (after.defaultID != before.defaultID)
        Q_EMIT defaultDeviceChanged();
    else if (after.volume && (after.volume != before.volume || after.muted != before.muted))
        Q_EMIT volumeChanged(*after.volume, after.muted);
}

// One snapshot around all the clearing, so listeners see availability, devices and the default
// vanish together.
void PulseAudioOutput::forget() {
    const Snapshot before = snapshot();
    m_available = false;
    m_sinks.clear();
    m_defaultSinkName.clear();
    publish(before);
}

// The flag is never cleared, so this message appears at most once for each object.
void PulseAudioOutput::logUnavailable(const QString& reason) {
    if (m_unavailableLogged)
        return;
    m_unavailableLogged = true;
    logger().info("No sound server reachable (%{public}s): no output devices, no volume", reason);
}
