/*
 * Checks that RecordListModel, given a new list through setRecords, tells views only what changed:
 * removals, insertions, a move or changed data, and a reset when the change is wider. Rows are
 * built from letters, whose lower case fixes the id, and a small Model subclass shows each row's
 * text so the whole list reads back as one string. A signal log, a model tester and a list view
 * with persistent indexes check the announcements, the id-to-row lookup and that kept rows stay in
 * place.
 */
#include "harness/TestEnvironment.h"
#include "ui/RecordListModel.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QSignalSpy>

namespace {

struct Row {
    QUuid id;
    QString text;
    bool operator==(const Row&) const = default;
};

// The letter's code fills the uuid's first field and every other field is zero, so equal letters
// give equal ids.
QUuid idOf(char name) {
    return QUuid(static_cast<uint>(name), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// One row per letter; a letter in upper case is the same row with other text.
QList<Row> rows(const QString& letters) {
    QList<Row> out;
    for (const QChar letter : letters)
        out.append({idOf(letter.toLower().toLatin1()), QString(letter)});
    return out;
}

class Model final : public RecordListModel<Row> {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        const Row* row = recordAt(index);
        // Rows outside the records and roles other than display give an empty QVariant.
        return row && role == Qt::DisplayRole ? QVariant(row->text) : QVariant();
    }
    QString shown() const {
        QString out;
        for (int i = 0; i < rowCount(); ++i)
            out += index(i).data().toString();
        return out;
    }
};

} // namespace

class RecordListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void announcesOnlyWhatChanged_data();
    void announcesOnlyWhatChanged();
    void keptRowsKeepTheirPlaceInTheView();
};

void RecordListModelTest::announcesOnlyWhatChanged_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    // "r" removals, "i" insertions, "m" a move, "c" changed rows, "x" a reset, in order.
    QTest::addColumn<QString>("announced");
    QTest::newRow("added on top") << "abc"
                                  << "nabc"
                                  << "nabc"
                                  << "i";
    QTest::newRow("added at the end") << "abc"
                                      << "abcn"
                                      << "abcn"
                                      << "i";
    QTest::newRow("removed inside") << "abcd"
                                    << "ad"
                                    << "ad"
                                    << "r";
    QTest::newRow("removed apart") << "abcde"
                                   << "ace"
                                   << "ace"
                                   << "rr";
    QTest::newRow("moved to the top") << "abcd"
                                      << "cabd"
                                      << "cabd"
                                      << "m";
    QTest::newRow("moved down") << "abcd"
                                << "bcad"
                                << "bcad"
                                << "m";
    QTest::newRow("one row changed") << "abc"
                                     << "aBc"
                                     << "aBc"
                                     << "c";
    QTest::newRow("removed and added") << "abc"
                                       << "nac"
                                       << "nac"
                                       << "ri";
    // The later copies of a and b do not appear, and since what is left matches the old list,
    // nothing is announced.
    QTest::newRow("repeated id shown once") << "ab"
                                            << "abab"
                                            << "ab"
                                            << "";
    // Reversing four rows is announced as one reset, unlike the single moves above.
    QTest::newRow("reordered") << "abcd"
                               << "dcba"
                               << "dcba"
                               << "x";
    QTest::newRow("cleared") << "abc"
                             << ""
                             << ""
                             << "x";
    QTest::newRow("filled") << ""
                            << "abc"
                            << "abc"
                            << "x";
    QTest::newRow("nothing changed") << "abc"
                                     << "abc"
                                     << "abc"
                                     << "";
}

void RecordListModelTest::announcesOnlyWhatChanged() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QFETCH(QString, announced);
    Model model;
    model.setRecords(rows(before));
    // Attached after the first fill, the tester checks the model's consistency through the update
    // below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Each signal appends its letter, so the log shows both which signals fired and their order.
    QString seen;
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { seen += 'r'; });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { seen += 'i'; });
    connect(&model, &QAbstractItemModel::rowsMoved, this, [&] { seen += 'm'; });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&] { seen += 'c'; });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen += 'x'; });
    model.setRecords(rows(after));

    QCOMPARE(model.shown(), shown);
    QCOMPARE(seen, announced);
    // rowOf must give back each row's index from its id, and -1 for an id not in the list.
    for (int i = 0; i < model.rowCount(); ++i)
        QCOMPARE(model.rowOf(model.record(i).id), i);
    QCOMPARE(model.rowOf(idOf('z')), -1);
}

void RecordListModelTest::keptRowsKeepTheirPlaceInTheView() {
    Model model;
    model.setRecords(rows("abcdefghij"));
    QListView view;
    view.setModel(&model);
    view.setCurrentIndex(model.index(4)); // "e"
    const QPersistentModelIndex e = model.index(4);

    // Row "e" stays at index 4 after one removal and one insertion; with no reset, the persistent
    // index and the view's current index must still point at it.
    model.setRecords(rows("nabdefghij")); // "c" went, "n" came on top
    QVERIFY(e.isValid());
    QCOMPARE(e.data().toString(), QStringLiteral("e"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("e"));
}

TARVELO_TEST_MAIN(RecordListModelTest)
#include "tst_recordlistmodel.moc"
