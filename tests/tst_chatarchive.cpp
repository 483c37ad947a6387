/*
 * Checks ChatArchive against real files: saving a list of turns as a JSON array at a path, and
 * loading it back, both gated by a keep flag. Each case writes raw bytes or saves turns, then
 * reads the file or loads it again. Unreadable files are rejected whole and copied aside, and
 * dates are stored as seconds from a reference point. A single temporary directory outlives all
 * cases, and cleanup removes the subfolder between cases, so no case sees another's files.
 */
#include "conversation/ChatArchive.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The history file against real files in a temporary folder.
class TestChatArchive : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Every case uses this one file, inside a subfolder that save must be able to create.
    QString path() const { return m_dir.filePath(u"Tarvo Pello/chat.json"_s); }
    void write(const QByteArray &data)
    {
        // Cases that hand-write a file create the folder themselves, since cleanup removed it.
        QDir().mkpath(m_dir.filePath(u"Tarvo Pello"_s));
        QFile file(path());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(data);
    }
    QByteArray read() const
    {
        QFile file(path());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Spoken alternates between rows and the answer holds non-ASCII text. Dates lie one second
    // apart and carry a quarter-second fraction, so both the encoding and the sub-second precision
    // are checked on the round trip.
    static QList<ChatTurn> turns(int count)
    {
        QList<ChatTurn> list;
        for (int i = 0; i < count; ++i) {
            ChatTurn turn;
            turn.question = u"Frage %1"_s.arg(i);
            turn.answer = u"Antwort %1 – ä"_s.arg(i);
            turn.spoken = i % 2 == 0;
            turn.date = ChatArchive::dateFromReferenceSeconds(786'000'000.25 + i);
            list.append(turn);
        }
        return list;
    }

private Q_SLOTS:
    // Removes both chat.json and any corrupt copy.
    void cleanup() { QDir(m_dir.filePath(u"Tarvo Pello"_s)).removeRecursively(); }

    void roundTripKeepsTheNewest200()
    {
        const QList<ChatTurn> all = turns(250);
        ChatArchive::save(all, true, path()); // creates the folder
        // Of 250 saved turns, 200 come back, and they are the newest: loaded[0] matches all[50],
        // and loaded[199] matches all[249].
        const QList<ChatTurn> loaded = ChatArchive::load(true, path());
        QCOMPARE(loaded.size(), 200);
        for (int i = 0; i < 200; ++i) {
            const ChatTurn &expected = all.at(50 + i);
            QCOMPARE(loaded.at(i).question, expected.question);
            QCOMPARE(loaded.at(i).answer, expected.answer);
            QCOMPARE(loaded.at(i).spoken, expected.spoken);
            QCOMPARE(loaded.at(i).date, expected.date);
            QVERIFY(loaded.at(i).id != expected.id); // fresh identities
        }
        QVERIFY(!read().contains('\n')); // written compactly
    }

    void fileFormat()
    {
        ChatTurn turn;
        turn.question = u"Hallo"_s;
        turn.answer = u"Hi"_s;
        turn.spoken = true;
        // Midnight plus 1 minute 30 seconds on 1 January 2001 UTC is stored as 60 + 30 = 90.0, so
        // that instant is the zero of the date field.
        turn.date = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30), Qt::UTC);
        ChatArchive::save({turn}, true, path());
        const QJsonArray array = QJsonDocument::fromJson(read()).array();
        QCOMPARE(array.size(), 1);
        // The whole object is compared, so exactly these four keys are written and no identity is
        // stored.
        QCOMPARE(
            array.first().toObject(),
            (QJsonObject{{u"question"_s, u"Hallo"_s}, {u"answer"_s, u"Hi"_s}, {u"spoken"_s, true}, {u"date"_s, 90.0}}));
    }

    void readsAnyKeyOrderAndIgnoresExtraKeys()
    {
        write("[{\"date\":12.5,\"spoken\":false,\"extra\":1,\"answer\":\"b\",\"question\":\"a\"}]");
        const QList<ChatTurn> loaded = ChatArchive::load(true, path());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().question, u"a"_s);
        QCOMPARE(ChatArchive::secondsSinceReferenceDate(loaded.first().date), 12.5);
    }

    // A date beyond any calendar still loads, on the right side of today, and survives being saved again.
    void hugeDatesAreClamped_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<bool>("future");
        // Out-of-range seconds are clamped: positive ones to a valid future date and negative ones
        // to a valid past date. Saving the clamped date and loading it again yields the same
        // QDateTime.
        QTest::newRow("1e19 s") << QByteArray("1e19") << true;
        QTest::newRow("1e300 s") << QByteArray("1e300") << true;
        QTest::newRow("-1e300 s") << QByteArray("-1e300") << false;
        QTest::newRow("-1.7e308 s") << QByteArray("-1.7e308") << false;
    }
    void hugeDatesAreClamped()
    {
        QFETCH(QByteArray, date);
        QFETCH(bool, future);
        write("[{\"question\":\"a\",\"answer\":\"b\",\"spoken\":true,\"date\":" + date + "}]");
        const QList<ChatTurn> loaded = ChatArchive::load(true, path());
        QCOMPARE(loaded.size(), 1);
        const QDateTime when = loaded.first().date;
        QVERIFY(when.isValid());
        QCOMPARE(when > QDateTime::currentDateTimeUtc(), future);
        ChatArchive::save(loaded, true, path());
        const QList<ChatTurn> again = ChatArchive::load(true, path());
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().date, when);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // A missing key, a wrongly typed value, truncated JSON and a top-level object each make
        // the whole file unreadable.
        QTest::newRow("record without spoken") << QByteArray("[{\"question\":\"a\",\"answer\":\"b\",\"date\":1}]");
        QTest::newRow("spoken as a string")
            << QByteArray("[{\"question\":\"a\",\"answer\":\"b\",\"spoken\":\"yes\",\"date\":1}]");
        QTest::newRow("not json") << QByteArray("[{\"question\":");
        QTest::newRow("an object") << QByteArray("{}");
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, contents);
        write(contents);
        QVERIFY(ChatArchive::load(true, path()).isEmpty());
        QCOMPARE(read(), contents); // left unchanged
        // Kept aside, so the next save does not lose it.
        QFile aside(m_dir.filePath(u"Tarvo Pello/chat.corrupt.json"_s));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), contents);
    }

    void keepingOff()
    {
        ChatArchive::save(turns(3), true, path());
        // With keeping off, load returns nothing even though the file exists.
        QVERIFY(ChatArchive::load(false, path()).isEmpty()); // not read
        // Saving with keeping off deletes the file; doing so again when it is already gone is not
        // an error.
        ChatArchive::save(turns(3), false, path());
        QVERIFY(!QFile::exists(path()));
        ChatArchive::save(turns(3), false, path()); // nothing to delete: fine
        // An empty list with keeping on writes "[]" rather than deleting the file.
        ChatArchive::save({}, true, path());
        QCOMPARE(read(), QByteArray("[]"));
    }

    // A file that does not exist loads as an empty list.
    void missingFile() { QVERIFY(ChatArchive::load(true, path()).isEmpty()); }
};

// No painting takes place here, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestChatArchive)
#include "tst_chatarchive.moc"
