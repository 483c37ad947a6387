/*
 * Tests the account code's readers of backend JSON, its error texts, the parsing of a backend
 * origin and the browser sign-in hand-over, all without a network. Each data-driven check pairs a
 * _data slot, which declares columns and rows, with a slot that reads the current row through
 * QFETCH and QTEST. Sign-ins run as PendingTask objects from RunTask.h: the task starts at
 * construction, so deliver(), cancel() and a timeout act on it before wait() spins the event loop
 * to collect its URL or error text.
 */
#include "account/AccountError.h"
#include "account/AccountRecords.h"
#include "account/BackendOrigin.h"
#include "account/WebAuthSession.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The account's readers of backend answers and the browser sign-in hand-over, without a network.
class TestAccount : public QObject
{
    Q_OBJECT

    static QJsonValue json(const char *text)
    {
        // Text that does not parse gives a null document, which is no array, so it ends up as an
        // empty object rather than a null value; the null case is tested by passing QJsonValue()
        // directly.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

private Q_SLOTS:
    void accountReader_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("avatar");
        QTest::addColumn<QString>("name");
        QTest::newRow("complete")
            << uR"({"id":"u","email":"a@b.de","name":"Ana","avatarUrl":"https://x.de/a.png","plan":"ultra"})"_s << true
            << u"ultra"_s << true << u"Ana"_s;
        // Per the expected columns, a missing plan reads as "free" with no avatar and an empty
        // display name.
        QTest::newRow("plan missing") << uR"({"id":"u"})"_s << true << u"free"_s << false << QString();
        // An avatarUrl that is not a usable URL counts as no avatar, not as a refused record.
        QTest::newRow("avatar no url") << uR"({"id":"u","avatarUrl":"not a url ::"})"_s << true << u"free"_s << false
                                       << QString();
        // Mistyped fields fall back to their defaults while the record itself is kept.
        QTest::newRow("wrong types") << uR"({"id":"u","plan":3,"name":[],"email":{}})"_s << true << u"free"_s << false
                                     << QString();
        // Only the id decides whether there is an account at all: absent or not a string gives
        // nothing.
        QTest::newRow("id missing") << uR"({"email":"a@b.de"})"_s << false << QString() << false << QString();
        QTest::newRow("id a number") << uR"({"id":7})"_s << false << QString() << false << QString();
    }
    void accountReader()
    {
        QFETCH(QString, answer);
        QFETCH(bool, present);
        const std::optional<PelloAccount> account = PelloAccount::fromJson(json(answer.toUtf8().constData()));
        QCOMPARE(account.has_value(), present);
        // Without an account the remaining columns of the row are not checked.
        if (!present)
            return;
        QTEST(account->plan, "plan");
        QTEST(account->avatarURL.has_value(), "avatar");
        QTEST(account->displayName(), "name");
    }

    void numbersAndDefaults()
    {
        // Values count only when they have the JSON type expected: "3000" is text and reads as 0,
        // 1 is no boolean and reads as false, and 1.5e308 survives unchanged.
        const PelloLimits limits = PelloLimits::fromJson(json(
            R"({"talkMinutes":600,"dictationMinutes":"3000","computerActions":1.5e308,"tasks":1,"integrations":true})"));
        QCOMPARE(limits.talkMinutes, 600.0);
        QCOMPARE(limits.dictationMinutes, 0.0); // a numeric text is no number
        QCOMPARE(limits.computerActions, 1.5e308);
        QCOMPARE(limits.tasks, false);
        QCOMPARE(limits.integrations, true);
        // A number where text is expected gives an empty periodStart.
        const PelloAccountUsage usage = PelloAccountUsage::fromJson(json(R"({"talkSeconds":84.5,"periodStart":5})"));
        QCOMPARE(usage.talkSeconds, 84.5);
        QCOMPARE(usage.periodStart, QString());
    }

