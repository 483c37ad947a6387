// The computer action executor against a recording overlay, input and launcher: what each action posts,
// in which order, its reply, and the stop switch. Waits are recorded instead of waited.
#include "base/TextPieces.h"
#include "computer/ComputerControl.h"
#include "guidance/CursorOverlay.h"
#include "platform/KeyState.h"
#include "platform/Keys.h"
#include "platform/PermissionService.h"
#include "platform/xdg/XdgAppLauncher.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// QString::number prints whole values without decimals, so (500, 400) becomes "500,400", the
// spelling the expected logs use.
QString point(QPointF p)
{
    return QString::number(p.x()) + u',' + QString::number(p.y());
}

// The screen the overlay covers sits at (100, 50) in global coordinates, 1000 × 800.
class FakeOverlay : public CursorOverlay
{
public:
    explicit FakeOverlay(QStringList &log)
        : m_log(log)
    {
    }

    // Runs in the middle of each glide, before it finishes, so a test can stop or destroy the
    // executor while the overlay is still moving.
    std::function<void()> whileGliding = [] {};

    // Logs "show on" when a target rectangle is passed and plain "show" otherwise; every expected
    // log here contains only plain "show".
    void ensureVisible(std::optional<QRectF> on) override { m_log << (on ? u"show on"_s : u"show"_s); }
    [[nodiscard]] QRectF screenFrame() const override { return {100, 50, 1000, 800}; }
    QCoro::Task<> moveCursor(QPointF to, std::optional<QString> label) override
    {
        // Logs the target in local overlay coordinates: fractions (0.5, 0.5) glide to 500,400,
        // half of 1000 × 800.
        m_log << u"glide %1%2"_s.arg(point(to), label ? u" labelled"_s : QString());
        whileGliding();
        co_return;
    }
    void setCursor(QPointF to) override { m_log << u"cursor "_s + point(to); }
    void ripple(QPointF at) override { m_log << u"ripple "_s + point(at); }
    // Local to global by adding the frame's top-left: 500,400 becomes 600,450, the point the
    // synthetic input then receives.
    [[nodiscard]] QPointF globalPoint(QPointF local) const override { return local + screenFrame().topLeft(); }

private:
    QStringList &m_log;
};

// Spells modifier bits in a fixed order (cmd, shift, alt, ctrl, fn), whatever order the keys were
// named in. Bits outside this table are dropped, and no modifiers gives an empty string, so a bare
// key logs as "key down 0".
QString flagNames(quint64 flags)
{
    QString names;
    const std::pair<quint64, const char16_t *> known[] = {{platform::modifier::command, u"+cmd"},
                                                          {platform::modifier::shift, u"+shift"},
                                                          {platform::modifier::option, u"+alt"},
                                                          {platform::modifier::control, u"+ctrl"},
                                                          {platform::modifier::function, u"+fn"}};
    for (const auto &[flag, name] : known) {
        if (flags & flag)
            names += QString::fromUtf16(name);
    }
    return names;
}

// Posts nothing and appends one line per call to the shared log, so pointer, button, scroll, text
// and key events interleave with the overlay's lines in the order they happened.
class RecordingInput : public platform::SyntheticInput
{
public:
    explicit RecordingInput(QStringList &log)
        : m_log(log)
    {
    }

    [[nodiscard]] bool isAvailable() const override { return true; }
    void moveMouse(QPointF to) override { m_log << u"move "_s + point(to); }
    void mouseButton(Button button, bool down, QPointF at, int clickCount) override
    {
        // Each button line carries its click number: a double click logs a #1 pair and then a #2
        // pair, so the count reads straight from the table.
        m_log << u"%1 %2 %3 #%4"_s
                     .arg(down ? u"down"_s : u"up"_s, button == Button::right ? u"right"_s : u"left"_s, point(at))
                     .arg(clickCount);
    }
    void dragMouse(QPointF to) override { m_log << u"drag "_s + point(to); }
    void scroll(int vertical, int horizontal) override { m_log << u"scroll %1 %2"_s.arg(vertical).arg(horizontal); }
    void typeText(const QString &text) override { m_log << u"type "_s + text; }
    void key(quint16 code, quint64 modifiers, bool down) override
    {
        m_log << u"key %1 %2%3"_s.arg(down ? u"down"_s : u"up"_s).arg(code).arg(flagNames(modifiers));
    }
    // The text goes out "in the background": `whileTyping` runs before it is reported done.
    QCoro::Task<bool> textTyped() override
    {
        whileTyping();
        // std::exchange reads and clears the flag in one step: a cancelled send reports false
        // once, and the next send starts uncancelled.
        co_return !std::exchange(typingCancelled, false);
    }
    void cancelTyping() override
    {
        // Counted so a test can check that only a stop cancels typing, not a send that finishes.
        ++cancels;
        typingCancelled = true;
    }

    std::function<void()> whileTyping = [] {};
    bool typingCancelled = false;
    int cancels = 0;

private:
    QStringList &m_log;
};

// Knows only the names it was given, matched exactly as written; any other name is notFound and
// leaves no log line.
class FakeLauncher : public platform::AppLauncher
{
public:
    FakeLauncher(QStringList &log, QStringList installed)
        : m_log(log)
        , m_installed(std::move(installed))
    {
    }

