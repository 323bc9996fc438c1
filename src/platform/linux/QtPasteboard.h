#pragma once

#include "platform/Pasteboard.h"

#include <QtGlobal>

// The clipboard through QClipboard. The change count is our own counter,
// bumped by QClipboard::dataChanged, so reading it never talks to the
// clipboard's owner; the text is fetched only when asked for. The active
// application is named from the X11 active window (_NET_ACTIVE_WINDOW, then
// its WM_CLASS or _NET_WM_NAME); without X11 it has no name.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;
    void setString(const QString& text) override;
    Application frontmostApplication() const override;

private:
    qint64 m_changeCount = 0;
};
