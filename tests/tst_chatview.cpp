#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "app/QmlModule.h"
#include "notch/NotchViewModel.h"
#include "panel/ChatModel.h"
#include "panel/Fonts.h"
#include "panel/PanelModel.h"
#include "support/ChatTurns.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = PelloPhase::Kind;

// The notch view with its chat panel, loaded for real with the real panel model and read through its
// items; keys and clicks go to the window as a user's would.
class TestChatView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<PelloState> m_state;
    PanelActions m_actions;
    std::unique_ptr<PanelModel> m_panel;
    std::unique_ptr<NotchViewModel> m_model;
    std::unique_ptr<QQuickView> m_view;
    QStringList m_sent;

    // Searches the drawn tree: list and repeater entries are items without an object parent, and what a
    // loader has let go of is out of the tree at once though deleted later.
    static void collect(QQuickItem *item, const QString &name, QList<QObject *> &found)
    {
        if (item->objectName() == name)
            found.append(item);
        for (QObject *child : item->children())
            if (!qobject_cast<QQuickItem *>(child) && child->objectName() == name)
                found.append(child);
        for (QQuickItem *child : item->childItems())
            collect(child, name, found);
    }
    QList<QObject *> findAll(const char *name) const
    {
        QList<QObject *> found;
        collect(m_view->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem *find(const char *name) const
    {
        const QList<QObject *> found = findAll(name);
        return found.isEmpty() ? nullptr : qobject_cast<QQuickItem *>(found.first());
    }
    // Present and drawn (an item inside a faded-out or unloaded part is not).
    bool shows(const char *name) const
    {
        const QQuickItem *item = find(name);
        return item && item->isVisible() && item->opacity() > 0.99;
    }
    ChatModel *chat() const
    {
        const QList<QObject *> found = findAll("chatModel");
        return found.isEmpty() ? nullptr : qobject_cast<ChatModel *>(found.first());
    }
    QQuickItem *composer() const { return find("composerField"); }

    // Opens the chat and waits until the panel and its tabs have come in.
    void openChat()
    {
        m_state->setPanel(PelloPanel::Chat);
        QTRY_VERIFY(shows("chatPanel"));
        QTRY_VERIFY(find("content")->opacity() > 0.99);
        const QQuickItem *tabsEntrance = find("panelSwitch")->parentItem()->parentItem();
        QTRY_VERIFY(tabsEntrance->opacity() > 0.99 && qAbs(tabsEntrance->scale() - 1) < 0.01);
    }
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_view.get(), c.toLatin1());
    }
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private Q_SLOTS:
    void initTestCase() { Fonts::registerFonts(); }

    void init()
    {
        m_sent.clear();
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        m_state = std::make_unique<PelloState>();
        m_actions = {};
        m_actions.send = [this](const QString &text) { m_sent.append(text); };
        m_panel = std::make_unique<PanelModel>(*m_state, *m_settings, nullptr, m_actions);
        m_model = std::make_unique<NotchViewModel>(*m_state, *m_settings, NotchLayout({200, 32}), &m_actions);
        m_view = std::make_unique<QQuickView>();
        QmlModule::install(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(980, 652);
        m_view->setInitialProperties({{u"model"_s, QVariant::fromValue(m_model.get())},
                                      {u"panel"_s, QVariant::fromValue(static_cast<QObject *>(m_panel.get()))}});
        m_view->setSource(QUrl(u"qrc:/qt/qml/Pello/notch/qml/NotchView.qml"_s));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }
    void cleanup()
    {
        m_view.reset();
        m_model.reset();
        m_panel.reset();
        m_state.reset();
        m_settings.reset();
    }

    // Before the first question the invitation shows; once a typed turn is thinking, the list takes its
    // place though the history is still empty, holding only the typing row.
    void emptyStateGivesWayWhileThinking()
    {
        openChat();
        QVERIFY(shows("emptyState"));
        QVERIFY(!find("messageList"));
        QStringList caps;
        for (QQuickItem *item : find("chatKeyHint")->childItems())
            if (item->property("label").isValid())
                caps.append(item->property("label").toString());
        QCOMPARE(caps, (QStringList{u"Strg"_s, u"Alt"_s, u"Strg"_s}));

        m_state->setPhase(Kind::Thinking);
        QTRY_VERIFY(find("messageList"));
        QTRY_VERIFY(!find("emptyState"));
        QCOMPARE(find("messageList")->property("count").toInt(), 0);
        QTRY_VERIFY(shows("typingRow"));

        // The answer arrives: the typing row fades away.
        m_state->setPhase(Kind::Speaking);
        QTRY_VERIFY(!find("typingRow")->isVisible());
    }

    // A turn asked by voice says so next to its time; a typed one does not; a turn still waiting for its
    // answer shows only the question.
    void spokenTurnsSaySo_data()
    {
        QTest::addColumn<bool>("spoken");
        QTest::addColumn<QString>("answer");
        QTest::newRow("spoken, answered") << true << u"Oben links."_s;
        QTest::newRow("typed, no answer yet") << false << QString();
    }
    void spokenTurnsSaySo()
    {
        QFETCH(bool, spoken);
        QFETCH(QString, answer);
        m_state->setHistory({turn(u"Wo ist das Menü?"_s, answer, spoken)});
        openChat();
        QQuickItem *list = find("messageList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), answer.isEmpty() ? 1 : 2);
        // The question's entry says how it was asked; an answer never does.
        int said = 0, timed = 0;
        for (QObject *word : findAll("spoken")) {
            QCOMPARE(word->property("text").toString(), u"gesprochen"_s);
            said += qobject_cast<QQuickItem *>(word)->isVisible();
        }
        for (QObject *time : findAll("time"))
            timed += qobject_cast<QQuickItem *>(time)->isVisible() && !time->property("text").toString().isEmpty();
        QCOMPARE(said, spoken ? 1 : 0);
        QCOMPARE(timed, 1);
    }

    // Typing goes straight into the composer. Return sends unless an answer is on its way: then it does
    // nothing, not even a line break, and the draft stays as typed. Shift+Return breaks the line.
    void returnSendsUnlessWaiting_data()
    {
        QTest::addColumn<Kind>("phase");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("left"); // in the field afterwards
        QTest::newRow("idle") << Kind::Idle << Qt::KeyboardModifiers() << u"Wo ist das?"_s << QString();
        QTest::newRow("speaking") << Kind::Speaking << Qt::KeyboardModifiers() << QString() << u"Wo ist das? "_s;
        QTest::newRow("thinking") << Kind::Thinking << Qt::KeyboardModifiers() << QString() << u"Wo ist das? "_s;
        QTest::newRow("shift") << Kind::Idle << Qt::KeyboardModifiers(Qt::ShiftModifier) << QString()
                               << u"Wo ist das? \n"_s;
    }
    void returnSendsUnlessWaiting()
    {
        QFETCH(Kind, phase);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, sent);
        QFETCH(QString, left);
        openChat();
        QTRY_VERIFY(composer()->hasActiveFocus());
        typeText(u"Wo ist das? "_s);
        QCOMPARE(chat()->draft(), u"Wo ist das? "_s);
        m_state->setPhase(phase);

        QTest::keyClick(m_view.get(), Qt::Key_Return, modifiers);
        QCOMPARE(m_sent, sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(composer()->property("text").toString(), left);
        QCOMPARE(chat()->draft(), left);
        // The send button follows the same rule.
        QCOMPARE(find("sendButton")->isEnabled(), chat()->canSend());
    }

    // An example goes out on a click, whatever the draft holds.
    void exampleClickSends()
    {
        openChat();
        typeText(u"Entwurf"_s);
        const QList<QObject *> examples = findAll("example");
        QCOMPARE(examples.size(), 3);
        click(qobject_cast<QQuickItem *>(examples[0]));
        QCOMPARE(m_sent, QStringList{ChatModel::examples().at(0)});
        QCOMPARE(chat()->draft(), u"Entwurf"_s);
    }

    // The tabs switch the panel; the draft lives only as long as the chat view, so coming back finds the
    // field empty, and focused again.
    void tabsSwitchAndDraftGoes()
    {
        // Handing the settings their snapshot flag once broke with a script error on every switch.
        QTest::failOnWarning(QRegularExpression(u"TypeError|ReferenceError"_s));
        openChat();
        typeText(u"Entwurf"_s);
        QCOMPARE(chat()->draft(), u"Entwurf"_s);

        for (int round = 0; round < 3; ++round) {
            click(find("settingsTab"));
            QCOMPARE(m_state->panel(), PelloPanel::Settings);
            QTRY_VERIFY(!chat()); // faded out and unloaded
            click(find("chatTab"));
            QCOMPARE(m_state->panel(), PelloPanel::Chat);
            QTRY_VERIFY(chat());
        }
        QCOMPARE(chat()->draft(), QString());
        QCOMPARE(find("chatTab")->property("font").value<QFont>().weight(), QFont::Medium);
        QCOMPARE(find("settingsTab")->property("font").value<QFont>().weight(), QFont::Normal);
        QTRY_VERIFY(composer()->hasActiveFocus());
    }

    // A long history opens at its end, and a new turn glides the list to the end again.
    void listFollowsTheEnd()
    {
        QList<ChatTurn> history;
        for (int i = 0; i < 60; ++i)
            history.append(turn(u"Frage %1"_s.arg(i), u"Antwort %1, etwas länger, damit sie Platz braucht."_s.arg(i)));
        m_state->setHistory(history);
        openChat();
        QQuickItem *list = find("messageList");
        QVERIFY(list);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QVERIFY(!list->property("atYBeginning").toBool());

        // Scrolled back, then the agent starts thinking about a new question.
        list->setProperty("contentY", list->property("originY").toReal());
        QTRY_VERIFY(!list->property("atYEnd").toBool());
        history.append(turn(u"Noch eine Frage"_s));
        m_state->setHistory(history);
        m_state->setPhase(Kind::Thinking);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QTRY_VERIFY(shows("typingRow"));
    }

    // Settled with a long history open, the panel draws nothing: no list animation runs on, and the caret
    // stops blinking a while after the last key. The next key brings the blink back, and so does closing.
    void restsWhenSettled()
    {
        QList<ChatTurn> history;
        for (int i = 0; i < 60; ++i)
            history.append(turn(u"Frage %1"_s.arg(i),
                                u"Antwort %1, lang genug für zwei Zeilen, wenn das Fenster schmal "
                                u"ist, und sonst eben für eine."_s.arg(i),
                                i % 2 == 0));
        m_state->setHistory(history);
        openChat();
        QObject *caret = findAll("caretRest").value(0);
        QVERIFY(caret);
        const int blink = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(blink > 0);
        caret->setProperty("after", 50);
        QTRY_VERIFY(caret->property("resting").toBool());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);

        QSignalSpy frames(m_view.get(), &QQuickWindow::frameSwapped);
        QTest::qWait(300); // the opening's last frames
        frames.clear();
        QTest::qWait(600);
        QCOMPARE(frames.size(), 0);

        typeText(u"a"_s);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), blink);
        QTRY_VERIFY(caret->property("resting").toBool());
        m_state->setPanel(PelloPanel::Settings);
        QTRY_VERIFY(!chat());
        QTRY_COMPARE(QGuiApplication::styleHints()->cursorFlashTime(), blink);
    }
};

QTEST_MAIN(TestChatView)
#include "tst_chatview.moc"
