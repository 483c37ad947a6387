/*
 * Exercises SingleInstance over a local socket in a temporary directory: a first instance claiming
 * the path, a second handing its arguments over and getting false from claim, a leftover file at
 * the path being taken over, and a malformed message ignored without stopping the server. cleanup
 * removes the socket file, so each test starts without one.
 */
#include "app/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString socketPath() const { return m_dir.filePath(u"pello.sock"_s); }

private Q_SLOTS:
    // Removes the socket file, so no test sees the previous one's.
    void cleanup() { QFile::remove(socketPath()); }

    void secondStartHandsOver()
    {
        SingleInstance first(socketPath());
        QVERIFY(first.claim({}));
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);

        // The kernel queues the connection, so the blocking hand-over completes before the first
        // instance gets to its event loop.
        const QStringList args = {u"tarvopello://auth?code=äöü 1"_s, u"--x"_s};
        SingleInstance second(socketPath());
        // False means the arguments went to the first instance instead.
        QVERIFY(!second.claim(args));
        QTRY_VERIFY(received.count() == 1);
        // Arguments arrive unchanged, non-ASCII and spaces included.
        QCOMPARE(received.first().first().toStringList(), args);
    }

    // A socket file left by a crashed instance must not keep Pello from starting.
    void staleSocketIsReclaimed()
    {
        // An empty plain file at the socket path that no server listens on.
        QFile stale(socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(socketPath());
        QVERIFY(instance.claim({}));
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        // The probe connects, so the instance serves at that path.
        QVERIFY(probe.waitForConnected(1000));
    }

    void malformedMessageIgnored()
    {
        SingleInstance instance(socketPath());
        QVERIFY(instance.claim({}));
        QSignalSpy received(&instance, &SingleInstance::argumentsReceived);
        QLocalSocket sender;
        sender.connectToServer(socketPath());
        QVERIFY(sender.waitForConnected(1000));
        // Newline-terminated, like a real message, but not valid JSON.
        sender.write("{not json\n");
        sender.flush();
        // Waits until the instance drops the sender or emits.
        QTRY_VERIFY(sender.state() == QLocalSocket::UnconnectedState || received.count() > 0);
        // Gives a late emission time to show up.
        QTest::qWait(20);
        QCOMPARE(received.count(), 0);

        // The instance still serves the next start.
        QLocalSocket next;
        next.connectToServer(socketPath());
        QVERIFY(next.waitForConnected(1000));
        // A JSON array of strings, ended by a newline, is a message the instance accepts.
        next.write("[\"ok\"]\n");
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{u"ok"_s});
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
