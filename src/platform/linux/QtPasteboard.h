#pragma once

#include "platform/Pasteboard.h"
#include "platform/linux/DesktopApplications.h"

#include <QtGlobal>

class X11SelectionReader;

// The clipboard through QClipboard. The change count is our own counter,
// bumped by QClipboard::dataChanged (which Qt raises on X11 from the XFixes
// announcements of a new clipboard owner), so reading it never talks to the
// clipboard's owner. On X11 the text of another program's clipboard is read
// by an X11SelectionReader on a connection of its own, which never lets the
// GUI thread wait for the owner; what this program itself put there, and the
// clipboard of other platforms, is read from QClipboard's data. Only plain
// text counts, never a list of files offered as URLs.
// The active application is found from the X11 active window
// (_NET_ACTIVE_WINDOW and its WM_CLASS) and named as its desktop entry names
// it, else by its window class; without X11 it has no name.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);
    ~QtPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    quint64 requestText(qint64 maxBytes) override;
    void setString(const QString& text) override;
    Application frontmostApplication() const override;

private:
    void answer(quint64 request, const TextRead& result);

    qint64 m_changeCount = 0;
    quint64 m_lastRequest = 0;
    X11SelectionReader* m_reader = nullptr;
    mutable DesktopApplications m_applications;
};
