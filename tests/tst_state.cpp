/*
 * Checks PelloState and its value types: initial values, the derived isBusy flag and its signal,
 * and equality and descriptions of phases, connections, turns and usage. It also covers raw-name
 * round trips for panels and settings pages, and the order in which willChange and the change
 * signals fire, with duplicate writes staying silent. Each test builds its own PelloState, so no
 * test depends on another.
 */
#include "app/PelloState.h"

#include <QSignalSpy>
#include <QTest>

using Kind = PelloPhase::Kind;

class TestState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshState()
    {
        PelloState state;
        QCOMPARE(state.phase(), PelloPhase(Kind::Idle));
        QCOMPARE(state.connection(), PelloConnection(PelloConnection::Kind::Offline));
        QVERIFY(!state.panel());
        QVERIFY(!state.notice());
        QVERIFY(!state.pointer());
        // The default page is Voice, whose raw name is "voice".
        QCOMPARE(state.settingsPage(), SettingsPage::Voice);
        QCOMPARE(state.settingsPageName(), QStringLiteral("voice"));
        QVERIFY(state.history().isEmpty());
        QCOMPARE(state.usage(), PelloUsage{});
        QCOMPARE(state.level(), 0.0);
        QVERIFY(!state.micLive() && !state.acting() && !state.hovering());
        QVERIFY(state.transcript().isEmpty() && state.reply().isEmpty());
        QVERIFY(!state.isBusy());
    }

    void isBusy_data()
    {
        QTest::addColumn<PelloPhase>("phase");
        QTest::addColumn<bool>("acting");
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle") << PelloPhase(Kind::Idle) << false << false;
        QTest::newRow("idle, acting") << PelloPhase(Kind::Idle) << true << true;
        QTest::newRow("listening") << PelloPhase(Kind::Listening) << false << true;
        QTest::newRow("dictating") << PelloPhase(Kind::Dictating) << false << true;
        QTest::newRow("thinking") << PelloPhase(Kind::Thinking) << false << true;
        QTest::newRow("speaking") << PelloPhase(Kind::Speaking) << false << true;
        // A failed phase counts as busy.
        QTest::newRow("failed") << PelloPhase::failed(QStringLiteral("x")) << false << true;
    }

    void isBusy()
    {
        QFETCH(PelloPhase, phase);
        QFETCH(bool, acting);
        QFETCH(bool, busy);
        PelloState state;
        QSignalSpy busyChanged(&state, &PelloState::isBusyChanged);
        state.setPhase(phase);
        // Starting from idle and not acting, busy flips at most once: through the phase in the
        // non-idle rows, through acting in "idle, acting". So exactly one signal fires exactly
        // when busy ends up true.
        state.setActing(acting);
        QCOMPARE(state.isBusy(), busy);
        // The computed value announces exactly its own flips.
        QCOMPARE(busyChanged.count(), busy ? 1 : 0);
    }

    void valueEquality()
    {
        QCOMPARE(PelloPhase::failed(QStringLiteral("a")), PelloPhase::failed(QStringLiteral("a")));
        QVERIFY(PelloPhase::failed(QStringLiteral("a")) != PelloPhase::failed(QStringLiteral("b")));
        // A failed phase with an empty message still differs from idle.
        QVERIFY(PelloPhase::failed(QString()) != PelloPhase(Kind::Idle));
        QVERIFY(PelloConnection(PelloConnection::Kind::Online) != PelloConnection::failed(QString()));
        QCOMPARE(PelloConnection::failed(QStringLiteral("x")), PelloConnection::failed(QStringLiteral("x")));

        ChatTurn a;
        a.question = QStringLiteral("Wie spät ist es?");
        a.spoken = true;
        ChatTurn b = a;
        QCOMPARE(a, b);
        // Equality covers the id as well as the texts.
        b.id = QUuid::createUuid();
        QVERIFY2(a != b, "turns with different ids differ even when their texts match");

        PelloUsage usage;
        usage.liveKitUsd = 0.01;
        // Any usage field away from its default breaks equality with an empty usage.
        QVERIFY(usage != PelloUsage{});
    }

    void phaseDescriptions()
    {
        QCOMPARE(PelloPhase(Kind::Speaking).description(), QStringLiteral("speaking"));
        // A failure puts its message in parentheses after the kind.
        QCOMPARE(PelloPhase::failed(QStringLiteral("Keine Verbindung.")).description(),
                 QStringLiteral("failed(Keine Verbindung.)"));
        QCOMPARE(PelloConnection(PelloConnection::Kind::Connecting).description(), QStringLiteral("connecting"));
    }

    void panelRawValues()
    {
        QCOMPARE(Panels::rawValue(PelloPanel::Settings), QStringLiteral("settings"));
        QCOMPARE(Panels::fromRawValue(QStringLiteral("chat")), std::optional(PelloPanel::Chat));
        // Raw names are case-sensitive.
        QCOMPARE(Panels::fromRawValue(QStringLiteral("Chat")), std::nullopt);
        QCOMPARE(Panels::fromRawValue(QString()), std::nullopt);

        PelloState state;
        state.setPanelName(QStringLiteral("settings"));
        QCOMPARE(state.panel(), std::optional(PelloPanel::Settings));
        // An unknown name clears the panel rather than keeping Settings.
        state.setPanelName(QStringLiteral("nonsense"));
        QVERIFY(!state.panel());
    }

    void settingsPages()
    {
        QCOMPARE(std::size(SettingsPages::allCases), size_t(9));
        // Voice is second among the nine pages.
        QCOMPARE(SettingsPages::allCases[1], SettingsPage::Voice);
        for (SettingsPage page : SettingsPages::allCases)
            QCOMPARE(SettingsPages::fromRawValue(SettingsPages::rawValue(page)), std::optional(page));
        QCOMPARE(SettingsPages::title(SettingsPage::Account), QStringLiteral("Konto & Plan"));
    }

    // Observers see one willChange before the value and one change after; re-writing the same value is silent.
    void changeNotifications()
    {
        PelloState state;
        QString seenAtWillChange;
        connect(&state, &PelloState::willChange, this, [&] { seenAtWillChange = state.transcript(); });
        QSignalSpy changed(&state, &PelloState::transcriptChanged);
        QSignalSpy will(&state, &PelloState::willChange);

        state.setTranscript(QStringLiteral("Hallo"));
        // willChange fires while the old, empty transcript is still in place.
        QCOMPARE(seenAtWillChange, QString());
        QCOMPARE(changed.count(), 1);
        // The same value again emits neither willChange nor transcriptChanged.
        state.setTranscript(QStringLiteral("Hallo"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(will.count(), 1);

        state.setNotice(PelloNotice{QStringLiteral("T"), QStringLiteral("x")});
        state.setNotice(PelloNotice{QStringLiteral("T"), QStringLiteral("x")});
        // The spy is created after two identical writes, so it sees only the clearing.
        QSignalSpy noticeChanged(&state, &PelloState::noticeChanged);
        state.setNotice(std::nullopt);
        QCOMPARE(noticeChanged.count(), 1);
        QVERIFY(!state.hasNotice());
    }
};

QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
