#pragma once

#include "models/AudioOutputDevice.h"

#include <QList>
#include <QPointer>
#include <QToolButton>

#include <optional>

class AudioOutput;
class QMenu;

// A borderless menu button (the "airplayaudio" symbol) that lists the audio
// output devices, marks the default one with a checkmark and makes the chosen
// device the default output. The list is read again each time the button
// comes on screen and each time its menu opens.
class AudioOutputPicker final : public QToolButton {
    Q_OBJECT

public:
    static constexpr int symbolSize = 14;
    static constexpr int buttonSize = 18;

    explicit AudioOutputPicker(AudioOutput* audio, QWidget* parent = nullptr);

    // The devices the menu lists, as last read.
    const QList<AudioOutputDevice>& devices() const { return m_devices; }
    // The device marked as the default output; nothing marks no entry.
    std::optional<quint32> currentDeviceID() const { return m_currentDeviceID; }
    QMenu* deviceMenu() const { return m_menu; }

    // Makes the device the default output. The mark moves to it when the
    // switch could be asked for; a switch the sound server refuses later
    // puts the mark back on the real default.
    void chooseDevice(quint32 id);

    // A device name as a menu entry shows it: literally, on one line ("&" is
    // not a shortcut marker, a tab does not start a shortcut column).
    static QString entryText(const QString& name);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshDevices();
    void rebuildMenu();
    void updateMarks();

    QPointer<AudioOutput> m_audio;
    QMenu* m_menu = nullptr;
    QList<AudioOutputDevice> m_devices;
    std::optional<quint32> m_currentDeviceID;
};
