#pragma once

#include "platform/SharingServices.h"

class QProcess;

// The sharing tools installed on this desktop, each started with an argument
// list (never through a shell) and the absolute paths of the files:
//   "mail"               xdg-email, one "--attach <path>" per file
//   "bluetooth"          bluetooth-sendto, which asks for the device itself
//   "kdeconnect:<id>"    kdeconnect-cli, one per reachable paired device
// A tool is offered only while its program is on the PATH. The paired devices
// are looked up by refresh(); one lookup runs at a time and is given up after
// deviceQueryTimeoutMs.
class DesktopSharingServices final : public SharingServices {
    Q_OBJECT
public:
    static constexpr int deviceQueryTimeoutMs = 3000;

    explicit DesktopSharingServices(QObject* parent = nullptr);
    ~DesktopSharingServices() override;

    QList<Target> targets() const override;
    void refresh() override;
    bool share(const QString& targetID, const QList<QUrl>& files) override;

private:
    void devicesListed(const QByteArray& output);
    void setDevices(const QList<Target>& devices);

    QProcess* m_deviceQuery = nullptr;
    QList<Target> m_devices;
};
