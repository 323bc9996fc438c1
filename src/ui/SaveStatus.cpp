/*
 * Shows a writer's failure on a label, kept current through failureChanged; an empty failure hides
 * the line.
 */
#include "ui/SaveStatus.h"

#include "support/StoreWriter.h"
#include "ui/ElidedLabel.h"

namespace {
void show(ElidedLabel* line, const QString& failure) {
    if (!failure.isEmpty())
        line->setText(QStringLiteral("Not saved: ") + failure);
    line->setVisible(!failure.isEmpty());
}
} // namespace

void SaveStatus::follow(ElidedLabel* line, const StoreWriter* writer) {
    QObject::connect(writer, &StoreWriter::failureChanged, line,
                     [line](const QString& failure) { show(line, failure); });
    // Brings the line to the writer's present state at once.
    show(line, writer->failure());
}
