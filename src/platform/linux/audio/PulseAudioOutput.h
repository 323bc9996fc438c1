#pragma once

#include "platform/AudioOutput.h"

#include <QList>
#include <QString>

#include <memory>

class QTimer;
struct pa_threaded_mainloop;

// The audio outputs through libpulse, which speaks to PulseAudio and to
// PipeWire's pulse server alike. A pa_threaded_mainloop runs the connection
// on its own thread, one thread from start() to stop() for every connection
// made meanwhile; every answer of the server is handed to the GUI thread
// with a queued call, and answers that belong to an earlier connection (or
// that a newer request of the same kind supersedes) are dropped. Changes
// made elsewhere (volume, mute, devices, the default) arrive through the
// server's change subscription; nothing is polled.
//
// Connecting: a connection is made with PA_CONTEXT_NOFAIL, so it waits for a
// server that is not there yet (as at login) where the server announces
// itself on the session bus (PulseAudio and PipeWire's pulse server do):
// waiting costs nothing, and a server that comes is taken at once. Whether it
// fails, is lost (the server restarted), has reached a server that does not
// finish the handshake within connectTimeoutMs, or has waited waitTimeoutMs
// for a server (one that does not announce itself), the layer makes a new one
// after a delay that grows from the first of retryDelaysMs to the last, back
// to the first once connected. Meanwhile it is unavailable; it says so once
// in the log, and once per loss of a working connection. It never starts a
// server of its own.
class PulseAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit PulseAudioOutput(QObject* parent = nullptr);
    ~PulseAudioOutput() override;

    // Waits before each new connection: the n-th retry in a row waits the
    // n-th value, every later one the last.
    void setRetryDelaysMs(const QList<int>& delays);
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setWaitTimeoutMs(int ms) { m_waitTimeoutMs = ms; }

    void start() override;
    void stop() override;

    bool isAvailable() const override { return m_available; }
    QList<AudioOutputDevice> outputDevices() const override;
    std::optional<quint32> defaultDeviceID() const override;
    bool setDefaultDevice(quint32 id) override;
    std::optional<double> volume() const override;
    bool isMuted() const override;
    bool setVolume(double volume) override;

private:
    class Connection;

    // One sink as the server described it.
    struct Sink {
        AudioOutputDevice device;
        QList<quint32> channelVolumes; // pa_volume_t per channel
        bool muted = false;
        bool operator==(const Sink&) const = default;
    };
    // What readers see, compared before and after each change.
    struct Snapshot {
        bool available = false;
        QList<AudioOutputDevice> devices;
        std::optional<quint32> defaultID;
        std::optional<double> volume;
        bool muted = false;
    };

    // Answers of the connection thread, delivered on the GUI thread.
    void applyReached(quint64 generation);
    void applyReady(quint64 generation);
    void applySinks(quint64 generation, const QList<Sink>& sinks);
    void applyDefaultSinkName(quint64 generation, const QString& name);
    void applyFailure(quint64 generation, const QString& reason, bool wasReady);
    void applySwitchFailure(quint64 generation, const QString& sinkName, const QString& reason);

    void connectNow();
    void retryLater();
    void dropConnection();
    // The client thread, started once for all the connections until stop().
    bool startLoop(QString* reason);
    void stopLoop();

    const Sink* defaultSink() const;
    Snapshot snapshot() const;
    void publish(const Snapshot& before);
    void forget();
    void logUnavailable(const QString& reason);

    pa_threaded_mainloop* m_loop = nullptr;
    std::unique_ptr<Connection> m_connection;
    // Between start() and stop(): a connection is kept or sought.
    bool m_started = false;
    QTimer* m_retryTimer = nullptr;
    QTimer* m_connectTimer = nullptr;
    QList<int> m_retryDelaysMs{500, 1000, 2000, 4000, 8000, 15000, 30000};
    int m_retries = 0;
    int m_connectTimeoutMs = 10000;
    int m_waitTimeoutMs = 60000;
    // The connection has reached a server and waits for its answer.
    bool m_reached = false;
    bool m_lostLogged = false;
    // Bumped by every start and stop; answers carry the value of their start.
    quint64 m_generation = 0;
    bool m_available = false;
    QList<Sink> m_sinks;
    QString m_defaultSinkName;
    bool m_unavailableLogged = false;
};
