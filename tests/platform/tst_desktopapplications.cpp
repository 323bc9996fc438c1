/*
 * Checks that DesktopApplications finds the desktop entry for a window's instance and class, and
 * returns the entry's ID and its name in a given locale. Each row of forWindowClass_data gets
 * fresh folders from Folders and builds the lookup from the user folder first, then the system
 * folder. It asks twice, so a wrong answer after the first lookup also fails. The rows cover a
 * match by file name, by StartupWMClass and by an ID built from a subfolder, user entries that
 * override or hide system ones, entries that are not applications, action groups and an unknown
 * class.
 */
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/DesktopApplications.h"

#include <QDir>
#include <QFile>

namespace {

using App = DesktopApplications::Application;

// Two "applications" folders, the user's first, with the entries desktops
// commonly have.
struct Folders {
    // Every instance increments s_count, so each test row writes into a new apps-N folder under
    // the test root and never sees files left by an earlier row.
    Folders() {
        const QString root =
            QDir(testEnvironment().root()).filePath(QStringLiteral("apps-%1").arg(++s_count));
        user = root + QStringLiteral("/user");
        system = root + QStringLiteral("/system");
        // The German Name[de] key is what the de_DE row expects. The en_GB rows expect the plain
        // Name.
        writeFile(system + "/pcmanfm.desktop", "[Desktop Entry]\nType=Application\n"
                                               "Name=File Manager PCManFM\n"
                                               "Name[de]=Dateimanager PCManFM\nExec=pcmanfm %U\n");
        // Neither the instance xterm nor the class XTerm equals the ID debian-xterm, so the
        // expected match can only come from StartupWMClass.
        writeFile(system + "/debian-xterm.desktop",
                  "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n");
        // Sits in kde/ under the system folder. The expected ID is kde-org.kde.dolphin: the
        // subfolder name, a dash, then the file name without .desktop.
        writeFile(system + "/kde/org.kde.dolphin.desktop",
                  "[Desktop Entry]\nType=Application\nName=Dolphin\n");
        // gone.desktop exists in both folders. The user's copy sets Hidden=true, and the expected
        // empty answer shows that the hidden user entry removes the system entry rather than
        // falling back to it.
        writeFile(system + "/gone.desktop",
                  "[Desktop Entry]\nType=Application\nName=Gone\nStartupWMClass=Gone\n");
        writeFile(user + "/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\n"
                                          "StartupWMClass=Gone\nHidden=true\n");
        writeFile(system + "/mpv.desktop",
                  "[Desktop Entry]\nType=Application\nName=mpv Media Player\n");
        // Shadows the system mpv entry. Its \s escape is expected to read as a space, giving "My
        // Player".
        writeFile(user + "/mpv.desktop", "[Desktop Entry]\nType=Application\nName=My\\sPlayer\n");
        // Would match by StartupWMClass=Web, but Type=Link, and the row expects no application.
        writeFile(system + "/web.desktop",
                  "[Desktop Entry]\nType=Link\nName=A Link\nStartupWMClass=Web\n");
        // The action group has a Name key of its own after the main group. The expected name stays
        // Editor, so a later group's Name must not replace the entry's.
        writeFile(system + "/actions.desktop",
                  "[Desktop Entry]\nType=Application\nName=Editor\nStartupWMClass=Ed\n"
                  "[Desktop Action new]\nName=New Window\n");
    }
    QString user;
    QString system;
    // Shared by all instances and never reset, so folder numbers keep growing over the whole run.
    static inline int s_count = 0;
};

} // namespace

// Lets QTest columns and QFETCH carry an optional App. An empty optional means no application is
// expected.
Q_DECLARE_METATYPE(std::optional<App>)

class DesktopApplicationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forWindowClass_data();
    void forWindowClass();
};

void DesktopApplicationsTest::forWindowClass_data() {
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<std::optional<App>>("expected");

    // Builds an expected answer: the ID is read as Latin-1 and the name as UTF-8.
    const auto app = [](const char* id, const char* name) {
        return std::optional<App>(App{QString::fromLatin1(id), QString::fromUtf8(name)});
    };
    QTest::newRow("class is the entry's ID") << "pcmanfm"
                                             << "Pcmanfm"
                                             << "en_GB" << app("pcmanfm", "File Manager PCManFM");
    QTest::newRow("in the user's language") << "pcmanfm"
                                            << "Pcmanfm"
                                            << "de_DE" << app("pcmanfm", "Dateimanager PCManFM");
    QTest::newRow("StartupWMClass") << "xterm"
                                    << "XTerm"
                                    << "en_GB" << app("debian-xterm", "XTerm");
    QTest::newRow("ID from a subfolder") << "dolphin"
                                         << "org.kde.dolphin"
                                         << "en_GB" << app("kde-org.kde.dolphin", "Dolphin");
    QTest::newRow("the user's entry wins, escapes read") << "mpv"
                                                         << "mpv"
                                                         << "en_GB" << app("mpv", "My Player");
    QTest::newRow("hidden by the user") << "gone"
                                        << "Gone"
                                        << "en_GB" << std::optional<App>();
    QTest::newRow("links are no applications") << "web"
                                               << "Web"
                                               << "en_GB" << std::optional<App>();
    QTest::newRow("actions do not rename") << "ed"
                                           << "Ed"
                                           << "en_GB" << app("actions", "Editor");
    QTest::newRow("unknown") << "scratch"
                             << "Scratch"
                             << "en_GB" << std::optional<App>();
}

void DesktopApplicationsTest::forWindowClass() {
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(QString, locale);
    QFETCH(std::optional<App>, expected);

    Folders folders;
    // The user folder comes first in the list, and the mpv and gone rows depend on that order
    // giving it precedence.
    DesktopApplications applications({folders.user, folders.system}, locale);
    QCOMPARE(applications.forWindowClass(instance, windowClass), expected);
    // Asked again, from what it keeps.
    QCOMPARE(applications.forWindowClass(instance, windowClass), expected);
}

TARVELO_TEST_MAIN(DesktopApplicationsTest)
#include "tst_desktopapplications.moc"
