#pragma once

#include "conversation/ConversationPorts.h"
#include "platform/AppLauncher.h"
#include "platform/SyntheticInput.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CursorOverlay;

namespace platform {
class PermissionService;
} // namespace platform

// Carries out the agent's computer actions ("pello.computer.*"): mouse moves, clicks and drags shown by the
// overlay's cursor first, typing, key chords, scrolling, opening applications and web pages, waiting.
// A stop cuts typing short and lets go of a drag's button where it has got to; quitting lets go of
// whatever is still held.
class ComputerControl : public QObject, public ComputerStop
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds dragStep{12};
        std::chrono::milliseconds appSettle{900};
        std::chrono::milliseconds urlSettle{1200};
        std::chrono::milliseconds maxWait{10000};
        std::chrono::milliseconds defaultWait{500};
    };

    // The agent's reasons for a failed action, as it reads them.
    enum class Failure { stopped, accessibilityMissing, invalidArguments, appNotFound, failed };

    // A key combination by macOS virtual key code and `platform::modifier` flags.
    struct Chord
    {
        quint16 code = 0;
        quint64 modifiers = 0;
        friend bool operator==(const Chord &, const Chord &) = default;
    };

    static constexpr int dragSteps = 24;

    // `permissions` answers the accessibility question (on X11: XTest is present) and must outlive this.
    ComputerControl(CursorOverlay &overlay, std::unique_ptr<platform::SyntheticInput> input,
                    std::unique_ptr<platform::AppLauncher> launcher, const platform::PermissionService &permissions,
                    Timing timing, QObject *parent = nullptr);
    ComputerControl(CursorOverlay &overlay, std::unique_ptr<platform::SyntheticInput> input,
                    std::unique_ptr<platform::AppLauncher> launcher, const platform::PermissionService &permissions,
                    QObject *parent = nullptr)
        : ComputerControl(overlay, std::move(input), std::move(launcher), permissions, Timing{}, parent)
    {
    }
    ~ComputerControl() override;

    // Runs one action; `name` without the "pello.computer." prefix. Replies {"ok": true} or
    // {"ok": false, "error": reason}; never throws.
    QCoro::Task<QJsonObject> handle(QString name, QJsonObject arguments);

    void setStopped(bool stopped) override;
    [[nodiscard]] bool stopped() const { return m_stopped; }

    // Called before each action is carried out.
    std::function<void()> onAction = [] {};

    [[nodiscard]] static QString reason(Failure failure);
    // A combination such as "cmd+shift+t" (key names as platform::keyTable has them); none without a key.
    [[nodiscard]] static std::optional<Chord> parseKeys(const QString &keys);

protected:
    // Every wait of the actions goes through here without blocking the event loop; tests record them.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration);

private:
    using Result = std::optional<Failure>; // none: carried out

    QCoro::Task<Result> perform(QString name, QJsonObject arguments);
    QCoro::Task<Result> move(QJsonObject arguments);
    QCoro::Task<Result> click(QJsonObject arguments);
    QCoro::Task<Result> drag(QJsonObject arguments);
    QCoro::Task<Result> scroll(QJsonObject arguments);
    QCoro::Task<Result> openApp(QJsonObject arguments);
    QCoro::Task<Result> openUrl(QJsonObject arguments);
    QCoro::Task<Result> wait(QJsonObject arguments);
    QCoro::Task<Result> type(QJsonObject arguments);
    Result press(const QString &keys);

    // The overlay-local point of agent fractions (the overlay already brought onto its screen).
    [[nodiscard]] QPointF localPoint(double x, double y) const;

    CursorOverlay &m_overlay;
    std::unique_ptr<platform::SyntheticInput> m_input;
    std::unique_ptr<platform::AppLauncher> m_launcher;
    const platform::PermissionService &m_permissions;
    Timing m_timing;
    bool m_stopped = false;
};
