#pragma once

#include "platform/LoginItem.h"

// The XDG autostart entry ~/.config/autostart/tarvelo.desktop.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // The program to start; the running executable by default.
    explicit XdgAutostartLoginItem(QString executable = {});

    static QString entryPath();
    bool isRegistered() const override;
    bool registerItem(QString* error = nullptr) override;
    bool unregisterItem(QString* error = nullptr) override;

private:
    QString m_executable;
};
