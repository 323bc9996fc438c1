#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>

class QSocketNotifier;
class QTimer;

// Reads the text of the X11 CLIPBOARD selection over a connection of its
// own, without ever waiting for the selection's owner: each request is a
// conversation of events (TARGETS, then the chosen text target, then the
// chunks of an incremental transfer) driven from the event loop, and each
// step gives the owner stepTimeoutMs to answer. A text larger than the
// request allows is not transferred. Each request uses a window of its own,
// so a late answer to a cancelled request finds no listener.
class X11SelectionReader final : public QObject {
    Q_OBJECT
public:
    // `displayName` as for XOpenDisplay; empty for $DISPLAY.
    explicit X11SelectionReader(QString displayName, QObject* parent = nullptr);
    ~X11SelectionReader() override;

    void setStepTimeoutMs(int ms) { m_stepTimeoutMs = ms; }
    int stepTimeoutMs() const { return m_stepTimeoutMs; }

    // Starts reading; cancels a read still under way. The answer comes
    // through finished(), never within this call.
    void read(quint64 request, qint64 maxBytes);

Q_SIGNALS:
    void finished(quint64 request, const Pasteboard::TextRead& result);

private:
    enum class Stage { idle, targets, text, incremental };

    bool ensureConnected();
    void disconnectServer();
    xcb_atom_t atom(const char* name);
    QByteArray atomName(xcb_atom_t atom);
    void convert(xcb_atom_t target);
    void processEvents();
    void handle(xcb_generic_event_t* event);
    void onSelectionNotify(const xcb_selection_notify_event_t* event);
    void onPropertyNotify(const xcb_property_notify_event_t* event);
    void onTargets();
    void onText();
    void onChunk();
    void onComplete();
    void onTimeout();
    void finish(Pasteboard::TextRead result);
    void finishLater(Pasteboard::TextRead result);
    void armTimeout();
    void dropWindow();

    QString m_displayName;
    int m_stepTimeoutMs = 1000;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timeout = nullptr;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_atomNames;

    // The read under way.
    Stage m_stage = Stage::idle;
    quint64 m_request = 0;
    qint64 m_maxBytes = 0;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_target = XCB_ATOM_NONE;
    QByteArray m_targetName;
    QByteArray m_data;
    QByteArray m_dataType;
};
