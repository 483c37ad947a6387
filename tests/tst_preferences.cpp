/*
 * Drives the preference-page models and controllers against a real PelloSettings on a temporary
 * INI file, a fresh PelloState and a PanelModel built for each test. makePanel wires the panel's
 * actions to the fixture. Previews go to the SampleGate, and permission questions are answered
 * from m_granted and m_openable, while m_opened and m_grantReads record what was asked. Each test
 * builds the panel, hands it to a page object with setPanel, then changes settings or state and
 * checks what the page object exposes and which change signals it sent. That order matters because
 * the spies must exist before the change they count.
 */
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "base/BuildConfig.h"
#include "panel/AboutPageController.h"
#include "panel/InterfacePageController.h"
#include "panel/PanelModel.h"
#include "panel/PermissionsModel.h"
#include "panel/PreferenceFormat.h"
#include "panel/VoicePageModel.h"
#include "support/FakeLoginItem.h"
#include "support/SampleGate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Reads one row into a map keyed by the model's role names, taking each role from column 0; an
// index past the last row is invalid, so every value in the map then comes back as an invalid
// QVariant.
QVariantMap row(const QAbstractItemModel &model, int index)
{
    QVariantMap values;
    const QHash<int, QByteArray> roles = model.roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        values.insert(QString::fromLatin1(it.value()), model.index(index, 0).data(it.key()));
    return values;
}

// The names of the rows where `role` is true.
QStringList rowsWhere(const VoicePageModel &model, const QString &role)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QVariantMap values = row(model, i);
        // A role the model does not have reads as an invalid QVariant, which toBool turns into
        // false, so a misspelt role gives an empty list rather than an error.
        if (values.value(role).toBool())
            names.append(values.value(u"name"_s).toString());
    }
    return names;
}
} // namespace

// The decisions and texts of the preference pages, on a real settings store, state and panel model.
class TestPreferences : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Reassigned in init, so a failRegistration flag set by one test does not carry over to the
    // next.
    FakeLoginItem m_login;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<SampleGate> m_gate;
    // Permission answers keyed by permission; a permission absent from the map reads as false
    // through QMap::value, so clearing it means "not granted".
    QMap<Permission, bool> m_granted;
    QMap<Permission, bool> m_openable;
    // Every permission the panel asked to open, in the order it asked.
    QList<Permission> m_opened;
    // Counts calls to permissionGranted, so permissionPolling can tell whether the model read
    // anything while inactive.
    int m_grantReads = 0;

    // Builds a PanelModel over the fixture's state and settings; with withPermissions false the
    // three permission callbacks stay empty, which stands for a platform that cannot answer at
    // all.
    std::unique_ptr<PanelModel> makePanel(bool withPermissions = true)
    {
        PanelActions actions;
        // The gate is captured by raw pointer and init replaces m_gate, so a panel made here must
        // not outlive the test that made it.
        actions.preview = [gate = m_gate.get()](QString voice) { return gate->play(std::move(voice)); };
        if (withPermissions) {
            actions.permissionGranted = [this](Permission p) {
                ++m_grantReads;
                return m_granted.value(p);
            };
            actions.canOpenPermissionSettings = [this](Permission p) { return m_openable.value(p); };
            actions.openPermissionSettings = [this](Permission p) { m_opened.append(p); };
        }
        return std::make_unique<PanelModel>(*m_state, *m_settings, nullptr, std::move(actions));
    }