    Result openApp(const QString &name) override
    {
        if (!m_installed.contains(name))
            return Result::notFound;
        m_log << u"open "_s + name;
        return Result::launched;
    }
    Result openUrlWith(const QString &appName, const QUrl &url) override
    {
        if (!m_installed.contains(appName))
            return Result::notFound;
        m_log << u"open %1 in %2"_s.arg(url.toString(QUrl::FullyEncoded), appName);
        return Result::launched;
    }
    // The plain open has no installed check and logs the fully encoded URL.
    void openUrl(const QUrl &url) override { m_log << u"open "_s + url.toString(QUrl::FullyEncoded); }

private:
    QStringList &m_log;
    QStringList m_installed;
};

// Grants every permission except Accessibility, which follows the public flag; system settings are
// never opened.
class FakePermissions : public platform::PermissionService
{
public:
    bool accessibility = true;
    [[nodiscard]] Status status(Permission permission) const override
    {
        // Reads as (not Accessibility) or flag, so every other permission stays Authorized even
        // when the flag is off.
        return permission != Permission::Accessibility || accessibility ? Status::Authorized : Status::Denied;
    }
    bool request(Permission permission) override { return isGranted(permission); }
    bool openSystemSettings(Permission) override { return false; }
};

// Logs each wait instead of waiting; `duringSleep` runs while a wait is in progress.
class TestControl : public ComputerControl
{
public:
    // Creates the recording input itself and hands it to the private constructor, which gives
    // ownership to the base and keeps a reference for tests.
    TestControl(CursorOverlay &overlay, QStringList &log, const platform::PermissionService &permissions,
                QStringList installed)
        : TestControl(overlay, log, permissions, std::move(installed), new RecordingInput(log))
    {
    }

    // Reaches the input the base owns; the reference is valid as long as this executor lives.
    RecordingInput &input() { return m_input; }

    // Runs inside each logged wait, letting a test stop the executor part-way through a drag or a
    // wait.
    std::function<void()> duringSleep = [] {};

protected:
    // Returns at once, so a drag of many steps runs without real delay. The hook runs after the
    // log line, so a wait that triggers a stop still shows in the log.
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        m_log << u"sleep %1"_s.arg(duration.count());
        duringSleep();
        co_return;
    }

private:
    // The raw pointer is wrapped in the base's unique_ptr while m_input binds to the same object,
    // which stays alive as long as the base holds it.
    TestControl(CursorOverlay &overlay, QStringList &log, const platform::PermissionService &permissions,
                QStringList installed, RecordingInput *input) // owned by the base
        : ComputerControl(overlay, std::unique_ptr<platform::SyntheticInput>(input),
                          std::make_unique<FakeLauncher>(log, std::move(installed)), permissions)
        , m_log(log)
        , m_input(*input)
    {
    }

    QStringList &m_log;
    RecordingInput &m_input;
};

// JSON written with single quotes, for readable tables.
QJsonObject json(const char *text)
{
    // Every single quote becomes a double quote, so no value in these tables may contain an
    // apostrophe; text that fails to parse yields an empty object.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

} // namespace

// Each test starts from a fresh TestControl built in init(). It shares one log with the overlay
// and the input, so every posted step lands in one ordered list.
class TestComputer : public QObject
{
    Q_OBJECT

    QStringList m_log;
    // Declared after m_log because it binds to it at construction.
    FakeOverlay m_overlay{m_log};
    FakePermissions m_permissions;
    // Rebuilt for every test and row, so stop flags, hooks and counters never carry over.
    std::unique_ptr<TestControl> m_control;
    // Counts onAction calls: one for each call that gets past the stop and permission checks,
    // including calls refused for bad arguments or unknown names.
    int m_actions = 0;

    QJsonObject run(const QString &name, const QJsonObject &arguments)
    {
        // QCoro::waitFor spins an event loop until handle() has replied, so each call here
        // finishes before the checks run.
        return QCoro::waitFor(m_control->handle(name, arguments));
    }

    static QString error(const QJsonObject &reply)
    {
        // An ok reply maps to an empty string. A failed reply with no error field maps to "?", so
        // a malformed reply cannot pass as ok.
        return reply.value(u"ok"_s).toBool() ? QString() : reply.value(u"error"_s).toString(u"?"_s);
    }

private slots:
    void init()
    {
        m_log.clear();
        // The overlay outlives each test, so its hook is reset here, while the control and its
        // hooks are replaced wholesale.
        m_overlay.whileGliding = [] {};
        m_permissions.accessibility = true;
        // Only "Firefox" is installed, which is why the Safari and Chrome rows reply
        // app_not_found.
        m_control = std::make_unique<TestControl>(m_overlay, m_log, m_permissions, QStringList{u"Firefox"_s});
        m_actions = 0;
        m_control->onAction = [this] { ++m_actions; };
    }

    // Every row runs one action on a fresh executor: its reply ("" = ok) and everything it did, in order.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("log");
        const auto row = [](const char *title, const QString &name, const char *arguments, const QString &error,
                            const QStringList &log) {
            QTest::newRow(title) << name << json(arguments) << error << log;
        };
        const QString invalid = u"invalid_arguments"_s;
        // A click at (0.5, 0.5) on the 1000 × 800 frame glides and ripples at local 500,400. The
        // real pointer then moves to global 600,450 after the (100, 50) origin is added.
        const QStringList clickCentre{u"show"_s, u"glide 500,400"_s, u"ripple 500,400"_s, u"move 600,450"_s};
        const QStringList leftClick{u"down left 600,450 #1"_s, u"up left 600,450 #1"_s};

