/*
 * A borderless tool button whose menu lists the output devices read from the audio object and
 * marks the default one. Showing the button and opening the menu both run refreshDevices then
 * rebuildMenu, which fill the cached device list and current ID that updateMarks reads. A default
 * change reported by the audio object, or a switch accepted in chooseDevice, only moves the
 * checkmark and leaves the entries in place. The audio object is held through a QPointer, so each
 * path checks it before use.
 */
#include "features/media/AudioOutputPicker.h"

#include "extensions/NotchColors.h"
#include "platform/AudioOutput.h"
#include "support/Symbols.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>

AudioOutputPicker::AudioOutputPicker(AudioOutput* audio, QWidget* parent)
    : QToolButton(parent), m_audio(audio), m_menu(new QMenu(this)) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(Symbols::icon(QStringLiteral("airplayaudio"), NotchColors::secondary()));
    setIconSize(QSize(symbolSize, symbolSize));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Audio output"));

    // The menu draws on the surface colour with accent text; a hovered entry gets the accent at 15
    // % opacity behind accent text.
    QPalette menuPalette = m_menu->palette();
    menuPalette.setColor(QPalette::Window, NotchColors::surface());
    menuPalette.setColor(QPalette::Base, NotchColors::surface());
    menuPalette.setColor(QPalette::WindowText, NotchColors::accent());
    menuPalette.setColor(QPalette::Text, NotchColors::accent());
    menuPalette.setColor(QPalette::ButtonText, NotchColors::accent());
    QColor highlight = NotchColors::accent();
    highlight.setAlphaF(0.15f);
    menuPalette.setColor(QPalette::Highlight, highlight);
    menuPalette.setColor(QPalette::HighlightedText, NotchColors::accent());
    m_menu->setPalette(menuPalette);
    setMenu(m_menu);

    // Read again on every opening, so a device plugged in since the last look shows up.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        refreshDevices();
        rebuildMenu();
    });
    if (m_audio) {
        // A default set from elsewhere only moves the checkmark; the list itself waits for the
        // next opening.
        connect(m_audio, &AudioOutput::defaultDeviceChanged, this, [this] {
            m_currentDeviceID = m_audio->defaultDeviceID();
            updateMarks();
        });
    }
}

void AudioOutputPicker::chooseDevice(quint32 id) {
    // Asked again even for the device that already is the default.
    if (!m_audio || !m_audio->setDefaultDevice(id))
        return;
    // Reached only when setDefaultDevice returned true; a refused request leaves the mark where it
    // was.
    m_currentDeviceID = id;
    updateMarks();
}

QString AudioOutputPicker::entryText(const QString& name) {
    QString text = name;
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // Doubled so the menu shows a literal ampersand: "Bass & Treble" becomes "Bass && Treble".
    return text.replace(u'&', QStringLiteral("&&"));
}

QSize AudioOutputPicker::sizeHint() const {
    return QSize(buttonSize, buttonSize);
}

void AudioOutputPicker::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    refreshDevices();
    rebuildMenu();
}

void AudioOutputPicker::paintEvent(QPaintEvent*) {
    // Borderless: only the symbol, dimmed while pressed.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (isDown())
        painter.setOpacity(0.6);
    // The symbol box is centred in the button: at the hinted 18 x 18 it starts at (2, 2) and is 14
    // points square.
    const QRectF box((width() - symbolSize) / 2.0, (height() - symbolSize) / 2.0, symbolSize,
                     symbolSize);
    Symbols::paint(painter, box, QStringLiteral("airplayaudio"), NotchColors::secondary());
}

void AudioOutputPicker::refreshDevices() {
    // With no audio object the menu has no entries and nothing is marked.
    if (!m_audio) {
        m_devices.clear();
        m_currentDeviceID.reset();
        return;
    }
    m_devices = m_audio->outputDevices();
    m_currentDeviceID = m_audio->defaultDeviceID();
}

void AudioOutputPicker::rebuildMenu() {
    m_menu->clear();
    for (const AudioOutputDevice& device : std::as_const(m_devices)) {
        QAction* action = m_menu->addAction(entryText(device.displayName()));
        // The stored ID is what updateMarks compares with the current default.
        action->setData(device.id);
        const quint32 id = device.id;
        connect(action, &QAction::triggered, this, [this, id] { chooseDevice(id); });
    }
    updateMarks();
}

void AudioOutputPicker::updateMarks() {
    // Runs inside an entry's own trigger, so it changes the entries in place.
    const QIcon checkmark = Symbols::icon(QStringLiteral("checkmark"), NotchColors::accent());
    for (QAction* action : m_menu->actions()) {
        // With no current ID, no entry is marked.
        const bool marked = m_currentDeviceID && action->data().toUInt() == *m_currentDeviceID;
        action->setIcon(marked ? checkmark : QIcon());
    }
}
