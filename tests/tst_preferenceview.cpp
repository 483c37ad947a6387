/*
 * Loads each preference page from the QML resources into its own QQuickView, with a PanelModel
 * whose actions count quits and history clears, send previews to a SampleGate and answer
 * permission questions from fixture maps, then clicks and reads the page on the X11 test desktop.
 * show builds the panel and view afresh for every page and fails the test on any warning coming
 * from the page files; settle and click keep the layout current between steps. Checks find items
 * by objectName or by shown text through a depth-first walk, and read settings back both from
 * PelloSettings and through a separate QSettings on the same file. The view is always destroyed
 * before the panel, and in the history test both go before the AppDelegate whose state they show.
 */
#include "app/AppDelegate.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "app/QmlModule.h"
#include "conversation/ChatArchive.h"
#include "panel/Fonts.h"
#include "panel/PanelModel.h"
#include "panel/PermissionsModel.h"
#include "support/FakeLoginItem.h"
#include "support/HeadlessServices.h"
#include "support/SampleGate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Pages sit in the Pello module's resources under panel/qml, one file per page name.
QUrl pageUrl(const QString &page)
{
    return QUrl(u"qrc:/qt/qml/Pello/panel/qml/%1.qml"_s.arg(page));
}

// Depth-first with each parent before its children, so a lookup finds a matching item before any
// match nested inside it.
void collect(QQuickItem *item, QList<QQuickItem *> &into)
{
    into.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, into);
}

QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items;
    // A null root, as from a lookup that found nothing, gives an empty list instead of a crash.
    if (root)
        collect(root, items);
    return items;
}

// The first item at or under root with exactly that objectName, or null.
QQuickItem *named(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : itemsUnder(root))
        if (item->objectName() == name)
            return item;
    return nullptr;
}

// The visible item showing exactly `text`.
QQuickItem *showing(QQuickItem *root, const QString &text)
{
    // Only the item's own visibility is checked; an item with no text property reads as an empty
    // string.
    for (QQuickItem *item : itemsUnder(root))
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
    return nullptr;
}

QStringList visibleTexts(QQuickItem *root)
{
    QStringList texts;
    for (QQuickItem *item : itemsUnder(root)) {
        const QVariant text = item->property("text");
        // Skips items with no text property and items with empty text, so only words on the page
        // are collected.
        if (item->isVisible() && text.isValid() && !text.toString().isEmpty())
            texts.append(text.toString());
    }
    return texts;
}
} // namespace

// The preference pages loaded on their own, as the settings panel loads them, with a real panel model,
// state and settings store on a settings file of their own; clicked on the test desktop.
class TestPreferenceView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Reassigned in init, so failRegistration and enabled set in one test do not carry over.
    FakeLoginItem m_login;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<SampleGate> m_gate;
    // Handed to the page as its panel property, so the view must always be reset before this is.
    std::unique_ptr<PanelModel> m_panel;
    std::unique_ptr<QQuickView> m_view;
    QMap<Permission, bool> m_granted;
    QMap<Permission, bool> m_openable;
    QList<Permission> m_opened;
    // Counts of the quit and clearHistory actions reaching the fixture's callbacks.
    int m_quits = 0;
    int m_clears = 0;

    // The file PelloSettings writes to and stored reads from.
    QString settingsFile() const { return m_dir.filePath(u"settings.conf"_s); }

    // The page on screen with `state` and `settings` (the fixture's unless given), or null.
    QQuickItem *show(const QString &page, PanelActions actions = {}, PelloState *state = nullptr,
                     PelloSettings *settings = nullptr)
    {
        // Defaults are filled only when no preview is given; a caller passing its own actions, as
        // the history test does with the delegate's, supplies all of them itself.
        if (!actions.preview) {
            actions.preview = [gate = m_gate.get()](QString voice) { return gate->play(std::move(voice)); };
            actions.quit = [this] { ++m_quits; };
            actions.clearHistory = [this] { ++m_clears; };
            actions.permissionGranted = [this](Permission p) { return m_granted.value(p); };
            actions.canOpenPermissionSettings = [this](Permission p) { return m_openable.value(p); };
            actions.openPermissionSettings = [this](Permission p) { m_opened.append(p); };
        }
        // The old view goes first, so no page is left bound to the panel about to be replaced.
        m_view.reset();
        m_panel = std::make_unique<PanelModel>(state ? *state : *m_state, settings ? *settings : *m_settings, nullptr,
                                               std::move(actions));
        m_view = std::make_unique<QQuickView>();
        // Installs the Pello QML module into this view's engine before setSource loads a page.
        QmlModule::install(*m_view->engine());
        m_view->setColor(QColor(9, 9, 12));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // panel is set as an initial property, so the page has it from its first bindings.
        m_view->setInitialProperties({{u"panel"_s, QVariant::fromValue(m_panel.get())}});
        // Any warning from the pages themselves (binding loops, unknown names) is a fault.
        QTest::failOnWarning(QRegularExpression(u"Pello/panel/qml/"_s));
        m_view->setSource(pageUrl(page));
        // A page that fails to load logs its errors and returns null, which the caller's QVERIFY
        // turns into a failure.
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return nullptr;
        }
        QQuickItem *root = m_view->rootObject();
        // 630 wide, and as tall as the page asks for but never below 200.
        m_view->resize(630, qMax(200, int(std::ceil(root->implicitHeight()))));
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        settle();
        return root;
    }

    // Lets the positioners lay out what changed.
    void settle()
    {
        QCoreApplication::processEvents();
        (void)m_view->grabWindow();
    }

    // A negative fraction clicks the middle; otherwise that fraction of the width at half height,
    // which a slider turns into a value. QVERIFY here returns only from this helper.
    void click(QQuickItem *item, double fraction = -1)
    {
        QVERIFY(item);
        const QPointF at = fraction < 0 ? QPointF(item->width() / 2, item->height() / 2)
                                        : QPointF(item->width() * fraction, item->height() / 2);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        // Settles after each click so the next lookup sees the page as the click left it.
        settle();
    }

    // Reads through a separate QSettings on the same file, not through m_settings.
    QVariant stored(const QString &key) const { return QSettings(settingsFile(), QSettings::IniFormat).value(key); }