        row("click at the centre", u"click"_s, "{'x': 0.5, 'y': 0.5}", {}, clickCentre + leftClick);
        // Counts are truncated and held to 1..3: 5 gives a triple click, 0 a single, 2.9 a double
        // and 1e300 a triple.
        row("count 5 is a triple click", u"click"_s, "{'x': 0.5, 'y': 0.5, 'count': 5}", {},
            clickCentre + leftClick
                + QStringList{u"down left 600,450 #2"_s, u"up left 600,450 #2"_s, u"down left 600,450 #3"_s,
                              u"up left 600,450 #3"_s});
        row("count 0 is a single click", u"click"_s, "{'x': 0.5, 'y': 0.5, 'count': 0}", {}, clickCentre + leftClick);
        row("count 2.9 is a double click", u"click"_s, "{'x': 0.5, 'y': 0.5, 'count': 2.9}", {},
            clickCentre + leftClick + QStringList{u"down left 600,450 #2"_s, u"up left 600,450 #2"_s});
        row("huge count", u"click"_s, "{'x': 0.5, 'y': 0.5, 'count': 1e300, 'button': 'left'}", {},
            clickCentre + leftClick
                + QStringList{u"down left 600,450 #2"_s, u"up left 600,450 #2"_s, u"down left 600,450 #3"_s,
                              u"up left 600,450 #3"_s});
        // Only a JSON number counts; the string "2" falls back to a single click.
        row("count as text is ignored", u"click"_s, "{'x': 0.5, 'y': 0.5, 'count': '2'}", {}, clickCentre + leftClick);
        row("right button", u"click"_s, "{'x': 0.5, 'y': 0.5, 'button': 'right'}", {},
            clickCentre + QStringList{u"down right 600,450 #1"_s, u"up right 600,450 #1"_s});
        // Anything but the text "right" clicks left, including "middle" and a number.
        row("middle button clicks left", u"click"_s, "{'x': 0.5, 'y': 0.5, 'button': 'middle'}", {},
            clickCentre + leftClick);
        row("button not text clicks left", u"click"_s, "{'x': 0.5, 'y': 0.5, 'button': 2}", {},
            clickCentre + leftClick);
        // Fractions are clamped to 0..1 before scaling. x 1.7 becomes 1, giving 1000 local and
        // 1100 global; y -3 becomes 0, giving 0 local and 50 global.
        row("fractions clamped to the edges", u"click"_s, "{'x': 1.7, 'y': -3}", {},
            {u"show"_s, u"glide 1000,0"_s, u"ripple 1000,0"_s, u"move 1100,50"_s, u"down left 1100,50 #1"_s,
             u"up left 1100,50 #1"_s});
        // A missing or non-number coordinate refuses the action before anything is shown or
        // posted.
        row("click without y", u"click"_s, "{'x': 0.5}", invalid, {});
        row("click with x as text", u"click"_s, "{'x': '0.5', 'y': 0.5}", invalid, {});
        // Booleans pass as coordinates: true lands like 1 and false like 0.
        row("booleans as numbers", u"move"_s, "{'x': true, 'y': false}", {},
            {u"show"_s, u"glide 1000,0"_s, u"move 1100,50"_s});
        // A move glides and moves the pointer, but draws no ripple and presses nothing.
        row("move", u"move"_s, "{'x': 0.25, 'y': 0.75}", {}, {u"show"_s, u"glide 250,600"_s, u"move 350,650"_s});
        row("move with null", u"move"_s, "{'x': null, 'y': 0.75}", invalid, {});

        // Text goes out in pieces of at most 20 UTF-16 units, so 45 letters become pieces of 20,
        // 20 and 5.
        row("type 45 characters", u"type"_s, "{'text': 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs'}", {},
            {u"type abcdefghijklmnopqrst"_s, u"type uvwxyzabcdefghijklmn"_s, u"type opqrs"_s});
        // "a" plus ten emoji of two units each is 21 units. The tenth emoji would end at unit 21,
        // so the first piece stops at 19 units and the last emoji goes alone.
        row("surrogate pair never split", u"type"_s, "{'text': 'a😀😀😀😀😀😀😀😀😀😀'}", {},
            {u"type a😀😀😀😀😀😀😀😀😀"_s, u"type 😀"_s});
        // The seventeen letters take 17 units and the thumb with its skin tone is one 4-unit
        // cluster, which would make 21. The whole cluster moves to the second piece with the rest,
        // 10 units.
        row("skin tone stays with its hand", u"type"_s, "{'text': 'ÄÖÜäöüßÄÖÜäöüßÄÖÜ👍🏽 Grüße'}", {},
            {u"type ÄÖÜäöüßÄÖÜäöüßÄÖÜ"_s, u"type 👍🏽 Grüße"_s});
        // Empty text posts no type call at all, yet still replies ok.
        row("empty text types nothing", u"type"_s, "{'text': ''}", {}, {});
        row("text not text", u"type"_s, "{'text': 12}", invalid, {});

