// The agent's computer actions on the test desktop: real XTest events must arrive in a real window as the
// action meant them (position, button, double click, exact text, chord, wheel), and applications start
// from desktop entries in a private applications folder.
#include "computer/ComputerControl.h"
#include "guidance/CursorOverlay.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11SyntheticInput.h"
#include "platform/xdg/XdgAppLauncher.h"
#include "support/ClickTarget.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The overlay covers the primary screen; the cursor arrives at once.
class ScreenOverlay : public CursorOverlay
{
public:
    // Nothing needs bringing into view, because the frame is the whole primary screen.
    void ensureVisible(std::optional<QRectF>) override {}
    [[nodiscard]] QRectF screenFrame() const override { return QGuiApplication::primaryScreen()->geometry(); }
    // Finishes at once, so actions never wait on a cursor animation.
    QCoro::Task<> moveCursor(QPointF, std::optional<QString>) override { co_return; }
    void setCursor(QPointF) override {}
    void ripple(QPointF) override {}
    // Local overlay points become global ones by adding the screen origin; with the primary screen
    // at (0,0) the point is unchanged.
    [[nodiscard]] QPointF globalPoint(QPointF local) const override { return local + screenFrame().topLeft(); }
};

// Every pause is 1 ms, so drags, settles and waits add no real delay. Delivery is checked with
// QTRY_ polling instead.
constexpr ComputerControl::Timing fast{
    .dragStep = 1ms, .appSettle = 1ms, .urlSettle = 1ms, .maxWait = 1ms, .defaultWait = 1ms};

} // namespace

class TestComputerX11 : public QObject
{
    Q_OBJECT

    ScreenOverlay m_overlay;
    platform::X11PermissionService m_permissions;
    // Built in initTestCase and left empty when that test skips.
    std::unique_ptr<ComputerControl> m_control;
    std::unique_ptr<ClickTarget> m_target;

    // QCoro::waitFor spins an event loop until the action's task finishes, so the reply is the
    // finished JSON result.
    QJsonObject run(const QString &name, const QJsonObject &arguments)
    {
        return QCoro::waitFor(m_control->handle(name, arguments));
    }

    // Agent fractions of a point of the target window.
    [[nodiscard]] QJsonObject at(QPointF local) const
    {
        const QRectF frame = m_overlay.screenFrame();
        // A window-local point becomes a fraction of the screen. For example, with a 1920x1080
        // screen at (0,0) and the window at (100,50), the local point (200,150) is global
        // (300,200), giving x 0.15625 and y about 0.185.
        const QPointF global = QPointF(m_target->geometry().topLeft()) + local - frame.topLeft();
        return {{u"x"_s, global.x() / frame.width()}, {u"y"_s, global.y() / frame.height()}};
    }

