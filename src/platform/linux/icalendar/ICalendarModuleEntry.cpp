// The entry points of the module "tarvelo-icalendar" (see ICalendarModule.h).
#include "platform/linux/ICalendarModule.h"
#include "platform/linux/icalendar/ICalendarFile.h"

namespace {

// Owns a parsed ICalendarFile and passes both queries on to it unchanged.
class ModuleFile final : public ICalendarModule::File {
public:
    explicit ModuleFile(std::unique_ptr<ICalendarFile> file) : m_file(std::move(file)) {}

    QList<CalendarStore::Event>
    eventsBetween(const QDateTime& start, const QDateTime& end,
                  const std::optional<CalendarStore::Calendar>& calendar,
                  const std::function<bool()>& cancelled) const override {
        return m_file->eventsBetween(start, end, calendar, cancelled);
    }
    int eventCount() const override { return m_file->eventCount(); }

private:
    std::unique_ptr<ICalendarFile> m_file;
};

ModuleFile* wrap(std::unique_ptr<ICalendarFile> file) {
    // A failed parse gives null rather than an adapter around nothing; the adapter is made with
    // new and is not kept here.
    return file ? new ModuleFile(std::move(file)) : nullptr;
}

class ModuleReader final : public ICalendarModule::Reader {
public:
    ICalendarModule::File* parse(const QByteArray& text, const QString& name) const override {
        return wrap(ICalendarFile::parse(text, name));
    }
    ICalendarModule::File* read(QIODevice& device, const QString& name,
                                const std::function<bool()>& cancelled) const override {
        return wrap(ICalendarFile::read(device, name, cancelled));
    }
};

} // namespace

// Only the exact interface version is accepted; nothing else has to be set up beforehand.
extern "C" Q_DECL_EXPORT bool tarvelo_icalendar_prepare(int version) {
    // libical sets itself up as it reads.
    return version == ICalendarModule::interfaceVersion;
}

extern "C" Q_DECL_EXPORT const ICalendarModule::Reader*
tarvelo_icalendar_open(int version, const ICalendarModule::Hooks* hooks) {
    // On refusal, the log sink is left as it was.
    if (version != ICalendarModule::interfaceVersion || !hooks)
        return nullptr;
    Log::setSink(hooks->log);
    // A single reader, made on the first successful open, serves every caller; it holds no state.
    static const ModuleReader reader;
    return &reader;
}
