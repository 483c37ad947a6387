/*
 * Carries out agent actions by name: handle checks the stop flag and accessibility, runs the
 * matching action coroutine and turns its optional Failure into a JSON reply. Pointer actions
 * first glide the overlay's cursor to the point and then send synthetic input at the overlay's
 * global coordinate; agent coordinates arrive as screen fractions. After each suspension the code
 * checks through a QPointer that the object still exists and, before a button goes down, that the
 * user has not stopped it. Every wait goes through the virtual sleep so tests can record it.
 */
#include "ComputerControl.h"

#include "base/AgentArguments.h"
#include "base/Logging.h"
#include "base/TextPieces.h"
#include "guidance/CursorOverlay.h"
#include "platform/Keys.h"
#include "platform/PermissionService.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using AgentArguments::number;
using AgentArguments::text;

// Maps an agent coordinate into [0, 1], with NaN read as 0: 1.7 becomes 1.0 and -0.2 becomes 0.0.
double fraction(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// Whole number within [low, high], clamped before the conversion so huge values cannot overflow.
qint64 bounded(double value, qint64 low, qint64 high)
{
    // NaN returns 0 directly, without being clamped into [low, high].
    if (std::isnan(value))
        return 0;
    // Example: 2.9 within [1, 3] truncates to 2, and -3.7 within a wider range truncates toward
    // zero to -3.
    return qint64(std::trunc(std::clamp(value, double(low), double(high))));
}

// The error member carries the agent-facing reason string for the failure.
QJsonObject failureReply(ComputerControl::Failure failure)
{
    return {{u"ok"_s, false}, {u"error"_s, ComputerControl::reason(failure)}};
}

} // namespace

ComputerControl::ComputerControl(CursorOverlay &overlay, std::unique_ptr<platform::SyntheticInput> input,
                                 std::unique_ptr<platform::AppLauncher> launcher,
                                 const platform::PermissionService &permissions, Timing timing, QObject *parent)
    : QObject(parent)
    , m_overlay(overlay)
    , m_input(std::move(input))
    , m_launcher(std::move(launcher))
    , m_permissions(permissions)
    , m_timing(timing)
{
    // Quitting in the middle of a drag must not leave the button held for the whole desktop.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_input->releaseAll(); });
}

ComputerControl::~ComputerControl()
{
    // Lets go of anything still held when the controller goes away, whether or not the quit hook
    // ran first.
    m_input->releaseAll();
}

void ComputerControl::setStopped(bool stopped)
{
    // Only a stop cancels typing in progress; clearing the flag just lets the next action run.
    m_stopped = stopped;
    if (stopped)
        m_input->cancelTyping();
}

QString ComputerControl::reason(Failure failure)
{
    // Each enumerator maps to a snake_case string; failed, and any value outside the enumeration,
    // falls through to "failed".
    switch (failure) {
    case Failure::stopped:
        return u"stopped"_s;
    case Failure::accessibilityMissing:
        return u"accessibility_missing"_s;
    case Failure::invalidArguments:
        return u"invalid_arguments"_s;
    case Failure::appNotFound:
        return u"app_not_found"_s;
    case Failure::failed:
        break;
    }
    return u"failed"_s;
}

QCoro::Task<QJsonObject> ComputerControl::handle(QString name, QJsonObject arguments)
{
    // A stopped controller refuses every action up front, before the permission check and before
    // onAction.
    if (m_stopped)
        co_return failureReply(Failure::stopped);
    // Waiting and opening need no synthetic input.
    const bool needsInput = name != u"wait" && name != u"open_url" && name != u"open_app";
    // Example: "open_url" skips the accessibility check, while "click" without it answers
    // accessibility_missing.
    if (needsInput && !m_permissions.isGranted(Permission::Accessibility))
        co_return failureReply(Failure::accessibilityMissing);
    // Runs only once the action has passed both checks, so it never fires for a refused action.
    onAction();

    // The action may suspend for a long time; the QPointer tells whether this object was destroyed
    // meanwhile, after which no member may be touched.
    QPointer<ComputerControl> self(this);
    Result result;
    // Exceptions from an action become a plain failure, which keeps handle from throwing.
    try {
        result = co_await perform(std::move(name), std::move(arguments));
    } catch (const std::exception &error) {
        qCWarning(lcComputer) << "computer action failed:" << error.what();
        result = Failure::failed;
    } catch (...) {
        result = Failure::failed;
    }
    // After destruction only a generic failure can be returned, since m_stopped can no longer be
    // read.
    if (!self)
        co_return failureReply(Failure::failed);
    // An action's own failure wins over a stop that arrived while it ran.
    if (result)
        co_return failureReply(*result);
    // An action that succeeded while the user stopped the agent still reports stopped.
    if (m_stopped)
        co_return failureReply(Failure::stopped);
    co_return QJsonObject{{u"ok"_s, true}};
}