        // Names are trimmed and matched case-insensitively. The combination posts one key down and
        // one key up, both carrying all its modifiers.
        row("keys with spaces and capitals", u"key"_s, "{'keys': ' Cmd + Shift + T '}", {},
            {u"key down 17+cmd+shift"_s, u"key up 17+cmd+shift"_s});
        // A combination needs a non-modifier key; modifiers alone are refused.
        row("modifiers alone", u"key"_s, "{'keys': 'cmd+shift'}", invalid, {});
        row("unknown key name", u"key"_s, "{'keys': 'cmd+nosuchkey'}", invalid, {});
        // An unknown name drops any key chosen before it, so a trailing unknown name leaves no
        // key, while a key named after it is still taken.
        row("unknown name forgets the key before", u"key"_s, "{'keys': 'a+nosuch'}", invalid, {});
        row("key after an unknown name", u"key"_s, "{'keys': 'nosuch+a'}", {}, {u"key down 0"_s, u"key up 0"_s});
        // Only one key is pressed: a later key replaces an earlier one, so ctrl+a+z presses z
        // alone.
        row("later key wins", u"key"_s, "{'keys': 'ctrl+a+z'}", {}, {u"key down 6+ctrl"_s, u"key up 6+ctrl"_s});
        // command, meta and super all mean cmd; opt and option mean alt; control means ctrl.
        // Repeats set the same bit once, and shift stays off.
        row("every modifier name", u"key"_s, "{'keys': 'command+meta+super+opt+option+control+fn+f1'}", {},
            {u"key down 122+cmd+alt+ctrl+fn"_s, u"key up 122+cmd+alt+ctrl+fn"_s});
        // Splitting on "+" leaves empty names, so the plus key itself cannot be written.
        row("plus key cannot be named", u"key"_s, "{'keys': 'cmd++'}", invalid, {});
        row("keys missing", u"key"_s, "{}", invalid, {});

        // Without both coordinates the pointer stays put. dy is negated and sent first, so dy 200
        // posts scroll -200 0.
        row("scroll without moving the pointer", u"scroll"_s, "{'dy': 200}", {}, {u"scroll -200 0"_s});
        // Both axes are negated and cut toward zero: dy -120.7 becomes 120 and dx 40 becomes -40.
        // When a point is given, the pointer moves there first, without a ripple.
        row("scroll at a point", u"scroll"_s, "{'x': 0.5, 'y': 0.5, 'dy': -120.7, 'dx': 40}", {},
            {u"show"_s, u"glide 500,400"_s, u"move 600,450"_s, u"scroll 120 -40"_s});
        // With only x the pointer does not move, and the text "5" counts as 0.
        row("scroll with only x", u"scroll"_s, "{'x': 0.5, 'dx': '5'}", {}, {u"scroll 0 0"_s});
        // Amounts are clamped to ±2147483647 after negation: dy 1e300 gives -2147483647 and dx
        // -1e12 gives 2147483647.
        row("scroll beyond 32 bits clamped", u"scroll"_s, "{'dy': 1e300, 'dx': -1e12}", {},
            {u"scroll -2147483647 2147483647"_s});

        // A launched app is followed by a 900 ms settle wait; a failed launch replies
        // app_not_found without waiting.
        row("open app", u"open_app"_s, "{'name': 'Firefox'}", {}, {u"open Firefox"_s, u"sleep 900"_s});
        row("app not installed", u"open_app"_s, "{'name': 'Safari'}", u"app_not_found"_s, {});
        row("empty app name", u"open_app"_s, "{'name': ''}", invalid, {});
        row("app name not text", u"open_app"_s, "{'name': ['Firefox']}", invalid, {});

        // A URL without a scheme gets https, and opening it is followed by a 1200 ms wait.
        row("bare host gets https", u"open_url"_s, "{'url': 'example.com/a?q=1'}", {},
            {u"open https://example.com/a?q=1"_s, u"sleep 1200"_s});
        // Asking for firefox opens through the plain opener, not a named app, so no installed
        // check applies.
        row("http stays", u"open_url"_s, "{'url': 'http://example.com', 'browser': 'firefox'}", {},
            {u"open http://example.com"_s, u"sleep 1200"_s});
        // Only http and https URLs with a host are accepted; file, custom and javascript schemes
        // are refused before anything opens.
        row("file URL refused", u"open_url"_s, "{'url': 'file:///etc/passwd'}", invalid, {});
        row("custom scheme refused", u"open_url"_s, "{'url': 'tarvopello://x'}", invalid, {});
        row("javascript refused", u"open_url"_s, "{'url': 'javascript:alert(1)'}", invalid, {});
        row("no host", u"open_url"_s, "{'url': 'https://'}", invalid, {});
        // Chrome and Safari are opened as named apps, so with only Firefox installed they reply
        // app_not_found.
        row("chrome not installed", u"open_url"_s, "{'url': 'example.com', 'browser': 'chrome'}", u"app_not_found"_s,
            {});
        row("safari not installed", u"open_url"_s, "{'url': 'example.com', 'browser': 'safari'}", u"app_not_found"_s,
            {});
        // The scheme check comes before the browser lookup, so a file URL is invalid even for a
        // browser that is not installed.
        row("file URL refused for chrome too", u"open_url"_s, "{'url': 'file:///etc/passwd', 'browser': 'chrome'}",
            invalid, {});
        row("url missing", u"open_url"_s, "{'browser': 'chrome'}", invalid, {});