    void lists()
    {
        const auto tasks = AccountJson::tasks(json(
            R"([{"id":"1","title":"A","schedule_text":"s","scheduleText":"t","next_run_at":5,"nextRunAt":"n"},
                {"title":"no id"},{"id":"2","enabled":"no"}])"));
        QVERIFY(tasks);
        QCOMPARE(tasks->size(), 2); // the one without an id is skipped
        // With both spellings present the snake_case one wins ("s" over "t"); for nextRunAt the
        // snake_case value 5 is not text, so the camelCase "n" is used.
        QCOMPARE(tasks->at(0).scheduleText, u"s"_s);
        QCOMPARE(tasks->at(0).nextRunAt, std::optional<QString>(u"n"_s)); // a mistyped first spelling counts as missing
        QVERIFY(tasks->at(0).enabled);
        QVERIFY(tasks->at(1).enabled); // not a boolean: enabled

        const auto results = AccountJson::results(
            json(R"([{"id":"r","text":"x"},{"id":"s","task_title":"T","result_text":"y","text":"z"}])"));
        QVERIFY(results);
        // A result without task_title gets the fallback title "Aufgabe".
        QCOMPARE(results->at(0).taskTitle, u"Aufgabe"_s);
        QCOMPARE(results->at(0).text, u"x"_s);
        // result_text takes precedence over text when both are present.
        QCOMPARE(results->at(1).text, u"y"_s);

        const auto integrations = AccountJson::integrations(
            json(R"([{"provider":"google","connected":true,"services":["gmail",3,"calendar"]},{}])"));
        QVERIFY(integrations);
        QCOMPARE(integrations->size(), 2); // every object is a record
        // Non-text entries such as 3 are dropped from services; the strings keep their order.
        QCOMPARE(integrations->at(0).services, QStringList({u"gmail"_s, u"calendar"_s}));

        // Not a list of objects: no list at all, so the caller keeps what it had.
        QVERIFY(!AccountJson::tasks(json(R"({"id":"1"})")));
        // A single non-object element refuses the whole list, not just that element.
        QVERIFY(!AccountJson::results(json(R"([{"id":"1"}, 3])")));
        QVERIFY(!AccountJson::integrations(QJsonValue()));
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // Code 0 stands for no HTTP answer at all.
        QTest::newRow("no answer") << 0 << QString() << u"Keine Verbindung zu Tarvo."_s;
        QTest::newRow("status only") << 503 << QString() << u"Tarvo antwortet gerade nicht (503)."_s;
        QTest::newRow("server message") << 401 << u"Code abgelaufen."_s << u"Code abgelaufen."_s;
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        // An empty message column becomes no message, so the description is built from the status
        // code alone.
        const AccountError error = AccountError::http(code, message.isEmpty() ? std::nullopt : std::optional(message));
        QTEST(error.description(), "text");
        // An HTTP error never reports the limit; only the error made by AccountError::limit()
        // does.
        QVERIFY(!error.limitReached());
        QVERIFY(AccountError::limit().limitReached());
    }