QCoro::Task<ComputerControl::Result> ComputerControl::perform(QString name, QJsonObject arguments)
{
    // Dispatch is by exact name; an unknown name falls through to invalid_arguments at the end.
    if (name == u"move")
        co_return co_await move(std::move(arguments));
    if (name == u"click")
        co_return co_await click(std::move(arguments));
    if (name == u"drag")
        co_return co_await drag(std::move(arguments));
    if (name == u"type")
        co_return co_await type(std::move(arguments));
    // Key chords are synchronous: press returns a Result directly, and a missing or non-string
    // keys member is refused.
    if (name == u"key") {
        const std::optional<QString> keys = text(arguments, u"keys"_s);
        co_return keys ? press(*keys) : Failure::invalidArguments;
    }
    if (name == u"scroll")
        co_return co_await scroll(std::move(arguments));
    if (name == u"open_app")
        co_return co_await openApp(std::move(arguments));
    if (name == u"open_url")
        co_return co_await openUrl(std::move(arguments));
    if (name == u"wait")
        co_return co_await wait(std::move(arguments));
    co_return Failure::invalidArguments;
}

QPointF ComputerControl::localPoint(double x, double y) const
{
    // Example: on a 1512 × 982 overlay frame, (0.5, 0.25) becomes (756, 245.5), relative to the
    // overlay's top-left.
    const QRectF frame = m_overlay.screenFrame();
    return {fraction(x) * frame.width(), fraction(y) * frame.height()};
}

QCoro::Task<> ComputerControl::sleep(std::chrono::milliseconds duration)
{
    // A coarse timer may fire 5 % early: a 10 s wait would end after 9.5 s.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    // The timer lives in the coroutine frame for the whole wait and fires once.
    co_await qCoro(&timer, &QTimer::timeout);
}