        // Waits are clamped to 0..10000 ms and truncated, and a missing or non-number ms uses 500.
        row("wait clamped to 10 s", u"wait"_s, "{'ms': 20000}", {}, {u"sleep 10000"_s});
        row("wait default", u"wait"_s, "{}", {}, {u"sleep 500"_s});
        row("wait not a number", u"wait"_s, "{'ms': '100'}", {}, {u"sleep 500"_s});
        row("wait negative", u"wait"_s, "{'ms': -5}", {}, {u"sleep 0"_s});
        row("wait fraction", u"wait"_s, "{'ms': 12.9}", {}, {u"sleep 12"_s});

        // Unknown names, screenshot among them, are refused as invalid arguments but still count
        // as an action.
        row("unknown action", u"shutdown"_s, "{}", invalid, {});
        row("screenshot is not ours", u"screenshot"_s, "{}", invalid, {});
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, error);
        QFETCH(QStringList, log);
        const QJsonObject reply = run(name, arguments);
        QCOMPARE(m_log, log);
        QCOMPARE(TestComputer::error(reply), error);
        // An ok reply holds only "ok", and a failure holds "ok" and "error", nothing more.
        QCOMPARE(reply.size(), error.isEmpty() ? 1 : 2);
        // onAction fires exactly once for each call here, whatever the outcome.
        QCOMPARE(m_actions, 1);
    }

    void drag()
    {
        // From the origin to (0.48, 0.96): local 480,768 and global 580,818.
        const QJsonObject reply = run(u"drag"_s, json("{'fromX': 0, 'fromY': 0, 'toX': 0.48, 'toY': 0.96}"));
        QCOMPARE(error(reply), QString());
        // A drag shows the overlay, glides to the start and presses at the global start point,
        // with no separate pointer move and no ripple.
        QCOMPARE(m_log.mid(0, 3), (QStringList{u"show"_s, u"glide 0,0"_s, u"down left 100,50 #1"_s}));
        // Each step: the pointer, the drawn cursor, then 12 ms.
        for (int i = 1; i <= ComputerControl::dragSteps; ++i) {
            // After the first three lines, each step adds three. Step i sits at 20·i, 32·i
            // locally, the 480 by 768 distance cut into equal steps.
            const qsizetype at = 3 + (i - 1) * 3;
            QCOMPARE(m_log.mid(at, 3), (QStringList{u"drag "_s + point(QPointF(100 + 20 * i, 50 + 32 * i)),
                                                    u"cursor "_s + point(QPointF(20 * i, 32 * i)), u"sleep 12"_s}));
        }
        // The button is released at the destination, 580,818.
        QCOMPARE(m_log.last(), u"up left 580,818 #1"_s);
        // The count is the 3 start lines, 3 lines per step and the release.
        QCOMPARE(m_log.size(), 3 + 3 * ComputerControl::dragSteps + 1);
        // A drag needs all four coordinates, so a missing toY refuses it.
        QCOMPARE(error(run(u"drag"_s, json("{'fromX': 0, 'fromY': 0, 'toX': 0.5}"))), u"invalid_arguments"_s);
    }

    // A stop lets go of the button where the drag has got to instead of finishing it.
    void stopDuringDragLetsGoWhereItGot()
    {
        int steps = 0;
        m_control->duringSleep = [&] {
            // The fifth wait raises the stop, right after the fifth step's drag and cursor lines.
            if (++steps == 5)
                m_control->setStopped(true);
        };
        const QJsonObject reply = run(u"drag"_s, json("{'fromX': 0, 'fromY': 0, 'toX': 0.48, 'toY': 0.96}"));
        QCOMPARE(error(reply), u"stopped"_s);
        // 3 start lines, 5 full steps of 3 lines and the release make 19 lines.
        QCOMPARE(m_log.size(), 3 + 3 * 5 + 1);
        // Step 5 reached 100 + 5·20, 50 + 5·32 = 200,210, and the button comes up there.
        QCOMPARE(m_log.at(m_log.size() - 4), u"drag 200,210"_s);
        QCOMPARE(m_log.last(), u"up left 200,210 #1"_s);
    }

    void stopWhileGlidingStartsNoDrag()
    {
        // A stop during the glide to the start means the button is never pressed, so nothing needs
        // releasing.
        m_overlay.whileGliding = [this] { m_control->setStopped(true); };
        QCOMPARE(error(run(u"drag"_s, json("{'fromX': 0, 'fromY': 0, 'toX': 0.5, 'toY': 0.5}"))), u"stopped"_s);
        QCOMPARE(m_log, (QStringList{u"show"_s, u"glide 0,0"_s}));
    }

    // "type" replies when the text has gone out; a stop meanwhile drops the rest and replies "stopped".
    void stopWhileTypingDropsTheRest()
    {
        // The stop lands while the text is still going out; the expected single cancel shows that
        // the executor cancels the send.
        m_control->input().whileTyping = [this] { m_control->setStopped(true); };
        QCOMPARE(error(run(u"type"_s, json("{'text': 'Hallo'}"))), u"stopped"_s);
        QCOMPARE(m_control->input().cancels, 1);
        // With the stop and hook cleared, the same executor types normally again, and a finished
        // send adds no cancel.
        m_control->setStopped(false);
        m_control->input().whileTyping = [] {};
        QCOMPARE(error(run(u"type"_s, json("{'text': 'Hallo'}"))), QString());
        QCOMPARE(m_control->input().cancels, 1);
    }

    void chromeOpensTheUrl()
    {
        // A separate executor with Chrome and Safari installed, sharing the log, so the named-app
        // path can succeed.
        TestControl control(m_overlay, m_log, m_permissions, {u"Google Chrome"_s, u"Safari"_s});
        for (const char *browser : {"chrome", "safari"}) {
            m_log.clear();
            QJsonObject arguments = json("{'url': 'https://example.com/?a=1&b=ü'}");
            arguments.insert(u"browser"_s, QString::fromLatin1(browser));
            QCOMPARE(error(QCoro::waitFor(control.handle(u"open_url"_s, arguments))), QString());
            const QString app = qstrcmp(browser, "chrome") == 0 ? u"Google Chrome"_s : u"Safari"_s;
            // openUrlWith logs the fully encoded URL, so ü appears as %C3%BC, and the same 1200 ms
            // wait follows.
            QCOMPARE(m_log, (QStringList{u"open https://example.com/?a=1&b=%C3%BC in "_s + app, u"sleep 1200"_s}));
        }
    }

    void stoppedRefusesEverything()
    {
        // While stopped, every call replies stopped before its name is looked at. Even an unknown
        // name gets stopped, posts nothing and fires no onAction.
        m_control->setStopped(true);
        QVERIFY(m_control->stopped());
        for (const QString &name : {u"wait"_s, u"click"_s, u"open_app"_s, u"nosuch"_s})
            QCOMPARE(error(run(name, json("{'x': 0.5, 'y': 0.5, 'name': 'Firefox'}"))), u"stopped"_s);
        QCOMPARE(m_log, QStringList());
        QCOMPARE(m_actions, 0);
        m_control->setStopped(false);
        // Clearing the stop restores normal replies on the same executor.
        QCOMPARE(error(run(u"wait"_s, {})), QString());
    }

    void stopDuringWaitFinishesTheWait()
    {
        // The wait runs as asked, and the stop raised during it turns the reply into stopped
        // afterwards.
        m_control->duringSleep = [this] { m_control->setStopped(true); };
        QCOMPARE(error(run(u"wait"_s, json("{'ms': 300}"))), u"stopped"_s);
        QCOMPARE(m_log, QStringList{u"sleep 300"_s});
    }

    void stopWhileGlidingCancelsTheClick()
    {
        // A click stopped mid-glide posts no ripple, no pointer move and no button.
        m_overlay.whileGliding = [this] { m_control->setStopped(true); };
        QCOMPARE(error(run(u"click"_s, json("{'x': 0.5, 'y': 0.5}"))), u"stopped"_s);
        QCOMPARE(m_log, (QStringList{u"show"_s, u"glide 500,400"_s}));
    }

    void stopWhileGlidingFinishesAMove()
    {
        // A move stopped mid-glide still posts the pointer move it glided towards, then replies
        // stopped.
        m_overlay.whileGliding = [this] { m_control->setStopped(true); };
        QCOMPARE(error(run(u"move"_s, json("{'x': 0.5, 'y': 0.5}"))), u"stopped"_s);
        QCOMPARE(m_log, (QStringList{u"show"_s, u"glide 500,400"_s, u"move 600,450"_s}));
    }

    void destroyedWhileGliding()
    {
        // The hook destroys the executor while its click is suspended in the glide. The task was
        // taken beforehand, and the reply is expected to be failed, with nothing posted after the
        // glide.
        m_overlay.whileGliding = [this] { m_control.reset(); };
        auto task = m_control->handle(u"click"_s, json("{'x': 0.5, 'y': 0.5}"));
        QCOMPARE(error(QCoro::waitFor(std::move(task))), u"failed"_s);
        QCOMPARE(m_log, (QStringList{u"show"_s, u"glide 500,400"_s}));
    }

    void withoutAccessibility()
    {
        m_permissions.accessibility = false;
        // Without accessibility, every input action and any unknown name replies
        // accessibility_missing before anything is shown, posted or counted.
        for (const QString &name : {u"move"_s, u"click"_s, u"drag"_s, u"type"_s, u"key"_s, u"scroll"_s, u"nosuch"_s})
            QCOMPARE(error(run(name, json("{'x': 0.5, 'y': 0.5, 'text': 'a', 'keys': 'a'}"))),
                     u"accessibility_missing"_s);
        QCOMPARE(m_log, QStringList());
        QCOMPARE(m_actions, 0);
        // Launching, opening URLs and waiting need no accessibility, and each counts as an action,
        // three in all.
        QCOMPARE(error(run(u"open_app"_s, json("{'name': 'Firefox'}"))), QString());
        QCOMPARE(error(run(u"open_url"_s, json("{'url': 'example.com'}"))), QString());
        QCOMPARE(error(run(u"wait"_s, {})), QString());
        QCOMPARE(m_actions, 3);
    }

    // The real wait, scaled down: 20 s asked, 5 ms allowed.
    void realWaitIsScaled()
    {
        // Short timings let the real sleep run: asked for 20000 ms it waits at most the 5 ms
        // maxWait, and each drag step waits 1 ms.
        const ComputerControl::Timing timing{
            .dragStep = 1ms, .appSettle = 1ms, .urlSettle = 1ms, .maxWait = 5ms, .defaultWait = 1ms};
        ComputerControl control(m_overlay, std::make_unique<RecordingInput>(m_log),
                                std::make_unique<FakeLauncher>(m_log, QStringList{u"Firefox"_s}), m_permissions,
                                timing);
        QCOMPARE(error(QCoro::waitFor(control.handle(u"wait"_s, json("{'ms': 20000}")))), QString());
        QCOMPARE(error(QCoro::waitFor(control.handle(u"drag"_s, json("{'fromX': 0, 'fromY': 0, 'toX': 1, 'toY': 1}")))),
                 QString());
        // A drag to (1, 1) ends at the frame's far corner, 1100,850 globally.
        QCOMPARE(m_log.last(), u"up left 1100,850 #1"_s);
    }

    // The real wait never ends early (a coarse timer may fire 5 % before its time).
    void realWaitIsNeverEarly_data()
    {
        QTest::addColumn<int>("ms");
        // Each wait ends early at random with a coarse timer, so several short ones.
        for (const int ms : {113, 138, 161, 187, 212, 239, 263, 310})
            QTest::addRow("%d ms", ms) << ms;
    }
    void realWaitIsNeverEarly()
    {
        QFETCH(int, ms);
        // Default timing, so the wait is real; these lengths are well under the 10000 ms clamp the
        // wait rows show.
        ComputerControl control(m_overlay, std::make_unique<RecordingInput>(m_log),
                                std::make_unique<FakeLauncher>(m_log, QStringList()), m_permissions);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(error(QCoro::waitFor(control.handle(u"wait"_s, QJsonObject{{u"ms"_s, ms}}))), QString());
        // Elapsed wall time must be at least the length asked; on failure the actual time is
        // printed.
        QVERIFY2(clock.elapsed() >= ms, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
    }

    void keyTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // Aliases share one code: return and enter, delete and backspace, escape and esc.
        const std::pair<const char *, int> rows[] = {{"return", 36},
                                                     {"enter", 36},
                                                     {"delete", 51},
                                                     {"backspace", 51},
                                                     {"escape", 53},
                                                     {"esc", 53},
                                                     {"forwarddelete", 117},
                                                     {"tab", 48},
                                                     {"space", 49},
                                                     {"left", 123},
                                                     {"right", 124},
                                                     {"down", 125},
                                                     {"up", 126},
                                                     {"home", 115},
                                                     {"end", 119},
                                                     {"pageup", 116},
                                                     {"pagedown", 121},
                                                     {"f1", 122},
                                                     {"f12", 111},
                                                     {"a", 0},
                                                     {"z", 6},
                                                     {"0", 29},
                                                     {"`", 50},
                                                     {"\\", 42},
                                                     {"'", 39},
                                                     {"=", 24}};
        for (const auto &[name, code] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << code;
    }
    void keyTable()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        // Each name maps to exactly the listed code, and the table holds 76 names in all.
        QCOMPARE(platform::keyCodeNamed(name), std::optional<quint16>(quint16(code)));
        QCOMPARE(platform::keyNameCount(), 76);
        // f12 is known but f13 is not, so function keys stop at f12.
        QVERIFY(!platform::keyCodeNamed(u"f13"_s));
    }

    // A cluster longer than a piece is cut between code points, never inside a surrogate pair.
    void longClusterPieces()
    {
        // One base letter with 30 combining marks is a single 31-unit cluster with no surrogates,
        // so the cut falls at exactly 20 units and leaves 11.
        const QString marks = u"e"_s + QString(30, QChar(0x0301));
        QCOMPARE(TextPieces::pieces(marks), (QStringList{marks.first(20), marks.sliced(20)}));
        // x plus two 14-unit tag sequences is 29 units. The pieces must rejoin to the original,
        // stay within 20 units and never start on a low surrogate or end on a high one.
        const QString flags =
            u"x"_s + QString(u"🏴󠁧󠁢󠁳󠁣󠁴󠁿"_s).repeated(2); // 14 units each, tag sequences
        const QStringList pieces = TextPieces::pieces(flags);
        QCOMPARE(pieces.join(QString()), flags);
        for (const QString &piece : pieces) {
            QVERIFY(piece.size() <= 20);
            QVERIFY(!piece.front().isLowSurrogate() && !piece.back().isHighSurrogate());
        }
        QCOMPARE(pieces.size(), 2);
    }

    void execArguments_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("arguments");
        // %u with no URL disappears, leaving only the program.
        QTest::newRow("plain") << u"firefox-esr %u"_s << QString() << QStringList{u"firefox-esr"_s};
        // The URL replaces %U as one argument, untouched by shell characters such as ;.
        QTest::newRow("url") << u"/usr/bin/chromium %U"_s << u"https://a.b/?x=1;rm"_s
                             << QStringList{u"/usr/bin/chromium"_s, u"https://a.b/?x=1;rm"_s};
        // With no URL field code in the line, the URL is appended at the end.
        QTest::newRow("url appended") << u"browser --new-window"_s << u"https://a.b"_s
                                      << QStringList{u"browser"_s, u"--new-window"_s, u"https://a.b"_s};
        // The other field codes are removed, even inside a word, and %% becomes a literal %.
        QTest::newRow("field codes gone")
            << u"app %f %F %i %c %k --x=%% -y%u"_s << QString() << QStringList{u"app"_s, u"--x=%"_s, u"-y"_s};
        QTest::newRow("quotes") << u"\"/opt/My App/run\" \"a \\\"b\\\" \\\\c \\$d\" e"_s << QString()
                                << QStringList{u"/opt/My App/run"_s, u"a \"b\" \\c $d"_s, u"e"_s};
        // Arguments are split here and never given to a shell, so sh -c gets its script as one
        // untouched argument.
        QTest::newRow("no shell") << u"sh -c \"echo $HOME; rm x\" %u"_s << u"https://a.b"_s
                                  << QStringList{u"sh"_s, u"-c"_s, u"echo $HOME; rm x"_s, u"https://a.b"_s};
        // An unclosed quote or a blank line yields no arguments at all.
        QTest::newRow("open quote") << u"app \"unfinished"_s << QString() << QStringList();
        QTest::newRow("empty") << u"  "_s << QString() << QStringList();
    }
    void execArguments()
    {
        QFETCH(QString, exec);
        QFETCH(QString, url);
        QFETCH(QStringList, arguments);
        QCOMPARE(platform::XdgAppLauncher::execArguments(exec, url), arguments);
    }

    // Which desktop entry a spoken name means; the user's folder hides the system's entry of the same id.
    void findsDesktopEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileId");
        // An entry matches on its Name ignoring case, its file id with or without .desktop, or its
        // program's file name, so SH finds the entry running /bin/sh.
        QTest::newRow("name ignoring case") << u"mozilla firefox"_s << u"firefox-esr.desktop"_s;
        QTest::newRow("file id without suffix") << u"firefox-esr"_s << u"firefox-esr.desktop"_s;
        QTest::newRow("executable") << u"SH"_s << u"org.example.Runner.desktop"_s;
        QTest::newRow("file id") << u"org.example.Editor"_s << u"org.example.Editor.desktop"_s;
        // A file in a subfolder gets an id joined by a dash: kde/notes.desktop becomes kde-notes.
        QTest::newRow("subfolder id") << u"kde-notes"_s << u"kde-notes.desktop"_s;
        QTest::newRow("user folder first") << u"Editor"_s << u"org.example.Editor.desktop"_s;
        // Google Chrome is also looked up as Chromium.
        QTest::newRow("Google Chrome is Chromium") << u"Google Chrome"_s << u"chromium.desktop"_s;
        // Names in [Desktop Action] groups don't count: every file has an action named Safari, yet
        // none matches.
        QTest::newRow("Safari") << u"Safari"_s << QString();
        // An entry is skipped when Hidden is true, when Exec points to a missing program, when
        // TryExec fails, or when Type is not Application.
        QTest::newRow("hidden") << u"Hidden App"_s << QString();
        QTest::newRow("missing program") << u"Gone"_s << QString();
        QTest::newRow("failing TryExec") << u"Tried"_s << QString();
        QTest::newRow("not an application") << u"A Link"_s << QString();
        // A blank name finds nothing.
        QTest::newRow("empty") << u"  "_s << QString();
    }
    void findsDesktopEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileId);
        // Two temporary trees stand for the user's and the system's application folders.
        QTemporaryDir user, system;
        const auto write = [](const QString &path, const QByteArray &content) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file starts with a comment line and ends with an action group named Safari, to
            // check that both are ignored.
            file.write("# a comment\n[Desktop Entry]\nType=Application\n" + content
                       + "\n[Desktop Action new]\nName=Safari\n");
        };
        write(system.filePath(u"firefox-esr.desktop"_s), "Name=Mozilla Firefox\nExec=/bin/true --firefox %u");
        write(system.filePath(u"chromium.desktop"_s), "Name=Chromium\nExec=true %U");
        write(system.filePath(u"org.example.Editor.desktop"_s), "Name=Editor\nExec=/bin/true --system");
        write(system.filePath(u"org.example.Runner.desktop"_s), "Name=Shell Runner\nExec=/bin/sh -c true");
        write(user.filePath(u"org.example.Editor.desktop"_s), "Name=Editor\nExec=true");
        write(user.filePath(u"kde/notes.desktop"_s), "Name=Notes\nExec=true");
        write(user.filePath(u"hidden.desktop"_s), "Name=Hidden App\nExec=true\nHidden=true");
        write(user.filePath(u"gone.desktop"_s), "Name=Gone\nExec=/nonexistent/gone");
        write(user.filePath(u"tried.desktop"_s), "Name=Tried\nExec=true\nTryExec=/nonexistent/tried");
        // Written without the helper so that its Type is Link rather than Application.
        QFile link(user.filePath(u"link.desktop"_s));
        QVERIFY(link.open(QIODevice::WriteOnly));
        link.write("[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.com\nExec=true\n");
        link.close();

        // The user folder is listed first, which lets its Editor entry hide the system's one of
        // the same id.
        const platform::XdgAppLauncher launcher({user.path(), system.path()});
        const auto entry = launcher.find(name);
        QCOMPARE(entry ? entry->fileId : QString(), fileId);
        // The user's Editor entry is the one with Exec=true; the system's has extra arguments.
        if (entry && fileId == u"org.example.Editor.desktop")
            QCOMPARE(entry->exec, u"true"_s);
        // When nothing is found, openApp on a fresh launcher over the same folders reports
        // notFound.
        if (!entry)
            QCOMPARE(platform::XdgAppLauncher({user.path(), system.path()}).openApp(name),
                     platform::AppLauncher::Result::notFound);
    }
};

QTEST_GUILESS_MAIN(TestComputer)
#include "tst_computer.moc"