private Q_SLOTS:
    // Deleting the file before building PelloSettings makes each test start from an empty store,
    // so starting values such as the 1.0 rate and the Christa voice come from the store itself.
    void init()
    {
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        m_login = FakeLoginItem();
        m_settings = std::make_unique<PelloSettings>(
            &m_login, std::make_unique<QSettings>(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat));
        m_state = std::make_unique<PelloState>();
        m_gate = std::make_unique<SampleGate>();
        m_granted.clear();
        m_openable.clear();
        m_opened.clear();
        m_grantReads = 0;
    }

    void rateText_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        // Normal speed is the rate the store starts with, so setting it emits no rateTextChanged
        // in rateText.
        QTest::newRow("normal") << 1.0 << u"1,00×"_s;
        QTest::newRow("1.15") << 1.15 << u"1,15×"_s;
        // What the slider hands over after its step arithmetic.
        QTest::newRow("slider's 1.15") << 0.8 + 0.05 * 7 << u"1,15×"_s;
        QTest::newRow("slowest") << 0.8 << u"0,80×"_s;
        QTest::newRow("fastest") << 1.3 << u"1,30×"_s;
    }
    void rateText()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        auto panel = makePanel();
        VoicePageModel model;
        model.setPanel(panel.get());
        QSignalSpy changed(&model, &VoicePageModel::rateTextChanged);
        m_settings->setSpeakingRate(rate);
        QCOMPARE(model.rateText(), text);
        // Setting 1.0 matches what the store already holds and sends nothing; every other row
        // changes the text exactly once.
        QCOMPARE(changed.count(), rate == 1.0 ? 0 : 1);
    }

    // "STANDARD" marks the first offered voice; the agent's own list moves it.
    void voiceRows_data()
    {
        QTest::addColumn<QStringList>("agentVoices"); // empty: the static list
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("standard");
        QTest::addColumn<QStringList>("selected");
        const QStringList fixed = {u"Christa"_s, u"Jenny"_s, u"Natasha"_s, u"Bianca"_s};
        QTest::newRow("static list") << QStringList() << u"Christa"_s << fixed << QStringList{u"Christa"_s}
                                     << QStringList{u"Christa"_s};
        QTest::newRow("static list, Bianca chosen")
            << QStringList() << u"Bianca"_s << fixed << QStringList{u"Christa"_s} << QStringList{u"Bianca"_s};
        QTest::newRow("agent's list") << QStringList{u"Marlene"_s, u"Jenny"_s} << u"Jenny"_s
                                      << QStringList{u"Marlene"_s, u"Jenny"_s} << QStringList{u"Marlene"_s}
                                      << QStringList{u"Jenny"_s};
        QTest::newRow("agent's list without the chosen voice")
            << QStringList{u"Marlene"_s, u"Klaus"_s} << u"Christa"_s << QStringList{u"Marlene"_s, u"Klaus"_s}
            << QStringList{u"Marlene"_s} << QStringList();
    }
    void voiceRows()
    {
        QFETCH(QStringList, agentVoices);
        QFETCH(QString, voice);
        QFETCH(QStringList, names);
        QFETCH(QStringList, standard);
        QFETCH(QStringList, selected);
        auto panel = makePanel();
        VoicePageModel model;
        model.setPanel(panel.get());
        // Before any agent list the static list is shown, and its first voice, Christa, carries
        // STANDARD.
        QCOMPARE(rowsWhere(model, u"standard"_s), QStringList{u"Christa"_s});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        if (!agentVoices.isEmpty()) {
            QList<VoiceOption> options;
            for (const QString &name : agentVoices)
                options.append({name, u"Stimme von %1"_s.arg(name)});
            m_settings->setVoiceOptions(options);
            // Replacing the options resets the whole model once rather than inserting or removing
            // single rows.
            QCOMPARE(reset.count(), 1);
        }
        // choose stores the voice even when it is not offered: in the last row Christa is saved
        // while no row reads as selected.
        model.choose(voice);
        QStringList shown;
        for (int i = 0; i < model.rowCount(); ++i)
            shown.append(row(model, i).value(u"name"_s).toString());
        QCOMPARE(shown, names);
        QCOMPARE(rowsWhere(model, u"standard"_s), standard);
        QCOMPARE(rowsWhere(model, u"selected"_s), selected);
        QCOMPARE(m_settings->voice(), voice);
    }

    // One sample at a time: a second "Anhören" while one plays does nothing; the end of the sample, played
    // or failed, allows the next.
    void previewOneAtATime_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("played") << false;
        QTest::newRow("failed") << true;
    }
    void previewOneAtATime()
    {
        QFETCH(bool, fails);
        auto panel = makePanel();
        VoicePageModel model;
        model.setPanel(panel.get());

        // Jenny starts; Bianca and a second Jenny are refused while it plays, so the gate records
        // only the one start.
        QVERIFY(model.play(u"Jenny"_s));
        QVERIFY(!model.play(u"Bianca"_s));
        QVERIFY(!model.play(u"Jenny"_s));
        QCOMPARE(m_gate->started, QStringList{u"Jenny"_s});
        QCOMPARE(model.playing(), u"Jenny"_s);
        // Rows 1 and 3 are Jenny and Bianca in the static order Christa, Jenny, Natasha, Bianca;
        // only the playing row reads "Spielt …".
        QCOMPARE(row(model, 1).value(u"previewTitle"_s).toString(), u"Spielt …"_s);
        QCOMPARE(row(model, 3).value(u"previewTitle"_s).toString(), u"Anhören"_s);
        QCOMPARE(rowsWhere(model, u"playing"_s), QStringList{u"Jenny"_s});

        // A played end and a failed end both clear the flag for that voice; QTRY_COMPARE keeps the
        // event loop running until it clears.
        Q_EMIT m_gate->ended(u"Jenny"_s, fails);
        QTRY_COMPARE(model.playing(), QString());
        QCOMPARE(row(model, 1).value(u"previewTitle"_s).toString(), u"Anhören"_s);
        QVERIFY(model.play(u"Bianca"_s));
        QCOMPARE(m_gate->started, (QStringList{u"Jenny"_s, u"Bianca"_s}));
    }

    // Leaving the page drops the flag; the sample started before may end while a new one plays.
    void previewAfterLeavingThePage()
    {
        // The first page model starts Jenny and is destroyed before Jenny ends.
        auto panel = makePanel();
        auto first = std::make_unique<VoicePageModel>();
        first->setPanel(panel.get());
        QVERIFY(first->play(u"Jenny"_s));
        first.reset();

        VoicePageModel again;
        again.setPanel(panel.get());
        // A new page model over the same panel does not inherit the playing flag, so Bianca may
        // start at once.
        QCOMPARE(again.playing(), QString());
        QVERIFY(again.play(u"Bianca"_s));
        Q_EMIT m_gate->ended(u"Jenny"_s, false);
        // Lets the event loop deliver whatever Jenny's end causes; Bianca must still be playing
        // afterwards, so an end only clears the voice it names.
        QTest::qWait(0);
        QCOMPARE(again.playing(), u"Bianca"_s);
        Q_EMIT m_gate->ended(u"Bianca"_s, false);
        QTRY_COMPARE(again.playing(), QString());
    }

    void permissionRows_data()
    {
        // The permission is passed as int because the same number is also its row in the model.
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<PermissionsModel::Access>("access");
        QTest::addColumn<QString>("detail");
        const int mic = int(Permission::Microphone);
        const int screen = int(Permission::Screen);
        const int input = int(Permission::Accessibility);
        QTest::newRow("microphone granted")
            << mic << true << true << PermissionsModel::Access::Granted << u"Nur solange du Strg Alt hältst."_s;
        QTest::newRow("microphone, sound settings")
            << mic << false << true << PermissionsModel::Access::Openable << u"Nur solange du Strg Alt hältst."_s;
        // Neither granted nor openable: the microphone row switches to a different detail, while
        // its granted and openable rows share the usual text.
        QTest::newRow("no microphone, no settings")
            << mic << false << false << PermissionsModel::Access::Unavailable
            << u"Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier."_s;
        QTest::newRow("screen granted") << screen << true << false << PermissionsModel::Access::Granted
                                        << u"Damit Pello sieht, wobei du Hilfe brauchst."_s;
        QTest::newRow("screen not readable") << screen << false << false << PermissionsModel::Access::Unavailable
                                             << u"Der Bildschirm lässt sich gerade nicht aufnehmen."_s;
        QTest::newRow("synthetic input granted") << input << true << false << PermissionsModel::Access::Granted
                                                 << u"Damit Pello exakt auf Buttons zeigen kann."_s;
        QTest::newRow("no XTest") << input << false << false << PermissionsModel::Access::Unavailable
                                  << u"Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann."_s;
    }
    void permissionRows()
    {
        QFETCH(int, permission);
        QFETCH(bool, granted);
        QFETCH(bool, openable);
        QFETCH(PermissionsModel::Access, access);
        QFETCH(QString, detail);
        // The enum value doubles as the row: Microphone, Screen and Accessibility are rows 0, 1
        // and 2, matching the titles list below.
        const auto which = Permission(permission);
        m_granted[which] = granted;
        m_openable[which] = openable;
        auto panel = makePanel();
        PermissionsModel model;
        model.setPanel(panel.get());
        // Three rows in every case of this table, whatever the answers.
        QCOMPARE(model.rowCount(), 3);
        const QVariantMap values = row(model, permission);
        QCOMPARE(values.value(u"permission"_s).toString(), Permissions::rawValue(which));
        QCOMPARE(values.value(u"access"_s).toInt(), int(access));
        QCOMPARE(values.value(u"detail"_s).toString(), detail);
        // The divider role is false only for Accessibility, the last row.
        QCOMPARE(values.value(u"divider"_s).toBool(), which != Permission::Accessibility);
        const QStringList titles = {u"Mikrofon"_s, u"Bildschirm"_s, u"Bedienungshilfen"_s};
        QCOMPARE(values.value(u"title"_s).toString(), titles.at(permission));

        // "Erlauben" opens the desktop's settings, and only where there is something to open.
        model.open(Permissions::rawValue(which));
        // m_opened receives the permission only when access is Openable; Granted and Unavailable
        // rows reach no callback.
        QCOMPARE(m_opened,
                 access == PermissionsModel::Access::Openable ? QList<Permission>{which} : QList<Permission>{});
    }

    // Without the platform's answers nothing reads as granted and nothing offers to open.
    void permissionsWithoutPlatform()
    {
        auto panel = makePanel(false);
        PermissionsModel model;
        model.setPanel(panel.get());
        for (Permission permission : Permissions::allCases)
            QCOMPARE(model.access(permission), PermissionsModel::Access::Unavailable);
        // With no callbacks set, open has nothing to call; with a known raw value and an unknown
        // one such as camera it only has to return.
        model.open(u"microphone"_s);
        model.open(u"camera"_s);
    }

    // Granted elsewhere while the page shows: the row changes at the next refresh, and only that row.
    void permissionFlipsOnRefresh()
    {
        // Microphone openable but not granted, Screen granted; Screen never changes, so any extra
        // dataChanged would show in the spy.
        m_openable[Permission::Microphone] = true;
        m_granted[Permission::Screen] = true;
        auto panel = makePanel();
        PermissionsModel model;
        model.setPanel(panel.get());
        QCOMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Openable);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        m_granted[Permission::Microphone] = true;
        // The model keeps what it last read; a changed answer shows only after refresh.
        QCOMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Openable);
        model.refresh();
        QCOMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Granted);
        QCOMPARE(changed.count(), 1);
        // The single dataChanged starts at the microphone's row, 0.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), int(Permission::Microphone));
        model.refresh();
        // A second refresh with unchanged answers emits nothing.
        QCOMPARE(changed.count(), 1);
    }

    // The page polls while it is shown and not otherwise.
    void permissionPolling()
    {
        auto panel = makePanel();
        PermissionsModel model;
        model.setPanel(panel.get());
        // 5 ms between reads, so QTRY_COMPARE sees the granted microphone quickly.
        model.setInterval(5);
        model.setActive(true);
        m_granted[Permission::Microphone] = true;
        QTRY_COMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Granted);

        model.setActive(false);
        // Reads so far; 40 ms is eight intervals of 5 ms, and none of them may read while
        // inactive.
        const int reads = m_grantReads;
        m_granted[Permission::Microphone] = false;
        QTest::qWait(40);
        QCOMPARE(m_grantReads, reads);
        QCOMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Granted);
        // Shown again: read at once.
        model.setActive(true);
        // Reactivation reads at once: the microphone is now neither granted nor openable, so it
        // reads Unavailable with no wait.
        QCOMPARE(model.access(Permission::Microphone), PermissionsModel::Access::Unavailable);
    }

    void paper_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("darkAfter");
        QTest::newRow("light, choose dark") << false << u"dark"_s << true;
        QTest::newRow("dark, choose light") << true << u"light"_s << false;
        QTest::newRow("dark, choose dark") << true << u"dark"_s << true;
    }
    void paper()
    {
        QFETCH(bool, dark);
        QFETCH(QString, chosen);
        QFETCH(bool, darkAfter);
        auto panel = makePanel();
        m_settings->setWhiteboardDark(dark);
        InterfacePageController controller;
        controller.setPanel(panel.get());
        QCOMPARE(controller.paper(), dark ? u"dark"_s : u"light"_s);
        QSignalSpy changed(&controller, &InterfacePageController::paperChanged);
        controller.choosePaper(chosen);
        QCOMPARE(m_settings->whiteboardDark(), darkAfter);
        QCOMPARE(controller.paper(), darkAfter ? u"dark"_s : u"light"_s);
        // Choosing the paper already set emits no paperChanged; switching emits one.
        QCOMPARE(changed.count(), dark == darkAfter ? 0 : 1);
    }

    void cursorColors_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::newRow("blue") << 0 << u"blue"_s << u"Tarvo-Blau"_s << QColor(0, 104, 255);
        QTest::newRow("ink") << 1 << u"ink"_s << u"Tinte"_s << QColor(27, 27, 34);
        QTest::newRow("coral") << 2 << u"coral"_s << u"Koralle"_s << QColor(255, 106, 77);
        QTest::newRow("mint") << 3 << u"mint"_s << u"Mint"_s << QColor(25, 195, 154);
    }
    void cursorColors()
    {
        QFETCH(int, position);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QColor, color);
        auto panel = makePanel();
        InterfacePageController controller;
        controller.setPanel(panel.get());
        // colors() is static, so the list does not depend on the controller or its panel; position
        // is the order of its four entries.
        const QVariantList colors = InterfacePageController::colors();
        QCOMPARE(colors.size(), 4);
        const QVariantMap entry = colors.at(position).toMap();
        QCOMPARE(entry.value(u"id"_s).toString(), id);
        QCOMPARE(entry.value(u"name"_s).toString(), name);
        QCOMPARE(entry.value(u"color"_s).value<QColor>(), color);
        // The setting stores the id; the controller turns it into the display name and the colour.
        m_settings->setCursorColorName(id);
        QCOMPARE(controller.colorName(), name);
        QCOMPARE(controller.cursorColor(), color);
    }

    // The cost of a minute of conversation and the five cells, as the agent last reported them.
    void costFigures_data()
    {
        QTest::addColumn<PelloUsage>("usage");
        QTest::addColumn<QString>("perMinute");
        QTest::addColumn<QStringList>("cells");
        // The empty report shows a dash per minute and $0,0000 in all five cells.
        QTest::newRow("no connection yet") << PelloUsage{} << u"–"_s << QStringList(5, u"$0,0000"_s);
        PelloUsage three;
        three.turns = 3;
        three.sessionSeconds = 90;
        three.costUsd = 0.0123;
        three.sttUsd = 0.0021;
        three.llmUsd = 0.0047;
        three.ttsUsd = 0.0039;
        three.liveKitUsd = 0.0016;
        // 0.0123 over 90 s is 0.0123 / 1.5 minutes = 0.0082 a minute; the cells show the four
        // parts and then costUsd as the total, at four decimals with a comma.
        QTest::newRow("three turns in 90 s")
            << three << u"$0,0082"_s
            << QStringList{u"$0,0021"_s, u"$0,0047"_s, u"$0,0039"_s, u"$0,0016"_s, u"$0,0123"_s};
        PelloUsage short_ = three;
        short_.sessionSeconds = 0.5;
        // Half a second is counted as a full second: 0.0123 × 60 = 0.738 a minute.
        QTest::newRow("half a second counts as one")
            << short_ << u"$0,7380"_s
            << QStringList{u"$0,0021"_s, u"$0,0047"_s, u"$0,0039"_s, u"$0,0016"_s, u"$0,0123"_s};
        PelloUsage none = three;
        none.sessionSeconds = 0;
        // Zero seconds takes the same one-second floor rather than dividing by zero, so it also
        // gives 0.7380.
        QTest::newRow("no session time") << none << u"$0,7380"_s
                                         << QStringList{u"$0,0021"_s, u"$0,0047"_s, u"$0,0039"_s, u"$0,0016"_s,
                                                        u"$0,0123"_s};
        PelloUsage broken;
        broken.turns = 1;
        broken.sessionSeconds = std::numeric_limits<double>::quiet_NaN();
        broken.costUsd = std::numeric_limits<double>::infinity();
        // Unlike the empty report, which shows a dash, a report with one turn and non-finite
        // figures shows $0,0000 per minute and in every cell.
        QTest::newRow("figures that are not numbers")
            << broken << u"$0,0000"_s
            << QStringList{u"$0,0000"_s, u"$0,0000"_s, u"$0,0000"_s, u"$0,0000"_s, u"$0,0000"_s};
    }
    void costFigures()
    {
        QFETCH(PelloUsage, usage);
        QFETCH(QString, perMinute);
        QFETCH(QStringList, cells);
        auto panel = makePanel();
        AboutPageController controller;
        controller.setPanel(panel.get());
        QSignalSpy changed(&controller, &AboutPageController::usageChanged);
        m_state->setUsage(usage);
        // Setting a report equal to the starting one changes nothing, so the empty row expects no
        // usageChanged.
        QCOMPARE(changed.count(), usage == PelloUsage{} ? 0 : 1);
        QCOMPARE(controller.costPerMinute(), perMinute);
        QStringList labels, amounts;
        for (const QVariant &cell : controller.costCells()) {
            labels.append(cell.toMap().value(u"label"_s).toString());
            amounts.append(cell.toMap().value(u"amount"_s).toString());
        }
        // The labels come in this order whatever the report holds.
        QCOMPARE(labels, (QStringList{u"STT"_s, u"LLM"_s, u"Stimme"_s, u"LiveKit"_s, u"Gesamt"_s}));
        QCOMPARE(amounts, cells);
    }

    // A refused login item shows why in the detail and leaves the switch off; a later success clears it.
    void launchAtLogin()
    {
        auto panel = makePanel();
        AboutPageController controller;
        controller.setPanel(panel.get());
        const QString usual = u"Pello ist immer da, ohne dass du ihn öffnest."_s;
        QCOMPARE(controller.launchDetail(), usual);

        QSignalSpy detail(&controller, &AboutPageController::launchDetailChanged);
        // The fake refuses registration, so the setting reads back false and the detail explains
        // why, with one change signal.
        m_login.failRegistration = true;
        m_settings->setLaunchAtLogin(true);
        QVERIFY(!m_settings->launchAtLogin());
        QCOMPARE(controller.launchDetail(), u"Geht erst mit der signierten App."_s);
        QCOMPARE(detail.count(), 1);

        // A later successful registration turns the setting on and restores the usual detail.
        m_login.failRegistration = false;
        m_settings->setLaunchAtLogin(true);
        QVERIFY(m_settings->launchAtLogin());
        QCOMPARE(controller.launchDetail(), usual);
    }

    // The development server named by its host, also when a self-hosted backend replaces both.
    void serverDetail_data()
    {
        QTest::addColumn<QUrl>("override");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        // The dev host comes from the build's apiDev URL; the prod and dev rows both expect it.
        const QString dev = QUrl(QString::fromLatin1(pello::build::apiDev)).host();
        QTest::newRow("on prod") << QUrl() << u"prod"_s << dev;
        QTest::newRow("on dev") << QUrl() << u"dev"_s << dev;
        // A self-hosted override replaces both servers, so its host is named even with the server
        // set to prod.
        QTest::newRow("self-hosted") << QUrl(u"https://pello.example.org:8443"_s) << u"prod"_s
                                     << u"pello.example.org"_s;
    }
    void serverDetail()
    {
        QFETCH(QUrl, override);
        QFETCH(QString, server);
        QFETCH(QString, host);
        QVERIFY(!host.isEmpty());
        // Override and server are stored before the panel and controller exist, and the detail is
        // checked only as first read.
        m_settings->setApiOverride(override);
        m_settings->setServer(server);
        auto panel = makePanel();
        AboutPageController controller;
        controller.setPanel(panel.get());
        QCOMPARE(controller.serverDetail(), u"Nur für Tests: Dev nutzt %1 und ein eigenes Konto."_s.arg(host));
    }

    // The preview cursor drifts inside its frame, around (46, 34).
    void cursorPreviewPath()
    {
        // Samples a minute at 0.05 s steps and grows a box around each point; each point becomes a
        // 0.001 square because a zero-size QRectF counts as null and united would ignore it.
        QRectF reached;
        for (double t = 0; t < 60; t += 0.05) {
            const QPointF p = PreferenceFormat::cursorPreviewPoint(t);
            reached =
                reached.isNull() ? QRectF(p, QSizeF(0.001, 0.001)) : reached.united(QRectF(p, QSizeF(0.001, 0.001)));
        }
        // The box must span x 30 to 62 and y 24 to 44, within 0.1, which centres it on (46, 34)
        // with half-widths 16 and 10.
        QVERIFY2(qAbs(reached.left() - 30) < 0.1 && qAbs(reached.right() - 62) < 0.1,
                 qPrintable(u"x from %1 to %2"_s.arg(reached.left()).arg(reached.right())));
        QVERIFY2(qAbs(reached.top() - 24) < 0.1 && qAbs(reached.bottom() - 44) < 0.1,
                 qPrintable(u"y from %1 to %2"_s.arg(reached.top()).arg(reached.bottom())));
        // Slowly: less than 25 points a second.
        const QPointF a = PreferenceFormat::cursorPreviewPoint(10);
        const QPointF b = PreferenceFormat::cursorPreviewPoint(10.1);
        // 2.5 points in 0.1 s is the 25-points-a-second limit; a length above 0 shows it actually
        // moves at t = 10.
        QVERIFY(QLineF(a, b).length() < 2.5);
        QVERIFY(QLineF(a, b).length() > 0);
    }
};

// Creates the application and runs every private slot, calling init before each test and feeding
// each test from its _data slot.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
