#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "panel/ChatModel.h"
#include "panel/LineSpacing.h"
#include "panel/PanelModel.h"
#include "support/ChatTurns.h"

#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using Kind = PelloPhase::Kind;

// The chat's rules on the real state and panel model; the panel's send action records what it is given.
class TestChatModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<PanelModel> m_panel;
    std::unique_ptr<ChatModel> m_chat;
    QStringList m_sent;

private Q_SLOTS:
    void init()
    {
        m_sent.clear();
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        m_state = std::make_unique<PelloState>();
        PanelActions actions;
        actions.send = [this](const QString &text) { m_sent.append(text); };
        m_panel = std::make_unique<PanelModel>(*m_state, *m_settings, nullptr, actions);
        m_chat = std::make_unique<ChatModel>();
        m_chat->setPanel(m_panel.get());
    }
    void cleanup()
    {
        m_chat.reset();
        m_panel.reset();
        m_state.reset();
        m_settings.reset();
    }

    // The list replaces the empty state once there is history or an answer is on its way, even before the
    // first turn is recorded; the typing row shows only while the agent thinks.
    void listOrEmptyState_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<Kind>("phase");
        QTest::addColumn<bool>("showsList");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("thinking");
        QTest::newRow("empty, idle") << 0 << Kind::Idle << false << false << false;
        QTest::newRow("empty, thinking") << 0 << Kind::Thinking << true << true << true;
        QTest::newRow("empty, speaking") << 0 << Kind::Speaking << true << true << false;
        QTest::newRow("empty, listening") << 0 << Kind::Listening << false << false << false;
        QTest::newRow("empty, failed") << 0 << Kind::Failed << false << false << false;
        QTest::newRow("history, idle") << 1 << Kind::Idle << true << false << false;
        QTest::newRow("history, dictating") << 1 << Kind::Dictating << true << false << false;
    }
    void listOrEmptyState()
    {
        QFETCH(int, turns);
        QFETCH(Kind, phase);
        QFETCH(bool, showsList);
        QFETCH(bool, waiting);
        QFETCH(bool, thinking);
        m_chat->setDraft(u"Frage"_s);
        QVERIFY(m_chat->canSend());
        QSignalSpy canSendChanged(m_chat.get(), &ChatModel::canSendChanged);
        QSignalSpy showsListChanged(m_chat.get(), &ChatModel::showsListChanged);

        QList<ChatTurn> history;
        for (int i = 0; i < turns; ++i)
            history.append(turn(u"Frage %1"_s.arg(i)));
        m_state->setHistory(history);
        m_state->setPhase(phase == Kind::Failed ? PelloPhase::failed(u"Keine Verbindung."_s) : PelloPhase(phase));

        QCOMPARE(m_chat->showsList(), showsList);
        QCOMPARE(m_chat->waiting(), waiting);
        QCOMPARE(m_chat->thinking(), thinking);
        QCOMPARE(m_chat->canSend(), !waiting);
        // Bindings learn of every flip, and only of flips.
        QCOMPARE(canSendChanged.size(), waiting ? 1 : 0);
        QCOMPARE(showsListChanged.size(), showsList ? 1 : 0);
    }

    // Each turn shows its question, then its answer once one has arrived.
    void messagesFromHistory()
    {
        m_state->setHistory({turn(u"Wo ist das Menü?"_s, u"Oben links."_s, true), turn(u"Und jetzt?"_s)});
        const QList<ChatMessages::Message> messages = m_chat->messages()->messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0].author, u"Du"_s);
        QCOMPARE(messages[0].text, u"Wo ist das Menü?"_s);
        QVERIFY(messages[0].spoken);
        QVERIFY(!messages[0].pello);
        QVERIFY(!messages[0].time.isEmpty());
        QCOMPARE(messages[1].author, u"Pello"_s);
        QCOMPARE(messages[1].text, u"Oben links."_s);
        QVERIFY(messages[1].pello);
        QVERIFY(!messages[1].spoken);
        QVERIFY(messages[1].time.isEmpty());
        QCOMPARE(messages[2].text, u"Und jetzt?"_s);
        QVERIFY(!messages[2].spoken);
        QCOMPARE(m_chat->messages()->data(m_chat->messages()->index(1), ChatMessages::HeadingRole).toString(),
                 u"PELLO"_s);
    }

    // Return and the send button: the draft goes out trimmed and empties, or nothing happens and it stays.
    void submit_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<Kind>("phase");
        QTest::addColumn<QString>("sent"); // empty: nothing sent, the draft stays
        QTest::newRow("trimmed") << u"  Wo ist die Rechnung?\n "_s << Kind::Idle << u"Wo ist die Rechnung?"_s;
        QTest::newRow("inner line breaks kept") << u"Erstens\nzweitens\n\n"_s << Kind::Idle << u"Erstens\nzweitens"_s;
        QTest::newRow("spaces and line breaks only") << u" \n\t \n"_s << Kind::Idle << QString();
        QTest::newRow("empty") << QString() << Kind::Idle << QString();
        QTest::newRow("while thinking") << u"Hallo"_s << Kind::Thinking << QString();
        QTest::newRow("while speaking") << u"Hallo"_s << Kind::Speaking << QString();
        QTest::newRow("while listening") << u"Hallo"_s << Kind::Listening << u"Hallo"_s;
    }
    void submit()
    {
        QFETCH(QString, draft);
        QFETCH(Kind, phase);
        QFETCH(QString, sent);
        m_state->setPhase(phase);
        m_chat->setDraft(draft);
        QCOMPARE(m_chat->canSend(), !sent.isEmpty());
        QCOMPARE(m_chat->submit(), !sent.isEmpty());
        QCOMPARE(m_sent, sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(m_chat->draft(), sent.isEmpty() ? draft : QString());
    }

    // An example goes out as it is, at once, and whatever is being typed stays.
    void exampleSendsAtOnce()
    {
        const QStringList examples = ChatModel::examples();
        QCOMPARE(examples.size(), 3);
        // The browser named is one a Linux desktop has.
        QVERIFY(examples[2].contains(u"Firefox"_s));
        m_chat->setDraft(u"Halb getippt"_s);
        m_chat->sendExample(examples[2]);
        QCOMPARE(m_sent, QStringList{examples[2]});
        QCOMPARE(m_chat->draft(), u"Halb getippt"_s);
    }

    // Hour and minute as the locale writes a time of day; never seconds.
    void timeOfDay_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"14:05"_s;
        QTest::newRow("C (no seconds)") << QLocale::c() << u"14:05"_s;
        QTest::newRow("US English (day period)") << QLocale(QLocale::English, QLocale::UnitedStates) << u"2:05 PM"_s;
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << u"14:05"_s;
    }
    void timeOfDay()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // Stored in UTC like the history; shown in local time.
        const QDateTime date = QDateTime(QDate(2025, 3, 4), QTime(14, 5, 37)).toUTC();
        QString shown = ChatMessages::timeOfDay(date, locale);
        shown.replace(QChar(0x202F), u' '); // some locales set a narrow space before the day period
        QCOMPARE(shown, expected);
    }

    // History changes reach the view as row changes, so entries animate in and out and the others keep
    // their place; a growing answer changes its row in place.
    void updatesAsRowChanges_data()
    {
        QTest::addColumn<QList<ChatTurn>>("before");
        QTest::addColumn<QList<ChatTurn>>("after");
        QTest::addColumn<QList<int>>("inserted"); // first, last
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QList<int>>("changed"); // rows

        const ChatTurn a = turn(u"Erste"_s, u"Antwort"_s);
        ChatTurn b = turn(u"Zweite"_s);
        ChatTurn bStarted = b;
        bStarted.answer = u"Das"_s;
        ChatTurn bGrown = b;
        bGrown.answer = u"Das ist es."_s;
        const ChatTurn c = turn(u"Dritte"_s);
        QTest::newRow("turn recorded") << QList{a} << QList{a, b} << QList{2, 2} << QList<int>() << QList<int>();
        QTest::newRow("answer starts") << QList{a, b} << QList{a, bStarted} << QList{3, 3} << QList<int>()
                                       << QList<int>();
        QTest::newRow("answer grows") << QList{a, bStarted} << QList{a, bGrown} << QList<int>() << QList<int>()
                                      << QList{3};
        QTest::newRow("history cleared") << QList{a, bGrown} << QList<ChatTurn>() << QList<int>() << QList{0, 3}
                                         << QList<int>();
        QTest::newRow("other history loaded") << QList{a, b} << QList{c} << QList{0, 0} << QList{0, 2} << QList<int>();
    }
    void updatesAsRowChanges()
    {
        QFETCH(QList<ChatTurn>, before);
        QFETCH(QList<ChatTurn>, after);
        QFETCH(QList<int>, inserted);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, changed);
        ChatMessages *messages = m_chat->messages();
        QAbstractItemModelTester tester(messages, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_state->setHistory(before);
        QSignalSpy insertions(messages, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(messages, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(messages, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(messages, &QAbstractItemModel::modelReset);

        m_state->setHistory(after);
        const auto range = [](const QSignalSpy &spy) {
            return spy.isEmpty() ? QList<int>() : QList{spy[0][1].toInt(), spy[0][2].toInt()};
        };
        QCOMPARE(range(insertions), inserted);
        QCOMPARE(range(removals), removed);
        QList<int> changedRows;
        for (const auto &signal : changes)
            changedRows.append(signal[0].toModelIndex().row());
        QCOMPARE(changedRows, changed);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(messages->messages(), ChatMessages::fromHistory(after, QLocale()));
    }

    // A message's lines sit further apart by the spacing; applying it again changes nothing, so the
    // document's change announcement does not loop.
    void lineSpacingAddsToEachLine()
    {
        QTextDocument plain, spaced;
        for (QTextDocument *document : {&plain, &spaced}) {
            document->setPlainText(u"eins\nzwei\ndrei"_s);
            document->setTextWidth(400);
        }
        QVERIFY(LineSpacing::apply(spaced, 4));
        QVERIFY(!LineSpacing::apply(spaced, 4));
        const double grown =
            spaced.documentLayout()->documentSize().height() - plain.documentLayout()->documentSize().height();
        QVERIFY2(qAbs(grown - 3 * 4) < 0.5, qPrintable(QString::number(grown)));
    }
};

QTEST_MAIN(TestChatModel)
#include "tst_chatmodel.moc"
