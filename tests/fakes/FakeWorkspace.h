#pragma once

#include "platform/Workspace.h"

#include <QList>

// A Workspace that records what it was asked to open and answers with the
// result the test sets (true by default).
class FakeWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    void setResult(bool result) { m_result = result; }
    const QList<QUrl>& openedUrls() const { return m_urls; }
    const QList<SettingsPane>& openedPanes() const { return m_panes; }
    void clear() {
        m_urls.clear();
        m_panes.clear();
    }

    bool openUrl(const QUrl& url) override {
        m_urls.append(url);
        return m_result;
    }
    bool openSettingsPane(SettingsPane pane) override {
        m_panes.append(pane);
        return m_result;
    }

private:
    bool m_result = true;
    QList<QUrl> m_urls;
    QList<SettingsPane> m_panes;
};