QCoro::Task<ComputerControl::Result> ComputerControl::move(QJsonObject arguments)
{
    const std::optional<double> x = number(arguments, u"x"_s);
    const std::optional<double> y = number(arguments, u"y"_s);
    // Both coordinates are required; a boolean is accepted and reads as 0 or 1.
    if (!x || !y)
        co_return Failure::invalidArguments;
    // The overlay is made visible before the glide so the cursor animation can be seen.
    m_overlay.ensureVisible();
    const QPointF p = localPoint(*x, *y);
    QPointer<ComputerControl> self(this);
    // The real pointer moves only after the overlay's cursor has arrived, so the user sees where
    // it is going first.
    co_await m_overlay.moveCursor(p, std::nullopt);
    if (!self)
        co_return Failure::failed;
    // globalPoint turns the overlay-local point into desktop coordinates for the synthetic input.
    m_input->moveMouse(m_overlay.globalPoint(p));
    co_return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::click(QJsonObject arguments)
{
    const std::optional<double> x = number(arguments, u"x"_s);
    const std::optional<double> y = number(arguments, u"y"_s);
    if (!x || !y)
        co_return Failure::invalidArguments;
    // Any button value other than "right", a missing one included, means the left button.
    const auto button = text(arguments, u"button"_s) == u"right"_s ? platform::SyntheticInput::Button::right
                                                                   : platform::SyntheticInput::Button::left;
    // The click count defaults to 1 and is held within 1 to 3: 5 becomes 3 and 2.6 becomes 2.
    const int count = int(bounded(number(arguments, u"count"_s).value_or(1.0), 1, 3));
    m_overlay.ensureVisible();
    const QPointF p = localPoint(*x, *y);
    QPointer<ComputerControl> self(this);
    co_await m_overlay.moveCursor(p, std::nullopt);
    if (!self)
        co_return Failure::failed;
    // The user may have stopped the agent while the cursor was gliding: no click then.
    if (m_stopped)
        co_return Failure::stopped;
    // The ripple marks the click at the local point before the events are sent.
    m_overlay.ripple(p);
    const QPointF at = m_overlay.globalPoint(p);
    m_input->moveMouse(at);
    // Each press and release pair is sent with i as its click number, so a count of 2 yields pairs
    // numbered 1 and 2.
    for (int i = 1; i <= count; ++i) {
        m_input->mouseButton(button, true, at, i);
        m_input->mouseButton(button, false, at, i);
    }
    co_return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::drag(QJsonObject arguments)
{
    const std::optional<double> fromX = number(arguments, u"fromX"_s);
    const std::optional<double> fromY = number(arguments, u"fromY"_s);
    const std::optional<double> toX = number(arguments, u"toX"_s);
    const std::optional<double> toY = number(arguments, u"toY"_s);
    // All four endpoints are required; a missing one refuses the drag before anything moves.
    if (!fromX || !fromY || !toX || !toY)
        co_return Failure::invalidArguments;
    m_overlay.ensureVisible();
    const QPointF a = localPoint(*fromX, *fromY);
    const QPointF b = localPoint(*toX, *toY);
    QPointer<ComputerControl> self(this);
    co_await m_overlay.moveCursor(a, std::nullopt);
    if (!self)
        co_return Failure::failed;
    // As with a click: no button goes down once the user has stopped the agent.
    if (m_stopped)
        co_return Failure::stopped;
    const QPointF ga = m_overlay.globalPoint(a);
    const QPointF gb = m_overlay.globalPoint(b);
    // The button goes down at the start's global point.
    m_input->mouseButton(platform::SyntheticInput::Button::left, true, ga, 1);
    QPointF at = ga;
    // The path is cut into dragSteps equal steps: with 24 steps, step 6 is t = 0.25, and the last
    // step lands exactly on the end point.
    for (int i = 1; i <= dragSteps; ++i) {
        const double t = double(i) / dragSteps;
        at = ga + (gb - ga) * t;
        m_input->dragMouse(at);
        // The overlay cursor follows the same fraction t in local coordinates, so it stays over
        // the real pointer.
        m_overlay.setCursor(a + (b - a) * t);
        // With the default 12 ms per step, a full drag takes about 24 × 12 = 288 ms.
        co_await sleep(m_timing.dragStep);
        if (!self)
            co_return Failure::failed;
        // A stop lets go of the button where the drag has got to, rather than carrying on.
        if (m_stopped)
            break;
    }
    // The release happens at the last position reached, which is the end point unless a stop broke
    // the loop early.
    m_input->mouseButton(platform::SyntheticInput::Button::left, false, at, 1);
    // A drag cut short by a stop reports stopped even though the button has been released.
    co_return m_stopped ? Result(Failure::stopped) : std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::type(QJsonObject arguments)
{
    const std::optional<QString> content = text(arguments, u"text"_s);
    if (!content)
        co_return Failure::invalidArguments;
    // "type" sends a piece of at most 20 UTF-16 units per event.
    const QStringList pieces = TextPieces::pieces(*content);
    // Empty text types nothing and succeeds without waiting for textTyped.
    if (pieces.isEmpty())
        co_return std::nullopt;
    // All pieces are queued at once; the single wait below covers the whole text.
    for (const QString &piece : pieces)
        m_input->typeText(piece);
    // The text goes out in the background; a stop cuts it short between two keys.
    QPointer<ComputerControl> self(this);
    // A false answer means the typing was cut short, and it is reported as stopped.
    const bool typed = co_await m_input->textTyped();
    if (!self)
        co_return Failure::failed;
    co_return typed ? std::nullopt : Result(Failure::stopped);
}

std::optional<ComputerControl::Chord> ComputerControl::parseKeys(const QString &keys)
{
    // Modifiers accumulate as bit flags; only the last non-modifier part decides the key.
    quint64 modifiers = 0;
    std::optional<quint16> code;
    // Matching ignores case and spaces around each part: " Cmd + Shift + T " reads like
    // "cmd+shift+t".
    for (const QString &raw : keys.toLower().split(u'+')) {
        const QString part = raw.trimmed();
        if (part == u"cmd" || part == u"command" || part == u"meta" || part == u"super")
            modifiers |= platform::modifier::command;
        else if (part == u"shift")
            modifiers |= platform::modifier::shift;
        else if (part == u"alt" || part == u"option" || part == u"opt")
            modifiers |= platform::modifier::option;
        else if (part == u"ctrl" || part == u"control")
            modifiers |= platform::modifier::control;
        else if (part == u"fn")
            modifiers |= platform::modifier::function;
        else
            code = platform::keyCodeNamed(part); // an unknown name forgets the key found so far
    }
    // A combination of modifiers alone, such as "cmd+shift", has no key and is refused.
    if (!code)
        return std::nullopt;
    return Chord{*code, modifiers};
}

ComputerControl::Result ComputerControl::press(const QString &keys)
{
    const std::optional<Chord> chord = parseKeys(keys);
    if (!chord)
        return Failure::invalidArguments;
    // Press and release go out back to back with the same modifiers, so no key stays held after
    // the action.
    m_input->key(chord->code, chord->modifiers, true);
    m_input->key(chord->code, chord->modifiers, false);
    return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::scroll(QJsonObject arguments)
{
    const std::optional<double> x = number(arguments, u"x"_s);
    const std::optional<double> y = number(arguments, u"y"_s);
    // The pointer moves to the scroll position only when both x and y are present; otherwise the
    // wheel turns wherever the pointer already is.
    if (x && y) {
        m_overlay.ensureVisible();
        const QPointF p = localPoint(*x, *y);
        QPointer<ComputerControl> self(this);
        co_await m_overlay.moveCursor(p, std::nullopt);
        if (!self)
            co_return Failure::failed;
        m_input->moveMouse(m_overlay.globalPoint(p));
    }
    // Clamped to ±(2³¹ − 1) rather than refused, so the inverted value below still fits.
    constexpr qint64 limit = std::numeric_limits<qint32>::max();
    // Missing deltas default to 0, so a scroll with only dy moves along one axis.
    const qint64 dx = bounded(number(arguments, u"dx"_s).value_or(0.0), -limit, limit);
    const qint64 dy = bounded(number(arguments, u"dy"_s).value_or(0.0), -limit, limit);
    // The agent's positive dy means "further down the page", a wheel turned towards the user.
    m_input->scroll(int(-dy), int(-dx));
    co_return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::openApp(QJsonObject arguments)
{
    const std::optional<QString> name = text(arguments, u"name"_s);
    // An empty name is refused like a missing one rather than handed to the launcher.
    if (!name || name->isEmpty())
        co_return Failure::invalidArguments;
    // Each launcher result maps to its own reply; only a launch goes on to the settle wait.
    switch (m_launcher->openApp(*name)) {
    case platform::AppLauncher::Result::launched:
        break;
    case platform::AppLauncher::Result::notFound:
        co_return Failure::appNotFound;
    case platform::AppLauncher::Result::failed:
        co_return Failure::failed;
    }
    // The settle wait, 900 ms by default, gives the application time to come up before the agent's
    // next action.
    co_await sleep(m_timing.appSettle);
    co_return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::openUrl(QJsonObject arguments)
{
    std::optional<QString> address = text(arguments, u"url"_s);
    if (!address)
        co_return Failure::invalidArguments;
    // An address without a scheme, such as a bare host and path, is read as https.
    if (!address->contains(u"://"))
        address->prepend(u"https://"_s);
    const QUrl url(*address);
    // Web pages only: a file, script or custom-scheme URL from the agent could read files or start
    // other programs' handlers.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        co_return Failure::invalidArguments;

    const std::optional<QString> browser = text(arguments, u"browser"_s);
    std::optional<QString> app;
    // Only the two known browser values pick a named application; any other value, or none, uses
    // the default handler.
    if (browser == u"chrome"_s)
        app = u"Google Chrome"_s;
    else if (browser == u"safari"_s)
        app = u"Safari"_s;
    if (app) {
        switch (m_launcher->openUrlWith(*app, url)) {
        case platform::AppLauncher::Result::launched:
            break;
        case platform::AppLauncher::Result::notFound:
            co_return Failure::appNotFound;
        case platform::AppLauncher::Result::failed:
            co_return Failure::failed;
        }
    } else {
        // The default route reports no outcome, so it always goes on to the settle wait.
        m_launcher->openUrl(url);
    }
    co_await sleep(m_timing.urlSettle);
    co_return std::nullopt;
}

QCoro::Task<ComputerControl::Result> ComputerControl::wait(QJsonObject arguments)
{
    const std::optional<double> ms = number(arguments, u"ms"_s);
    // A given ms is clamped to [0, maxWait]: 25000 waits 10 s and -5 waits 0; without ms the wait
    // is defaultWait, 500 ms.
    const std::chrono::milliseconds duration =
        ms ? std::chrono::milliseconds(bounded(*ms, 0, m_timing.maxWait.count())) : m_timing.defaultWait;
    co_await sleep(duration);
    co_return std::nullopt;
}
