#pragma once

#include "platform/AudioOutput.h"

#include <QList>
#include <QString>

#include <memory>

// The audio outputs through libpulse, which speaks to PulseAudio and to
// PipeWire's pulse server alike. A pa_threaded_mainloop runs the connection
// on its own thread; every answer of the server is handed to the GUI thread
// with a queued call, and answers that belong to an earlier start (or that a
// newer request of the same kind supersedes) are dropped. Without a
// reachable server the layer stays unavailable and says so once in the log.
// It never starts a server of its own.
class PulseAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit PulseAudioOutput(QObject* parent = nullptr);
    ~PulseAudioOutput() override;

    void start() override;
    void stop() override;

    bool isAvailable() const override { return m_available; }
    QList<AudioOutputDevice> outputDevices() const override;
    std::optional<quint32> defaultDeviceID() const override;
    bool setDefaultDevice(quint32 id) override;
    std::optional<double> volume() const override;
    bool setVolume(double volume) override;

private:
    class Connection;

    // One sink as the server described it.
    struct Sink {
        AudioOutputDevice device;
        QList<quint32> channelVolumes; // pa_volume_t per channel
        bool operator==(const Sink&) const = default;
    };
    // What readers see, compared before and after each change.
    struct Snapshot {
        bool available = false;
        QList<AudioOutputDevice> devices;
        std::optional<quint32> defaultID;
        std::optional<double> volume;
    };

    // Answers of the connection thread, delivered on the GUI thread.
    void applyReady(quint64 generation);
    void applySinks(quint64 generation, const QList<Sink>& sinks);
    void applyDefaultSinkName(quint64 generation, const QString& name);
    void applyFailure(quint64 generation, const QString& reason, bool wasReady);
    void applySwitchFailure(quint64 generation, const QString& sinkName, const QString& reason);

    const Sink* defaultSink() const;
    Snapshot snapshot() const;
    void publish(const Snapshot& before);
    void forget();
    void logUnavailable(const QString& reason);

    std::unique_ptr<Connection> m_connection;
    // Bumped by every start and stop; answers carry the value of their start.
    quint64 m_generation = 0;
    bool m_available = false;
    QList<Sink> m_sinks;
    QString m_defaultSinkName;
    bool m_unavailableLogged = false;
};
