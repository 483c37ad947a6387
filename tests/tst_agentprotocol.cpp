/*
 * Data-driven Qt tests that fix how agent messages are parsed and built: argument payloads,
 * dictation and voice responses, point and usage packets, and the reply, scale and dictation text
 * sent back. Each `_data` slot adds rows, and QTest runs the slot of the same name once per row,
 * reading the columns through `QFETCH`. Many rows feed malformed input on purpose. They check that
 * such input gives an empty or default result, not a failure.
 */
#include "agent/AgentProtocol.h"
#include "base/AgentArguments.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
namespace P = AgentProtocol;
namespace A = AgentArguments;

// The formats exchanged with the agent, including what malformed input turns into.
class TestAgentProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only a JSON object yields members. Arrays, bare numbers, plain words, empty bytes and a
    // cut-off object all give an empty `QJsonObject`.
    void arguments_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("object") << QByteArray("{\"x\":0.5}") << QJsonObject{{u"x"_s, 0.5}};
        QTest::newRow("array") << QByteArray("[1,2]") << QJsonObject();
        QTest::newRow("not json") << QByteArray("click here") << QJsonObject();
        QTest::newRow("empty") << QByteArray() << QJsonObject();
        QTest::newRow("number") << QByteArray("42") << QJsonObject();
        QTest::newRow("truncated") << QByteArray("{\"x\":") << QJsonObject();
    }
    void arguments()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QJsonObject, expected);
        QCOMPARE(A::arguments(payload), expected);
    }

    // `number` and `text` read the same member independently. Booleans count as numbers (true →
    // 1.0). A string is only text, even when it looks numeric ("0.5" gives no number). An empty
    // string is still present text, while null, a list or a missing member give neither.
    void argumentValues_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<std::optional<double>>("number");
        QTest::addColumn<std::optional<QString>>("text");
        using N = std::optional<double>;
        using T = std::optional<QString>;
        QTest::newRow("integer") << QByteArray("{\"v\":3}") << N(3.0) << T();
        QTest::newRow("fraction") << QByteArray("{\"v\":-0.25}") << N(-0.25) << T();
        QTest::newRow("true") << QByteArray("{\"v\":true}") << N(1.0) << T();
        QTest::newRow("false") << QByteArray("{\"v\":false}") << N(0.0) << T();
        QTest::newRow("numeric text") << QByteArray("{\"v\":\"0.5\"}") << N() << T(u"0.5"_s);
        QTest::newRow("empty text") << QByteArray("{\"v\":\"\"}") << N() << T(u""_s);
        QTest::newRow("null") << QByteArray("{\"v\":null}") << N() << T();
        QTest::newRow("list") << QByteArray("{\"v\":[1]}") << N() << T();
        QTest::newRow("missing") << QByteArray("{}") << N() << T();
    }
    void argumentValues()
    {
        QFETCH(QByteArray, payload);
        QFETCH(std::optional<double>, number);
        QFETCH(std::optional<QString>, text);
        const QJsonObject arguments = A::arguments(payload);
        QCOMPARE(A::number(arguments, u"v"_s), number);
        QCOMPARE(A::text(arguments, u"v"_s), text);
    }

    // Payloads are parsed back and compared as objects, so member order does not matter. The tour
    // payload is compared as an exact string, so its one member must come out compact, with no
    // spaces.
    void payloadsAreValidJson()
    {
        const QJsonObject settings = A::arguments(P::settingsPayload(u"Jenny"_s, u"en"_s, 1.25).toUtf8());
        QCOMPARE(settings,
                 (QJsonObject{{u"voice"_s, u"Jenny"_s}, {u"language"_s, u"en"_s}, {u"speakingRate"_s, 1.25}}));
        // Ordinary values read exactly as before.
        QCOMPARE(A::arguments(P::previewPayload(u"Christa"_s, u"de"_s).toUtf8()),
                 (QJsonObject{{u"voice"_s, u"Christa"_s}, {u"language"_s, u"de"_s}}));
        QCOMPARE(P::tourPayload(u"de"_s), u"{\"language\":\"de\"}"_s);
        // A quote or backslash in a name cannot break the payload.
        const QString odd = u"Dr. \"Q\" \\ Ünal"_s;
        // A quote, a backslash and a non-ASCII letter survive the round trip through `toUtf8` and
        // parsing, so the payload escapes them.
        QCOMPARE(A::arguments(P::previewPayload(odd, u"de"_s).toUtf8()).value(u"voice"_s).toString(), odd);
    }

    // Text comes back only when the response is an object whose `text` member is a string. Every
    // other shape gives a null `QString`.
    void dictationText_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << u"{\"text\":\"Hallo Welt\"}"_s << u"Hallo Welt"_s;
        QTest::newRow("no member") << u"{}"_s << QString();
        QTest::newRow("not a text") << u"{\"text\":5}"_s << QString();
        QTest::newRow("not json") << u"Hallo"_s << QString();
        QTest::newRow("array") << u"[\"Hallo\"]"_s << QString();
    }
    void dictationText()
    {
        QFETCH(QString, response);
        QFETCH(QString, text);
        QCOMPARE(P::dictationText(response), text);
    }

    void voices()
    {
        // Of six entries, three survive. Anna keeps her description. The entry without a name, the
        // one named 7 and the bare string "junk" are dropped. Ben and Cleo keep their names, and
        // Cleo's numeric description becomes empty.
        const QString response =
            u"{\"voices\":[{\"name\":\"Anna\",\"description\":\"warm\"},{\"description\":\"no name\"},\n            {\"name\":7},{\"name\":\"Ben\"},{\"name\":\"Cleo\",\"description\":3},\"junk\"]}"_s;
        const QList<VoiceOption> expected = {{u"Anna"_s, u"warm"_s}, {u"Ben"_s, {}}, {u"Cleo"_s, {}}};
        QCOMPARE(P::voices(response), expected);
        // A `voices` member that is not an array, or a response that is not JSON, yields no
        // voices.
        QVERIFY(P::voices(u"{\"voices\":{}}"_s).isEmpty());
        QVERIFY(P::voices(u"nonsense"_s).isEmpty());
    }

    void point()
    {
        // `x` and `y` must both be numbers, or no point is returned; a text "0.5" does not count.
        // The label is optional, and a non-string label becomes empty.
        const auto full = P::point({{u"x"_s, 0.25}, {u"y"_s, 0.75}, {u"label"_s, u"Hier"_s}});
        QVERIFY(full);
        QCOMPARE(full->x, 0.25);
        QCOMPARE(full->label, u"Hier"_s);
        QCOMPARE(P::point({{u"x"_s, 0.5}, {u"y"_s, 0.5}, {u"label"_s, 3}})->label, QString());
        QVERIFY(!P::point({{u"x"_s, 0.5}}));
        QVERIFY(!P::point({{u"x"_s, u"0.5"_s}, {u"y"_s, 0.5}}));
    }

    void usage()
    {
        // Counters are read leniently: 1200.9 truncates to 1200, true counts as 1, and the text
        // "300" counts as 0.
        const QJsonObject packet{{u"sttSeconds"_s, 12.5},      {u"llmInputTokens"_s, 1200.9},
                                 {u"llmCachedTokens"_s, true}, {u"ttsCharacters"_s, u"300"_s},
                                 {u"costUsd"_s, 0.0123},       {u"liveKitUsd"_s, 0.001}};
        const PelloUsage u = P::usage(packet, 4);
        QCOMPARE(u.sttSeconds, 12.5);
        QCOMPARE(u.llmInputTokens, qint64(1200));
        QCOMPARE(u.llmCachedTokens, qint64(1)); // booleans count as numbers
        QCOMPARE(u.ttsCharacters, qint64(0)); // text is not a number
        // Without `turns` the count is the previous value plus one (4 → 5). A `turns` member
        // replaces it (7).
        QCOMPARE(u.turns, qint64(5)); // no "turns": one more than before
        QCOMPARE(u.liveKitUsd, 0.001);
        QCOMPARE(P::usage({{u"turns"_s, 7}}, 4).turns, qint64(7));
        // Numbers beyond an integer's range are bounded, never undefined.
        const PelloUsage huge = P::usage({{u"llmOutputTokens"_s, 1e300}, {u"turns"_s, -1e300}}, 0);
        QVERIFY(huge.llmOutputTokens > 0 && huge.turns < 0);
        // With `max()` as the previous value and no `turns`, the count stays at `max()` instead of
        // wrapping.
        QCOMPARE(P::usage({}, std::numeric_limits<qint64>::max()).turns, std::numeric_limits<qint64>::max());
    }

    // Works on raw bytes. Only a JSON object passes; an array, or bytes that are not JSON, give
    // nothing.
    void packetObject()
    {
        QVERIFY(P::packetObject("{\"a\":1}"));
        QVERIFY(!P::packetObject("[1]"));
        QVERIFY(!P::packetObject("\xff\xfe"));
    }

    // Whole values keep ".0". Others print in the shortest form that reads back exactly: 1440/1512
    // needs 16 significant digits.
    void scaleText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << u"1.0"_s;
        QTest::newRow("three quarters") << 0.75 << u"0.75"_s;
        QTest::newRow("1440/1512") << 1440.0 / 1512.0 << u"0.9523809523809523"_s;
        QTest::newRow("half") << 0.5 << u"0.5"_s;
    }
    void scaleText()
    {
        QFETCH(double, scale);
        QFETCH(QString, text);
        QCOMPARE(P::scaleText(scale), text);
        QCOMPARE(text.toDouble(), scale); // reads back as the same double
    }

    // The second string of each pair is joined with single spaces, and empty segments are skipped,
    // so no double space appears. Only the very first character is upper-cased. "ß" becomes "SS",
    // so the text grows by one; a leading digit stays as it is; all-empty input gives a null
    // `QString`.
    void joinedDictation_data()
    {
        using Segments = QList<QPair<QString, QString>>;
        QTest::addColumn<Segments>("segments");
        QTest::addColumn<QString>("text");
        QTest::newRow("lowercase, empty, word")
            << Segments{{u"a"_s, u"hallo"_s}, {u"b"_s, QString()}, {u"c"_s, u"Welt"_s}} << u"Hallo Welt"_s;
        QTest::newRow("umlaut first") << Segments{{u"a"_s, u"über alles"_s}} << u"Über alles"_s;
        QTest::newRow("ß grows") << Segments{{u"a"_s, u"ßtraße"_s}} << u"SStraße"_s;
        QTest::newRow("digit first") << Segments{{u"a"_s, u"3 Äpfel"_s}} << u"3 Äpfel"_s;
        QTest::newRow("all empty") << Segments{{u"a"_s, QString()}} << QString();
    }
    void joinedDictation()
    {
        using Segments = QList<QPair<QString, QString>>;
        QFETCH(Segments, segments);
        QFETCH(QString, text);
        QCOMPARE(P::joinedDictation(segments), text);
    }

    // Compact output with keys in sorted order, since `QJsonObject` keeps them sorted; "error"
    // therefore precedes "ok".
    void reply()
    {
        QCOMPARE(P::reply({{u"ok"_s, false}, {u"error"_s, u"unsupported"_s}}),
                 u"{\"error\":\"unsupported\",\"ok\":false}"_s);
    }
};

// Runs without a GUI application, since nothing here draws.
QTEST_GUILESS_MAIN(TestAgentProtocol)
#include "tst_agentprotocol.moc"
