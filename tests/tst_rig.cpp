// The LiveKit rig itself: tokens the server accepts with the claims tests rely on, a private server
// that can be killed and restarted, and the scripted agent on LiveKit's Python SDK.
#include "LiveKitRig.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestRig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row mints a token signed with "secret" and verifies it with verifySecret, after
    // optional tampering. The "other secret" row differs only in the case of the last letter, so
    // it expects the secret comparison to be case-sensitive.
    void tokenVerifies_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("verifySecret");
        QTest::addColumn<QByteArray>("tamper");
        QTest::addColumn<bool>("valid");
        QTest::newRow("agent") << true << u"secret"_s << QByteArray() << true;
        QTest::newRow("standard") << false << u"secret"_s << QByteArray() << true;
        QTest::newRow("other secret") << true << u"secreT"_s << QByteArray() << false;
        QTest::newRow("claims changed") << true << u"secret"_s << QByteArray("claims") << false;
        QTest::newRow("signature cut") << true << u"secret"_s << QByteArray("signature") << false;
    }

    void tokenVerifies()
    {
        QFETCH(bool, agent);
        QFETCH(QString, verifySecret);
        QFETCH(QByteArray, tamper);
        QFETCH(bool, valid);
        // The ttl of 600s comes back below as exp minus nbf, which must be exactly 600 seconds.
        rig::TokenOptions options{.identity = u"pello-1"_s, .room = u"r"_s, .agent = agent, .ttl = 600s};
        options.attributes = {{u"lk.agent.state"_s, u"idle"_s}};
        QString token = rig::mintToken(u"devkey"_s, u"secret"_s, options);
        // The token must split into exactly three dot-separated parts. The middle part is decoded
        // as base64url claims, and the last part is treated as the signature.
        QStringList parts = token.split(u'.');
        QCOMPARE(parts.size(), 3);
        if (tamper == "claims") {
            // The same claims with the identity swapped, signed with nothing.
            const QByteArray other = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)
                                         .replace("pello-1", "pello-2");
            // The edited claims are re-encoded unpadded, like the rest of the token. The original
            // signature stays in place, so it no longer matches the claims it sits beside.
            parts[1] =
                QString::fromLatin1(other.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        } else if (tamper == "signature") {
            // Dropping the last two characters leaves a truncated signature that must be rejected.
            parts[2].chop(2);
        }
        token = parts.join(u'.');

        // verifyToken yields an empty optional for any token it refuses, and the parsed claims
        // object otherwise.
        const auto claims = rig::verifyToken(token, verifySecret);
        QCOMPARE(claims.has_value(), valid);
        // Rejected rows end here, so the claim checks below only run for accepted tokens.
        if (!valid)
            return;
        // The API key becomes the issuer, the identity becomes the subject, and the agent flag
        // picks the kind, "agent" or "standard".
        QCOMPARE(claims->value(u"iss"_s).toString(), u"devkey"_s);
        QCOMPARE(claims->value(u"sub"_s).toString(), u"pello-1"_s);
        QCOMPARE(claims->value(u"kind"_s).toString(), agent ? u"agent"_s : u"standard"_s);
        QCOMPARE(claims->value(u"exp"_s).toInteger() - claims->value(u"nbf"_s).toInteger(), 600);
        const QJsonObject video = claims->value(u"video"_s).toObject();
        QCOMPARE(video.value(u"room"_s).toString(), u"r"_s);
        // All four room grants must be true; QVERIFY2 names the failing grant.
        for (const auto grant : {u"roomJoin"_s, u"canPublish"_s, u"canSubscribe"_s, u"canPublishData"_s})
            QVERIFY2(video.value(grant).toBool(), qPrintable(grant));
        // Attributes set in TokenOptions must appear unchanged in the token's "attributes" claim.
        QCOMPARE(claims->value(u"attributes"_s).toObject().value(u"lk.agent.state"_s).toString(), u"idle"_s);
    }

    void devSessionFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"session.json"_s);
        // writeDevSession stores the URL and token as a two-key JSON object, which is compared
        // exactly below.
        QVERIFY(rig::writeDevSession(path, u"ws://127.0.0.1:7880"_s, u"a.b.c"_s));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(),
                 (QJsonObject{{u"url"_s, u"ws://127.0.0.1:7880"_s}, {u"token"_s, u"a.b.c"_s}}));
        // Masking with the group and other read bits and comparing to an empty set requires both
        // bits to be clear.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // The server accepts the C++ tokens with their kind and attributes; the agent answers RPC.
    void agentJoinsSharedServer()
    {
        // An empty optional means no shared server is reachable, and the test is skipped rather
        // than failed.
        const auto server = rig::sharedServer();
        if (!server)
            QSKIP("needs the LiveKit server of ./pello test");
        // The millisecond timestamp gives each run its own room name.
        const QString room = u"rig-"_s + QString::number(QDateTime::currentMSecsSinceEpoch());

        rig::ScriptedAgent agent;
        // The role attribute given here must later reach the client in its "ready" event.
        QVERIFY(agent.start({.server = *server, .room = room, .attributes = {{u"role"_s, u"scripted"_s}}}));
        QVERIFY2(agent.waitReady(), agent.stderrLog().constData());
        // A fixed reply is registered for pello.echo, and the acknowledgement must carry ok true.
        QCOMPARE(agent.registerRpc(u"pello.echo"_s, u"{\"ok\":true}"_s)->value(u"ok"_s).toBool(), true);

        // A second client as a standard participant, joining a moment later.
        rig::ScriptedAgent client;
        // agentKind false makes the client a standard participant, and its join is delayed by 0.2
        // seconds.
        QVERIFY(client.start(
            {.server = *server, .room = room, .identity = u"client"_s, .agentKind = false, .joinDelaySeconds = 0.2}));
        const auto ready = client.waitFor(u"ready"_s, {}, 20s);
        QVERIFY2(ready, client.stderrLog().constData());
        const QJsonArray present = ready->value(u"participants"_s).toArray();
        // At the client's ready moment exactly one other participant is present: the agent, with
        // the kind and attributes from its minted token.
        QCOMPARE(present.size(), 1);
        QCOMPARE(present[0].toObject().value(u"identity"_s).toString(), u"agent"_s);
        QCOMPARE(present[0].toObject().value(u"kind"_s).toString(), u"agent"_s);
        QCOMPARE(present[0].toObject().value(u"attributes"_s).toObject().value(u"role"_s).toString(), u"scripted"_s);
        // The agent in turn sees the client arrive as a standard participant.
        const auto joined = agent.waitFor(u"participant_connected"_s);
        QVERIFY(joined);
        QCOMPARE(joined->value(u"kind"_s).toString(), u"standard"_s);

        // The response must be the registered reply text byte for byte, and the agent must report
        // the call's payload and caller identity.
        const auto answer = client.performRpc(u"agent"_s, u"pello.echo"_s, u"{\"n\":1}"_s);
        QVERIFY(answer);
        QCOMPARE(answer->value(u"response"_s).toString(), u"{\"ok\":true}"_s);
        const auto invoked = agent.waitFor(u"rpc_invoked"_s);
        QVERIFY(invoked);
        QCOMPARE(invoked->value(u"payload"_s).toString(), u"{\"n\":1}"_s);
        QCOMPARE(invoked->value(u"caller"_s).toString(), u"client"_s);

        // An unregistered method still produces an answer object, carrying an error code instead
        // of a response.
        const auto unknown = client.performRpc(u"agent"_s, u"pello.nothing"_s, u"{}"_s);
        QVERIFY(unknown);
        QCOMPARE(unknown->value(u"code"_s).toInt(), 1400);

        // The client quits first, so the agent can observe its disconnect before quitting itself.
        QVERIFY(client.quit());
        QVERIFY(agent.waitFor(u"participant_disconnected"_s));
        QVERIFY(agent.quit());
    }

    // A private server goes away for good with kill() and comes back on the same port.
    void privateServerKillAndRestart()
    {
        if (!rig::networkAvailable())
            QSKIP("needs the loopback network namespace of ./pello test");
        rig::LiveKitServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const qint64 firstPid = server.pid();
        QVERIFY(firstPid > 0);
        // The private server must not take port 7880.
        QCOMPARE_NE(server.port(), quint16(7880));

        rig::ScriptedAgent agent;
        QVERIFY(agent.start({.server = server.info(), .room = u"private"_s}));
        QVERIFY2(agent.waitReady(), agent.stderrLog().constData());

        server.kill();
        QVERIFY(!server.isRunning());
        // Signal 0 only checks whether the process exists. A result of -1 shows the first server
        // process is gone.
        QCOMPARE(::kill(pid_t(firstPid), 0), -1);
        // The agent may report "reconnecting" within 10 seconds; only if it does not is
        // "disconnected" waited for, for 1 more second.
        QVERIFY(agent.waitFor(u"reconnecting"_s, {}, 10s) || agent.waitFor(u"disconnected"_s, {}, 1s));

        // The same LiveKitServer object is started again and must produce a new process.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.pid() != firstPid);
        // A fresh agent joining shows the restarted server accepts connections. The first agent
        // only has to quit cleanly.
        rig::ScriptedAgent second;
        QVERIFY(second.start({.server = server.info(), .room = u"private"_s, .identity = u"second"_s}));
        QVERIFY2(second.waitReady(), second.stderrLog().constData());
        QVERIFY(second.quit());
        QVERIFY(agent.quit());

        // With nobody left it shuts down gracefully, without the SIGKILL escalation.
        QElapsedTimer stopping;
        stopping.start();
        // The elapsed time covers stop() alone, and must stay under 5000 milliseconds.
        server.stop();
        QCOMPARE_LT(stopping.elapsed(), 5000);
        QVERIFY(!server.isRunning());
    }
};

// The test runs in a GUI-less main, since nothing here needs a display.
QTEST_GUILESS_MAIN(TestRig)
#include "tst_rig.moc"
