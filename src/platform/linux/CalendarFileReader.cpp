/*
 * Loads the calendar reader module lazily, at most once, under a mutex, and passes parse and read
 * calls to the reader it opens. reader() is the single gate: the first caller, on whatever thread,
 * tries the load and records the outcome in m_tried and m_reader. Every later call answers that
 * outcome without trying again. The shared instance takes its path from setSharedModulePath() when
 * that was called before its first use, else from beside the executable.
 */
#include "platform/linux/CalendarFileReader.h"

#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("CalendarFileReader"));
    return log;
}

QString& sharedModulePath() {
    static QString path;
    return path;
}

} // namespace

CalendarFileReader::CalendarFileReader(QString modulePath) : m_modulePath(std::move(modulePath)) {}

CalendarFileReader& CalendarFileReader::shared() {
    // The path is chosen once, by whichever call comes first; a path set after that is never seen.
    static CalendarFileReader reader(
        sharedModulePath().isEmpty()
            ? ModuleLoader::pathBesideExecutable(QString::fromLatin1(ICalendarModule::fileName))
            : sharedModulePath());
    return reader;
}

void CalendarFileReader::setSharedModulePath(const QString& path) {
    sharedModulePath() = path;
}

const ICalendarModule::Reader* CalendarFileReader::reader() {
    const std::lock_guard lock(m_mutex);
    // A failed load is not retried: m_tried stays true with m_reader null, so hasFailed() stays
    // true and the error is logged only once.
    if (m_tried)
        return m_reader;
    m_tried = true;
    QString error;
    if (const auto open = reinterpret_cast<ICalendarModule::OpenFunction>(ModuleLoader::loadHere(
            m_modulePath, ICalendarModule::prepareEntryPoint, ICalendarModule::openEntryPoint,
            ICalendarModule::interfaceVersion, &error))) {
        const ICalendarModule::Hooks hooks{ModuleLoader::programLog()};
        m_reader = open(ICalendarModule::interfaceVersion, &hooks);
    }
    if (!m_reader) {
        // When the load left no error text but still no reader came, the open call refused, which
        // is reported as another version.
        logger().error("No calendar files read: the calendar reader module cannot be used "
                       "(%{public}s)",
                       error.isEmpty() ? QStringLiteral("the module is of another version")
                                       : error);
    }
    return m_reader;
}

std::unique_ptr<CalendarFileReader::File> CalendarFileReader::parse(const QByteArray& text,
                                                                    const QString& name) {
    const ICalendarModule::Reader* module = reader();
    // The caller owns the module's File; without a module the answer is an empty pointer.
    return std::unique_ptr<File>(module ? module->parse(text, name) : nullptr);
}

std::unique_ptr<CalendarFileReader::File>
CalendarFileReader::read(QIODevice& device, const QString& name,
                         const std::function<bool()>& cancelled) {
    const ICalendarModule::Reader* module = reader();
    return std::unique_ptr<File>(module ? module->read(device, name, cancelled) : nullptr);
}

bool CalendarFileReader::load() {
    return reader() != nullptr;
}

bool CalendarFileReader::isLoaded() {
    const std::lock_guard lock(m_mutex);
    return m_reader != nullptr;
}

bool CalendarFileReader::hasFailed() {
    const std::lock_guard lock(m_mutex);
    return m_tried && !m_reader;
}