    // The browser hand-over: the callback of the waiting host completes it; other URLs are refused;
    // cancel, time-out and a newer sign-in end it as cancelled.
    void webSignIn()
    {
        QList<QUrl> opened;
        // The opener records each URL and reports success, in place of a real browser.
        WebAuthSession web([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const QUrl start(u"https://127.0.0.1:1/api/pello/auth/google/start?return=tarvopello://auth"_s);

        // run() opens the start URL right away, before anything waits, as the next check shows.
        PendingTask<QUrl> pending(web.run(start, u"auth"_s));
        QCOMPARE(opened, QList<QUrl>{start});
        QVERIFY(web.waiting());
        QVERIFY(!web.deliver(QUrl(u"https://evil.example/auth?token=x"_s)));
        // Same scheme but another host than the awaited "auth" is refused too.
        QVERIFY(!web.deliver(QUrl(u"tarvopello://integrations"_s)));
        QVERIFY(web.deliver(QUrl(u"tarvopello://auth?token=abc"_s)));
        // The task's value is the delivered URL with its query intact.
        QCOMPARE(pending.wait().first, std::optional<QUrl>(QUrl(u"tarvopello://auth?token=abc"_s)));
        QVERIFY(!web.waiting());
        QVERIFY(!web.deliver(QUrl(u"tarvopello://auth?token=late"_s))); // nothing waits any more

        // Cancelling before wait() still reaches the waiter, because the outcome sits in shared
        // state.
        PendingTask<QUrl> cancelled(web.run(start, u"auth"_s));
        web.cancel();
        QCOMPARE(cancelled.wait().second, u"Anmeldung abgebrochen."_s);

        // The session's 50 ms timeout ends the task well within wait()'s default of 5 s.
        web.setTimeout(50ms);
        PendingTask<QUrl> timedOut(web.run(start, u"auth"_s));
        QCOMPARE(timedOut.wait().second, u"Anmeldung abgebrochen."_s);

        // A long timeout again, so that only the newer run ends the first one here.
        web.setTimeout(5s);
        PendingTask<QUrl> first(web.run(start, u"auth"_s));
        PendingTask<QUrl> second(web.run(start, u"auth"_s));
        QCOMPARE(first.wait().second, u"Anmeldung abgebrochen."_s); // replaced by the newer one
        // The delivery completes the second run, the only one still waiting.
        QVERIFY(web.deliver(QUrl(u"tarvopello://auth?token=2"_s)));
        QVERIFY(second.wait().first.has_value());
    }

    void backendChosenAtRunTime_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("origin"); // empty: refused or not given
        QTest::addColumn<bool>("refused");
        // No base given: neither an origin nor an error.
        QTest::newRow("none") << QString() << QString() << false;
        QTest::newRow("https origin") << u"https://127.0.0.1:8443"_s << u"https://127.0.0.1:8443"_s << false;
        // A trailing slash is dropped from the origin.
        QTest::newRow("trailing slash") << u"https://pello.example.org/"_s << u"https://pello.example.org"_s << false;
        QTest::newRow("plain http") << u"http://127.0.0.1:8443"_s << QString() << true;
        QTest::newRow("with a path") << u"https://example.org/api"_s << QString() << true;
        QTest::newRow("with credentials") << u"https://user:pw@example.org"_s << QString() << true;
        QTest::newRow("no host") << u"https://"_s << QString() << true;
        QTest::newRow("other scheme") << u"file:///etc/passwd"_s << QString() << true;
    }
    void backendChosenAtRunTime()
    {
        QFETCH(QString, base);
        QFETCH(QString, origin);
        // An empty second argument means no certificate authority file is used.
        const BackendOrigin parsed = BackendOrigin::parse(base, QString());
        // value_or(QUrl()) turns a refused base into an empty string, matching the empty origin
        // column.
        QCOMPARE(parsed.origin.value_or(QUrl()).toString(), origin);
        QTEST(!parsed.error.isEmpty(), "refused");
    }

    void authorityFileMustHoldCertificates()
    {
        // A certificate path that does not exist refuses the origin, and the error names the
        // environment variable.
        const BackendOrigin missing = BackendOrigin::parse(u"https://127.0.0.1:1"_s, u"/nonexistent/ca.pem"_s);
        QVERIFY(!missing.origin);
        QVERIFY(missing.error.contains(u"PELLO_API_CA"_s));
    }

    void browserThatCannotOpen()
    {
        // An opener that fails makes run() end with an error rather than wait; the 1 s bound on
        // runTask catches a run that hangs instead.
        WebAuthSession web([](const QUrl &) { return false; });
        const QString error = runTask(web.run(QUrl(u"https://127.0.0.1:1/"_s), u"auth"_s), 1s).second;
        QCOMPARE(error, u"Der Browser für die Anmeldung konnte nicht geöffnet werden."_s);
        QVERIFY(!web.waiting());
    }
};

// A core application without a GUI suffices, but the event loop is needed for the task waits.
QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
