#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// A folder in which nothing can be made, renamed or removed while the object
// lives (mode 0500), for a test run as root too: the calling thread's power
// to pass over file permissions is set aside meanwhile (everything the stores
// write, they write on the GUI thread). lift() is the user making the folder
// writable again; the folder's mode and the thread's powers return when the
// object goes at the latest.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path) {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        m_hasPowers = ::syscall(SYS_capget, &m_header, m_powers) == 0;
        if (m_hasPowers) {
            __user_cap_data_struct reduced[2] = {m_powers[0], m_powers[1]};
            reduced[0].effective &= ~(std::uint32_t(1) << CAP_DAC_OVERRIDE);
            ::syscall(SYS_capset, &m_header, reduced);
        }
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyFolder() { lift(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder still takes new files here (the test should skip).
    bool holds() const {
        QFile probe(m_path + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }
    void lift() {
        if (m_lifted)
            return;
        m_lifted = true;
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        if (m_hasPowers)
            ::syscall(SYS_capset, &m_header, m_powers);
    }

private:
    QString m_path;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_powers[2]{};
    bool m_hasPowers = false;
    bool m_lifted = false;
};