private Q_SLOTS:
    void initTestCase()
    {
        // Clicks and window grabs need the X11 platform; on any other platform the whole class is
        // skipped.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("clicks pages on the test desktop");
        // Registers the fonts once, before any page loads.
        Fonts::registerFonts();
    }

    void init()
    {
        // View before panel, and both before the settings and state they show are replaced below.
        m_view.reset();
        m_panel.reset();
        QFile::remove(settingsFile());
        m_login = FakeLoginItem();
        m_settings = std::make_unique<PelloSettings>(&m_login,
                                                     std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat));
        m_state = std::make_unique<PelloState>();
        m_gate = std::make_unique<SampleGate>();
        // Screen and Accessibility granted, microphone only openable: the permissions page starts
        // with one Erlauben and Erlaubt for the rest.
        m_granted = {{Permission::Screen, true}, {Permission::Accessibility, true}};
        m_openable = {{Permission::Microphone, true}};
        m_opened.clear();
        m_quits = 0;
        m_clears = 0;
    }

    void cleanup()
    {
        // Same order as in show: view first, then the panel it holds.
        m_view.reset();
        m_panel.reset();
    }

    // Every page loads on its own and says what it should, in this platform's words.
    void pageTexts_data()
    {
        // Each page with texts that must be among its visible texts; order does not matter and
        // extra texts are allowed.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("voice") << u"VoicePage"_s
                               << QStringList{u"STIMME"_s,  u"Christa"_s, u"Bianca"_s,          u"STANDARD"_s,
                                              u"Anhören"_s, u"TEMPO"_s,   u"ruhiger"_s,         u"schneller"_s,
                                              u"1,00×"_s,   u"SPRACHE"_s, u"Standardsprache"_s, u"Deutsch"_s,
                                              u"English"_s};
        QTest::newRow("talking") << u"TalkingPage"_s
                                 << QStringList{
                                        u"TASTATUR"_s,
                                        u"Strg"_s,
                                        u"Alt"_s,
                                        u"halten"_s,
                                        u"esc"_s,
                                        u"Pello fragen"_s,
                                        u"Zeigen"_s,
                                        u"Diktieren"_s,
                                        u"Stoppen"_s,
                                        u"Pello hört auf zu reden, zu zeigen oder deinen Computer zu bedienen."_s,
                                        u"ZWEI ARTEN ZU HELFEN"_s};
        QTest::newRow("interface") << u"InterfacePage"_s
                                   << QStringList{u"PELLOS CURSOR"_s,  u"Pfeil"_s,         u"Punkt"_s,
                                                  u"Ring"_s,           u"Tarvo-Blau"_s,    u"Größe"_s,
                                                  u"Beschriftungen"_s, u"LICHT & NOTCH"_s, u"Stärke"_s,
                                                  u"Papier"_s,         u"Hell"_s,          u"Dunkel"_s,
                                                  u"ALLGEMEIN"_s,      u"Töne"_s};
        QTest::newRow("permissions") << u"PermissionsPage"_s
                                     << QStringList{u"DIESER COMPUTER"_s, u"Mikrofon"_s,         u"Erlauben"_s,
                                                    u"Bildschirm"_s,      u"Bedienungshilfen"_s, u"Erlaubt"_s};
        QTest::newRow("privacy")
            << u"PrivacyPage"_s
            << QStringList{
                   u"GRUNDSÄTZE"_s,
                   u"Bildschirm und Mikrofon nur, solange du Strg Alt oder Strg hältst – oder während Pello eine Aufgabe für dich erledigt."_s,
                   u"Bildschirmfotos werden nie gespeichert, weder auf deinem Computer noch bei uns."_s,
                   u"Nur auf diesem Computer, bis du ihn löschst."_s, u"Löschen"_s};
        // The About page on an empty report: a dash per minute and $0,0000 in the cells.
        QTest::newRow("about") << u"AboutPage"_s
                               << QStringList{u"Tarvo Pello"_s,
                                              u"Version 0.2 · Alpha"_s,
                                              u"Beim Anmelden starten"_s,
                                              u"Pello ist immer da, ohne dass du ihn öffnest."_s,
                                              u"Tarvo"_s,
                                              u"Dev"_s,
                                              u"Beenden"_s,
                                              u"KOSTEN DIESER SITZUNG (INTERN)"_s,
                                              u"–"_s,
                                              u"pro Gesprächsminute, gemessen"_s,
                                              u"STIMME"_s,
                                              u"GESAMT"_s,
                                              u"$0,0000"_s};
    }
    void pageTexts()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, texts);
        QQuickItem *root = show(page);
        QVERIFY(root);
        const QStringList shown = visibleTexts(root);
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(u"\"%1\" not shown"_s.arg(text)));
        // No macOS names or key symbols.
        static const QRegularExpression foreign(u"\\bMac\\b|⌃|⌥|⌘"_s);
        for (const QString &text : shown)
            QVERIFY2(!foreign.match(text).hasMatch(), qPrintable(u"\"%1\""_s.arg(text)));
        // A page that laid out at all is taller than 100.
        QVERIFY(root->implicitHeight() > 100);
        // For looking at: the page inside the content area's padding of 30.
        if (const QString folder = qEnvironmentVariable("PELLO_PAGE_SHOTS"); !folder.isEmpty()) {
            const QImage grab = m_view->grabWindow();
            // 60 wider and 30 taller than the grab; drawn at (30, 6), that leaves 30 on each side,
            // 6 above and 24 below.
            QImage shot(grab.size() + QSize(60, 30), QImage::Format_RGB32);
            shot.fill(QColor(9, 9, 12));
            QPainter(&shot).drawImage(30, 6, grab);
            shot.save(QDir(folder).filePath(page + u".png"_s));
        }
    }

    // Each control writes its setting at once: a fresh reader of the settings file sees it.
    void controlsWriteAtOnce_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("target"); // "name:<objectName>" or "text:<shown text>"
        QTest::addColumn<double>("at"); // fraction of the width; -1 for the middle
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("voice") << u"VoicePage"_s << u"text:Natasha"_s << -1.0 << u"voice"_s << QVariant(u"Natasha"_s);
        // The tempo slider runs from 0.8 to 1.3: 70 % is 0.8 + 0.7 × 0.5 = 1.15, and 99 % lands on
        // the step 1.3.
        QTest::newRow("tempo at 70 %") << u"VoicePage"_s << u"name:tempoSlider"_s << 0.7 << u"speakingRate"_s
                                       << QVariant(1.15);
        QTest::newRow("tempo at the end")
            << u"VoicePage"_s << u"name:tempoSlider"_s << 0.99 << u"speakingRate"_s << QVariant(1.3);
        QTest::newRow("language") << u"VoicePage"_s << u"text:English"_s << -1.0 << u"language"_s << QVariant(u"en"_s);
        QTest::newRow("cursor style") << u"InterfacePage"_s << u"text:Ring"_s << -1.0 << u"cursorStyle"_s
                                      << QVariant(u"ring"_s);
        QTest::newRow("cursor colour") << u"InterfacePage"_s << u"name:color:mint"_s << -1.0 << u"cursorColor"_s
                                       << QVariant(u"mint"_s);
        // At fraction 0 the size slider gives its lowest value, 0.8; glow strength at 99 % gives
        // its highest, 1.0.
        QTest::newRow("cursor size at the start")
            << u"InterfacePage"_s << u"name:cursorSize"_s << 0.0 << u"cursorSize"_s << QVariant(0.8);
        QTest::newRow("labels") << u"InterfacePage"_s << u"name:pointerLabels"_s << -1.0 << u"pointerLabels"_s
                                << QVariant(false);
        QTest::newRow("edge glow") << u"InterfacePage"_s << u"name:edgeGlow"_s << -1.0 << u"edgeGlow"_s
                                   << QVariant(false);
        QTest::newRow("glow strength at the end")
            << u"InterfacePage"_s << u"name:glowIntensity"_s << 0.99 << u"glowIntensity"_s << QVariant(1.0);
        QTest::newRow("notch animation") << u"InterfacePage"_s << u"name:notchAnimation"_s << -1.0
                                         << u"notchAnimation"_s << QVariant(false);
        QTest::newRow("transcript") << u"InterfacePage"_s << u"name:showTranscript"_s << -1.0 << u"showTranscript"_s
                                    << QVariant(false);
        QTest::newRow("paper") << u"InterfacePage"_s << u"text:Dunkel"_s << -1.0 << u"whiteboardDark"_s
                               << QVariant(true);
        QTest::newRow("reduce motion") << u"InterfacePage"_s << u"name:reduceMotion"_s << -1.0 << u"reduceMotion"_s
                                       << QVariant(true);
        QTest::newRow("sounds") << u"InterfacePage"_s << u"name:playSounds"_s << -1.0 << u"playSounds"_s
                                << QVariant(false);
        QTest::newRow("keep history") << u"PrivacyPage"_s << u"name:keepHistory"_s << -1.0 << u"keepHistory"_s
                                      << QVariant(false);
        QTest::newRow("server") << u"AboutPage"_s << u"text:Dev"_s << -1.0 << u"server"_s << QVariant(u"dev"_s);
    }
    void controlsWriteAtOnce()
    {
        QFETCH(QString, page);
        QFETCH(QString, target);
        QFETCH(double, at);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QQuickItem *root = show(page);
        QVERIFY(root);
        // Nothing is stored for the key before the click, since init deleted the file, so a value
        // seen afterwards was written by this click.
        QVERIFY(!stored(key).isValid());
        // section(u':', 1) keeps everything after the first colon, so name:color:mint looks up the
        // objectName color:mint.
        const QString what = target.section(u':', 1);
        QQuickItem *item = target.startsWith(u"name:") ? named(root, what) : showing(root, what);
        QVERIFY2(item, qPrintable(target));
        click(item, at);
        const QVariant written = stored(key);
        QVERIFY2(written.isValid(), qPrintable(key + u" not written"_s));
        // Doubles are compared within 1e-9 because slider arithmetic need not land exactly on
        // 1.15.
        if (value.typeId() == QMetaType::Double)
            QVERIFY2(qAbs(written.toDouble() - value.toDouble()) < 1e-9, qPrintable(written.toString()));
        else
            QCOMPARE(written.toString(), value.toString());
    }

    // The tempo shows what the slider set, in the page's words.
    void tempoReadout()
    {
        QQuickItem *root = show(u"VoicePage"_s);
        QVERIFY(root);
        // 70 % of the slider gives 1.15, which the rate label shows with a comma.
        click(named(root, u"tempoSlider"_s), 0.7);
        QVERIFY(qAbs(m_settings->speakingRate() - 1.15) < 1e-9);
        QCOMPARE(named(root, u"rate"_s)->property("text").toString(), u"1,15×"_s);
    }

    // "STANDARD" stands beside the first offered voice; the agent's own list moves it.
    void standardMarksFirstVoice()
    {
        QQuickItem *root = show(u"VoicePage"_s);
        QVERIFY(root);
        // Names of the voice rows (objectName voice:<name>) whose STANDARD mark is visible.
        auto standardIn = [&] {
            QStringList rows;
            for (QQuickItem *item : itemsUnder(root))
                if (item->objectName().startsWith(u"voice:") && named(item, u"standard"_s)->isVisible())
                    rows.append(item->objectName().section(u':', 1));
            return rows;
        };
        QCOMPARE(standardIn(), QStringList{u"Christa"_s});
        // The agent's list puts Marlene first, so the mark moves to her, and her description
        // "warm" appears on the page.
        m_settings->setVoiceOptions({{u"Marlene"_s, u"warm"_s}, {u"Christa"_s, {}}});
        settle();
        QCOMPARE(standardIn(), QStringList{u"Marlene"_s});
        QVERIFY(showing(root, u"warm"_s));
    }

    // While one sample plays, "Anhören" on another voice does nothing.
    void oneSampleAtATime()
    {
        QQuickItem *root = show(u"VoicePage"_s);
        QVERIFY(root);
        // The preview buttons inside the Christa and Jenny rows.
        QQuickItem *christa = named(named(root, u"voice:Christa"_s), u"preview"_s);
        QQuickItem *jenny = named(named(root, u"voice:Jenny"_s), u"preview"_s);
        click(christa);
        click(jenny);
        QCOMPARE(m_gate->started, QStringList{u"Christa"_s});
        QCOMPARE(christa->property("title").toString(), u"Spielt …"_s);
        QCOMPARE(jenny->property("title").toString(), u"Anhören"_s);
        // A failed end frees Christa's button just as a played one would.
        Q_EMIT m_gate->ended(u"Christa"_s, true);
        QTRY_COMPARE(christa->property("title").toString(), u"Anhören"_s);
        click(jenny);
        QCOMPARE(m_gate->started, (QStringList{u"Christa"_s, u"Jenny"_s}));
        QCOMPARE(m_settings->voice(), u"Christa"_s); // listening is not choosing
    }

    // Turning the edge light off removes "Stärke"; turning it on brings it back with the stored strength.
    void strengthRowFollowsGlow()
    {
        // 0.55 is stored before the page loads, so the slider must still show it after the row
        // comes back.
        m_settings->setGlowIntensity(0.55);
        QQuickItem *root = show(u"InterfacePage"_s);
        QVERIFY(root);
        QQuickItem *row = named(root, u"glowIntensityRow"_s);
        QQuickItem *next = showing(root, u"Logo in der Notch bewegt sich"_s);
        QVERIFY(row && row->isVisible() && next);
        // The following row's scene y, to measure how far it moves when the strength row goes.
        const double nextY = next->mapToScene({}).y();

        click(named(root, u"edgeGlow"_s));
        QVERIFY(!row->isVisible());
        // Hiding the row closes the gap: the next row rises by exactly the strength row's height,
        // and returns to its old place when shown.
        QCOMPARE(next->mapToScene({}).y(), nextY - row->height());

        click(named(root, u"edgeGlow"_s));
        QVERIFY(row->isVisible());
        QCOMPARE(next->mapToScene({}).y(), nextY);
        QCOMPARE(named(root, u"glowIntensity"_s)->property("value").toDouble(), 0.55);
    }

    void paperSelection_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void paperSelection()
    {
        QFETCH(bool, dark);
        m_settings->setWhiteboardDark(dark);
        QQuickItem *root = show(u"InterfacePage"_s);
        QVERIFY(root);
        QQuickItem *paper = named(root, u"paper"_s);
        // selection holds the paper as dark or light.
        QCOMPARE(paper->property("selection").toString(), dark ? u"dark"_s : u"light"_s);
        // The selected option is set in the medium weight.
        QCOMPARE(showing(paper, u"Dunkel"_s)->property("font").value<QFont>().weight(),
                 dark ? QFont::Medium : QFont::Normal);
        // A change made outside the page updates the selection without a reload.
        m_settings->setWhiteboardDark(!dark);
        QCOMPARE(paper->property("selection").toString(), dark ? u"light"_s : u"dark"_s);
    }

    // The sample cursor shows the chosen style, colour and size, and drifts.
    void cursorPreview()
    {
        QQuickItem *root = show(u"InterfacePage"_s);
        QVERIFY(root);
        // Picks the dot style and coral before reading the sample cursor.
        click(showing(root, u"Punkt"_s));
        click(named(root, u"color:coral"_s));
        QQuickItem *preview = named(root, u"cursorPreview"_s);
        QQuickItem *cursor = named(preview, u"previewCursor"_s);
        QCOMPARE(cursor->property("style").toString(), u"dot"_s);
        QCOMPARE(cursor->property("color").value<QColor>(), QColor(255, 106, 77));
        QCOMPARE(showing(root, u"Koralle"_s)->objectName(), u"colorName"_s);
        m_settings->setCursorSize(1.5);
        // The chosen size is applied as the cursor's scale.
        QCOMPARE(cursor->scale(), 1.5);

        const QPointF first = cursor->position();
        // The cursor drifts on its own, so its position changes without any input.
        QTRY_VERIFY(cursor->position() != first);
        const QImage image = m_view->grabWindow();
        const QRectF frame = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height()));
        int coral = 0;
        // Counts pixels inside the preview frame within 11 of coral in each channel.
        for (int y = int(frame.top()); y < int(frame.bottom()); ++y)
            for (int x = int(frame.left()); x < int(frame.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                coral += qAbs(c.red() - 255) < 12 && qAbs(c.green() - 106) < 12 && qAbs(c.blue() - 77) < 12;
            }
        // A dot 16 wide at 1.5 times: about 24 × 24 points of coral, less its white outline.
        QVERIFY2(coral > 150, qPrintable(u"%1 coral pixels"_s.arg(coral)));
    }

    // A colour swatch names its colour when the pointer rests on it.
    void colourTooltip()
    {
        QQuickItem *root = show(u"InterfacePage"_s);
        QVERIFY(root);
        QQuickItem *mint = named(root, u"color:mint"_s);
        QVERIFY(!showing(root, u"Mint"_s));
        // (9, 9) inside the swatch, mapped into view coordinates.
        QTest::mouseMove(m_view.get(), mint->mapToScene({9, 9}).toPoint());
        // The tooltip shows under the swatch item, possibly after a delay, so QTRY waits for it.
        QTRY_VERIFY(showing(mint, u"Mint"_s));
        // Moving to (2, 2), off the swatch, hides it again.
        QTest::mouseMove(m_view.get(), QPoint(2, 2));
        QTRY_VERIFY(!showing(root, u"Mint"_s));
        // Hovering does not choose: the colour is still blue, as the empty store starts.
        QCOMPARE(m_settings->cursorColorName(), u"blue"_s);
    }

    // A permission granted elsewhere turns "Erlauben" into "Erlaubt" at the page's next reading.
    void permissionOnPage()
    {
        QQuickItem *root = show(u"PermissionsPage"_s);
        QVERIFY(root);
        auto *model = root->findChild<PermissionsModel *>(u"permissions"_s);
        QVERIFY(model && model->active());
        // The page polls once a second while shown.
        QCOMPARE(model->interval(), 1000);
        QQuickItem *microphone = named(root, u"permission:microphone"_s);
        // Microphone is openable, so its row has an allow button, and clicking it asks the
        // platform to open the settings.
        click(named(microphone, u"allow"_s));
        QCOMPARE(m_opened, QList<Permission>{Permission::Microphone});

        m_granted[Permission::Microphone] = true;
        // Refreshes directly instead of waiting a second for the poll.
        model->refresh();
        settle();
        // Once granted, the allow button no longer exists under the row, and the granted marker is
        // shown.
        QVERIFY(!named(microphone, u"allow"_s));
        QVERIFY(named(microphone, u"granted"_s) && named(microphone, u"granted"_s)->isVisible());

        // Hidden, the page stops asking.
        root->setVisible(false);
        QVERIFY(!model->active());
    }

    // No way to grant it here: the row says why instead of offering a button that does nothing.
    void permissionWithoutAction()
    {
        // Accessibility neither granted nor openable.
        m_granted[Permission::Accessibility] = false;
        QQuickItem *root = show(u"PermissionsPage"_s);
        QVERIFY(root);
        QQuickItem *input = named(root, u"permission:accessibility"_s);
        // No allow button exists; an unavailable marker and the XTest text take its place.
        QVERIFY(!named(input, u"allow"_s));
        QVERIFY(named(input, u"unavailable"_s));
        QVERIFY(showing(input, u"Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann."_s));
    }

    // "Löschen" empties the history at once, in the state and in the file, without asking.
    void clearHistoryEmptiesStateAndArchive()
    {
        QTemporaryDir folder;
        FakeRoom *room = nullptr;
        // The delegate's own input and capture stay headless; only the page is on the desktop.
        qputenv("PELLO_PLATFORM", "null");
        // Declared before the delegate, so the variable is unset only after the delegate is
        // destroyed.
        auto restore = qScopeGuard([] { qunsetenv("PELLO_PLATFORM"); });
        AppDelegate delegate(headlessServices(QDir(folder.path()), &room));
        // The page goes before the delegate whose state and settings it shows.
        auto closePage = qScopeGuard([this] {
            // Runs when the test returns and before the delegate is destroyed, because closePage
            // is declared after it.
            m_view.reset();
            m_panel.reset();
        });
        // Launching must reach Running before the delegate's state and settings are used.
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        const QString path = folder.filePath(u"chat.json"_s);
        ChatTurn turn;
        turn.question = u"Wo ist die Steuernummer?"_s;
        turn.answer = u"Unter Einstellungen → Firma."_s;
        delegate.state().setHistory({turn, turn});
        // Writes both turns to chat.json and checks they load back, so the clear below has
        // something to remove.
        ChatArchive::save(delegate.state().history(), true, path);
        QCOMPARE(ChatArchive::load(true, path).size(), 2);

        // The delegate's actions, state and settings replace the fixture's, so Löschen reaches the
        // delegate's own clearHistory.
        QQuickItem *root = show(u"PrivacyPage"_s, delegate.panelActions(), &delegate.state(), &delegate.settings());
        QVERIFY(root);
        click(named(root, u"clearHistory"_s));
        QVERIFY(delegate.state().history().isEmpty());
        // The file stays in place but loads empty.
        QVERIFY(QFile::exists(path));
        QVERIFY(ChatArchive::load(true, path).isEmpty());
    }

    void launchAtLoginOnPage_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("detail");
        QTest::newRow("registered") << false << true << u"Pello ist immer da, ohne dass du ihn öffnest."_s;
        QTest::newRow("refused") << true << false << u"Geht erst mit der signierten App."_s;
    }
    void launchAtLoginOnPage()
    {
        QFETCH(bool, refused);
        QFETCH(bool, on);
        QFETCH(QString, detail);
        // Set before the page loads; the click then tries to register.
        m_login.failRegistration = refused;
        QQuickItem *root = show(u"AboutPage"_s);
        QVERIFY(root);
        QQuickItem *toggle = named(root, u"launchAtLogin"_s);
        click(toggle);
        // The fake's enabled flag, the switch's isOn and the row's detail all follow the outcome:
        // a refusal leaves the switch off and shows why.
        QCOMPARE(m_login.enabled, on);
        QCOMPARE(toggle->property("isOn").toBool(), on);
        QCOMPARE(named(root, u"launchRow"_s)->property("detail").toString(), detail);
        QVERIFY(showing(root, detail));
    }

    // The session's cost as the agent last reported it, redrawn when the report changes; quitting.
    void aboutCostsAndQuit()
    {
        QQuickItem *root = show(u"AboutPage"_s);
        QVERIFY(root);
        QQuickItem *perMinute = named(root, u"costPerMinute"_s);
        // The empty report shows a dash per minute.
        QCOMPARE(perMinute->property("text").toString(), u"–"_s);
        PelloUsage usage;
        usage.turns = 3;
        usage.sessionSeconds = 90;
        usage.costUsd = 0.0123;
        m_state->setUsage(usage);
        // The per-minute text updates at once: 0.0123 over 90 s is 0.0123 / 1.5 = 0.0082 a minute.
        QCOMPARE(perMinute->property("text").toString(), u"$0,0082"_s);
        // The cost cells are checked only after settle, once the page has redrawn them.
        settle();
        QCOMPARE(named(named(root, u"cost:Gesamt"_s), u"amount"_s)->property("text").toString(), u"$0,0123"_s);
        // The small text sits on the big figure's baseline.
        QQuickItem *note = showing(root, u"pro Gesprächsminute, gemessen"_s);
        // Both are compared as y plus baselineOffset.
        QCOMPARE(note->property("baselineOffset").toDouble() + note->y(),
                 perMinute->property("baselineOffset").toDouble() + perMinute->y());

        // The quit button reaches the quit action exactly once.
        click(named(root, u"quit"_s));
        QCOMPARE(m_quits, 1);
    }
};

// Runs initTestCase first, which skips every test when the platform is not xcb.
QTEST_MAIN(TestPreferenceView)
#include "tst_preferenceview.moc"