    static QString error(const QJsonObject &reply)
    {
        // An ok reply gives an empty string. Otherwise the reply's error text is returned, or "?"
        // when there is none, so a failing reply never compares equal to an empty string.
        return reply.value(u"ok"_s).toBool() ? QString() : reply.value(u"error"_s).toString(u"?"_s);
    }

private slots:
    void initTestCase()
    {
        // Only the xcb platform talks to the X server that the synthetic input targets, so any
        // other platform skips the whole class.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the X server of the test desktop");
        // The X11 permission service has to report Accessibility as granted before any action is
        // tried, since the same service is handed to ComputerControl.
        QVERIFY(m_permissions.isGranted(Permission::Accessibility));
        auto input = std::make_unique<platform::X11SyntheticInput>();
        // Stops here when the synthetic input backend cannot deliver events, rather than failing
        // every action later.
        QVERIFY(input->isAvailable());
        m_control = std::make_unique<ComputerControl>(
            m_overlay, std::move(input), std::make_unique<platform::XdgAppLauncher>(), m_permissions, fast);
        m_target = std::make_unique<ClickTarget>();
        m_target->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_target.get()));
        // Key and text tests need keyboard focus in the target window, so activation is requested
        // and waited for before any test runs.
        m_target->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_target.get());
    }

    void init()
    {
        // Each test and row counts only its own presses, keys and wheel turns. The guard covers a
        // skipped initTestCase, which leaves the target unset.
        if (m_target)
            m_target->clearLog();
    }

    // Each row clicks somewhere else, so the toolkit does not read it as the second click of the last row.
    void clickArrives_data()
    {
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("count");
        QTest::addColumn<Qt::MouseButton>("arrives");
        QTest::newRow("left at the centre") << QPointF(200, 150) << u"left"_s << 1 << Qt::LeftButton;
        QTest::newRow("right") << QPointF(60, 40) << u"right"_s << 1 << Qt::RightButton;
        QTest::newRow("double") << QPointF(330, 250) << u"left"_s << 2 << Qt::LeftButton;
    }
    void clickArrives()
    {
        QFETCH(QPointF, local);
        QFETCH(QString, button);
        QFETCH(int, count);
        QFETCH(Qt::MouseButton, arrives);
        QJsonObject arguments = at(local);
        arguments.insert(u"button"_s, button);
        arguments.insert(u"count"_s, count);
        // The action has to succeed before its effect is awaited; the events themselves arrive
        // asynchronously.
        QCOMPARE(error(run(u"click"_s, arguments)), QString());
        // A double click logs two presses, and the second one carries clicks == 2.
        QTRY_COMPARE(m_target->presses.size(), count);
        const ClickTarget::Press press = m_target->presses.last();
        QCOMPARE(press.button, arrives);
        QCOMPARE(press.clicks, count);
        // Two pixels of slack absorb rounding when the screen fraction is turned back into a pixel
        // position.
        QVERIFY2((press.position - local).manhattanLength() <= 2,
                 qPrintable(u"%1,%2"_s.arg(press.position.x()).arg(press.position.y())));
    }

    void textArrivesExactly()
    {
        // The text covers combining accents, a skin-tone modifier, a joined family sequence and
        // characters outside the basic plane. Each must arrive unchanged.
        const QString text =
            u"Grüße aus Köln – Straße ÄÖÜ äöü ß € «» 👍🏽 👨‍👩‍👧 Café e\u0301 done"_s;
        QCOMPARE(error(run(u"type"_s, {{u"text"_s, text}})), QString());
        QTRY_COMPARE(m_target->typed, text);
    }

    // Command is the shortcut key, Control on Linux ("cmd+l" must not reach the desktop as Super+L);
    // Option is Alt; the rest as named.
    void chordArrives_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("cmd + shift + t") << u"cmd + shift + t"_s << int(Qt::Key_T)
                                         << (Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("cmd+l") << u"cmd+l"_s << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("command+ctrl+c") << u"command+ctrl+c"_s << int(Qt::Key_C)
                                        << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("option+f5") << u"option+f5"_s << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("ctrl+alt+left") << u"ctrl+alt+left"_s << int(Qt::Key_Left)
                                       << (Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
        QTest::newRow("shift+f5") << u"shift+f5"_s << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("return") << u"return"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        // The name "delete" means Backspace; "forwarddelete" is the Delete key.
        QTest::newRow("backspace") << u"delete"_s << int(Qt::Key_Backspace) << Qt::KeyboardModifiers();
        QTest::newRow("forward delete") << u"forwarddelete"_s << int(Qt::Key_Delete) << Qt::KeyboardModifiers();
        QTest::newRow("page down") << u"pagedown"_s << int(Qt::Key_PageDown) << Qt::KeyboardModifiers();
        QTest::newRow("cmd+[") << u"cmd+["_s << int(Qt::Key_BracketLeft) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void chordArrives()
    {
        QFETCH(QString, keys);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QCOMPARE(error(run(u"key"_s, {{u"keys"_s, keys}})), QString());
        // The modifier keys arrive first as key presses of their own.
        QTRY_VERIFY(!m_target->keys.isEmpty() && m_target->keys.last().key == key);
        // Arrow keys carry the keypad flag on X11; compare what the chord is about.
        QCOMPARE(m_target->keys.last().modifiers & ~Qt::KeypadModifier, modifiers & ~Qt::KeypadModifier);
        // And every modifier key is up again afterwards.
        QTRY_COMPARE(QGuiApplication::queryKeyboardModifiers() & ~Qt::KeypadModifier, Qt::NoModifier);
    }

    void scrollArrivesAsWheelTurns()
    {
        const QPointF local(150, 100);
        QJsonObject arguments = at(local);
        arguments.insert(u"dy"_s, 200); // four clicks down the page
        arguments.insert(u"dx"_s, -100); // two clicks to the left
        QCOMPARE(error(run(u"scroll"_s, arguments)), QString());
        // Each 50 units of dy or dx becomes one wheel notch: 200 gives 4 notches and 100 gives 2,
        // six events in all.
        QTRY_COMPARE(m_target->wheels.size(), 6);
        QPoint sum;
        for (const ClickTarget::Wheel &wheel : m_target->wheels) {
            sum += wheel.angleDelta;
            QVERIFY((wheel.position - local).manhattanLength() <= 2);
        }
        // Each notch is 120 in angle delta. Four notches down give -480 in y; two to the left give
        // +240 in x.
        QCOMPARE(sum, QPoint(240, -480));
    }

    void dragArrives()
    {
        QJsonObject from = at({40, 260});
        QJsonObject to = at({360, 40});
        const QJsonObject arguments{
            {u"fromX"_s, from[u"x"_s]}, {u"fromY"_s, from[u"y"_s]}, {u"toX"_s, to[u"x"_s]}, {u"toY"_s, to[u"y"_s]}};
        QCOMPARE(error(run(u"drag"_s, arguments)), QString());
        QTRY_COMPARE(m_target->presses.size(), 1);
        // The single press lands at the drag's start point.
        QVERIFY((m_target->presses.first().position - QPointF(40, 260)).manhattanLength() <= 2);
        // The button is released by the end of the drag.
        QTRY_VERIFY(!QGuiApplication::mouseButtons());
        // The cursor rests at the drag's end point, measured from the window's top-left corner.
        QVERIFY((QCursor::pos() - m_target->geometry().topLeft() - QPoint(360, 40)).manhattanLength() <= 2);
    }

    void unknownAppIsNotFound()
    {
        // Both a made-up name and a known application name with no desktop entry on this desktop
        // report app_not_found.
        QCOMPARE(error(run(u"open_app"_s, {{u"name"_s, u"No Such Application 4711"_s}})), u"app_not_found"_s);
        QCOMPARE(error(run(u"open_app"_s, {{u"name"_s, u"Safari"_s}})), u"app_not_found"_s);
    }

    // A private XDG_DATA_HOME with two entries: an application that leaves a mark, and a "Chromium" whose
    // program records the URL it was given. Nothing else on the system is looked at.
    void launchesDesktopEntries()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(QDir().mkpath(data.filePath(u"applications"_s)));
        const QString mark = data.filePath(u"launched"_s);
        const QString recorded = data.filePath(u"url"_s);
        const auto write = [](const QString &path, const QString &content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        };
        write(data.filePath(u"applications/pello-test.desktop"_s),
              u"[Desktop Entry]\nType=Application\nName=Pello Test App\nExec=touch \"%1\" %F\n"_s.arg(mark));
        // The script writes its first argument, with no newline, into the recorded file.
        write(data.filePath(u"record.sh"_s), u"printf '%s' \"$1\" > \"%1\"\n"_s.arg(recorded));
        write(data.filePath(u"applications/chromium.desktop"_s),
              u"[Desktop Entry]\nType=Application\nName=Chromium\nExec=/bin/sh \"%1\" %U\n"_s.arg(
                  data.filePath(u"record.sh"_s)));

        const QByteArray home = qgetenv("XDG_DATA_HOME");
        const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        // XDG_DATA_HOME points at the temporary folder, and XDG_DATA_DIRS at a path that does not
        // exist, so only these two entries can be found. The scope guard puts the old values back
        // even if a check fails.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.filePath(u"none"_s)));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", home);
            qputenv("XDG_DATA_DIRS", dirs);
        });

        // The requested name differs from the entry's Name only in letter case.
        QCOMPARE(error(run(u"open_app"_s, {{u"name"_s, u"pello test app"_s}})), QString());
        QTRY_VERIFY(QFile::exists(mark));

        // The URL holds shell metacharacters, quotes and a command substitution.
        const QString url = u"https://example.com/?q=a;b$(touch x)&c=\"d\""_s;
        // The "chrome" browser request is served by the test's browser desktop entry.
        QCOMPARE(error(run(u"open_url"_s, {{u"url"_s, url}, {u"browser"_s, u"chrome"_s}})), QString());
        QTRY_VERIFY(QFileInfo(recorded).size() > 0);
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The recorded argument equals the fully encoded URL, so the URL reached the program as
        // one argument.
        QCOMPARE(QString::fromUtf8(file.readAll()), QUrl(url).toString(QUrl::FullyEncoded));
        // A browser name with no matching desktop entry fails with app_not_found.
        QCOMPARE(error(run(u"open_url"_s, {{u"url"_s, url}, {u"browser"_s, u"safari"_s}})), u"app_not_found"_s);
    }
};

QTEST_MAIN(TestComputerX11)
#include "tst_computerx11.moc"
