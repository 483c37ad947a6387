/*
 * Declares the preferences object that QML binds to. Each preference is a Q_PROPERTY with a
 * getter, a setter and a signal of its own. Every change also raises willChange first, so one
 * listener can react to any edit. The cursor enums reach QML as raw strings through the *Name
 * accessors. apiBase is derived from the server choice and notifies with serverChanged.
 * launchAtLogin is never stored and mirrors the LoginItem service; launchError holds the last
 * registration failure.
 */
#pragma once

#include "SettingsTypes.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class LoginItem;
}

// A voice the agent can speak with.
struct VoiceOption
{
    // Q_GADGET lets QML read `name` and `description` when the option is wrapped in a QVariant.
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
public:
    QString name;
    QString description;
    // The defaulted comparison lets `publish` skip a voice list equal to the current one.
    friend bool operator==(const VoiceOption &, const VoiceOption &) = default;
};
// Needed so QVariant::fromValue in voiceOptionList can hold the gadget.
Q_DECLARE_METATYPE(VoiceOption)

// The user's preferences: read once at creation, written through to QSettings on every write.
class PelloSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PelloSettings is created once by the application")
    Q_PROPERTY(QVariantList voiceOptions READ voiceOptionList NOTIFY voiceOptionsChanged)
    Q_PROPERTY(QString voice READ voice WRITE setVoice NOTIFY voiceChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(double speakingRate READ speakingRate WRITE setSpeakingRate NOTIFY speakingRateChanged)
    Q_PROPERTY(bool edgeGlow READ edgeGlow WRITE setEdgeGlow NOTIFY edgeGlowChanged)
    Q_PROPERTY(double glowIntensity READ glowIntensity WRITE setGlowIntensity NOTIFY glowIntensityChanged)
    Q_PROPERTY(QString cursorStyle READ cursorStyleName WRITE setCursorStyleName NOTIFY cursorStyleChanged)
    Q_PROPERTY(QString cursorColor READ cursorColorName WRITE setCursorColorName NOTIFY cursorColorChanged)
    Q_PROPERTY(double cursorSize READ cursorSize WRITE setCursorSize NOTIFY cursorSizeChanged)
    Q_PROPERTY(bool pointerLabels READ pointerLabels WRITE setPointerLabels NOTIFY pointerLabelsChanged)
    Q_PROPERTY(bool notchAnimation READ notchAnimation WRITE setNotchAnimation NOTIFY notchAnimationChanged)
    Q_PROPERTY(bool showTranscript READ showTranscript WRITE setShowTranscript NOTIFY showTranscriptChanged)
    Q_PROPERTY(bool whiteboardDark READ whiteboardDark WRITE setWhiteboardDark NOTIFY whiteboardDarkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool playSounds READ playSounds WRITE setPlaySounds NOTIFY playSoundsChanged)
    Q_PROPERTY(bool keepHistory READ keepHistory WRITE setKeepHistory NOTIFY keepHistoryChanged)
    Q_PROPERTY(bool onboardingDone READ onboardingDone WRITE setOnboardingDone NOTIFY onboardingDoneChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(QUrl apiBase READ apiBase NOTIFY serverChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString launchError READ launchErrorText NOTIFY launchErrorChanged)

public:
    // The voices offered before the agent sends its own list.
    static const QStringList voices;

    // `store` is the settings database (the user's QSettings("Tarvo", "Pello") when null);
    // `loginItem` must outlive this object.
    explicit PelloSettings(platform::LoginItem *loginItem, std::unique_ptr<QSettings> store = {},
                           QObject *parent = nullptr);
    ~PelloSettings() override;

    [[nodiscard]] QList<VoiceOption> voiceOptions() const { return m_voiceOptions; }
    // The agent's voices replace the offered options and the selectable names.
    void setVoiceOptions(const QList<VoiceOption> &options);
    // Starts as `voices` and is replaced by each setVoiceOptions. It is not a QML property.
    [[nodiscard]] QStringList voiceNames() const { return m_voiceNames; }
    [[nodiscard]] QString voice() const { return m_voice; }
    void setVoice(const QString &voice);
    [[nodiscard]] QString language() const { return m_language; }
    void setLanguage(const QString &language);
    [[nodiscard]] double speakingRate() const { return m_speakingRate; }
    void setSpeakingRate(double rate);
    [[nodiscard]] bool edgeGlow() const { return m_edgeGlow; }
    void setEdgeGlow(bool on);
    [[nodiscard]] double glowIntensity() const { return m_glowIntensity; }
    void setGlowIntensity(double intensity);
    [[nodiscard]] CursorStyle cursorStyle() const { return m_cursorStyle; }
    void setCursorStyle(CursorStyle style);
    [[nodiscard]] CursorColor cursorColor() const { return m_cursorColor; }
    void setCursorColor(CursorColor color);
    [[nodiscard]] double cursorSize() const { return m_cursorSize; }
    void setCursorSize(double size);
    [[nodiscard]] bool pointerLabels() const { return m_pointerLabels; }
    void setPointerLabels(bool on);
    [[nodiscard]] bool notchAnimation() const { return m_notchAnimation; }
    void setNotchAnimation(bool on);
    [[nodiscard]] bool showTranscript() const { return m_showTranscript; }
    void setShowTranscript(bool on);
    [[nodiscard]] bool whiteboardDark() const { return m_whiteboardDark; }
    void setWhiteboardDark(bool on);
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    [[nodiscard]] bool playSounds() const { return m_playSounds; }
    void setPlaySounds(bool on);
    [[nodiscard]] bool keepHistory() const { return m_keepHistory; }
    // Stores the value, then calls onKeepHistoryChange.
    void setKeepHistory(bool on);
    [[nodiscard]] bool onboardingDone() const { return m_onboardingDone; }
    void setOnboardingDone(bool done);
    [[nodiscard]] QString server() const { return m_server; }
    void setServer(const QString &server);

    // Backend origin for the chosen server.
    [[nodiscard]] QUrl apiBase() const;
    // Backend origin that `server` ("prod" or "dev") would use.
    Q_INVOKABLE [[nodiscard]] QUrl apiBaseFor(const QString &server) const;
    // A backend chosen at run time (a self-hosted one) replaces the built-in origins for every server value.
    void setApiOverride(QUrl origin) { m_apiOverride = std::move(origin); }
    [[nodiscard]] bool hasApiOverride() const { return m_apiOverride.isValid(); }

    [[nodiscard]] bool launchAtLogin() const { return m_launchAtLogin; }
    // Registers or unregisters the login item; afterwards launchAtLogin mirrors the real status.
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    // Empty after a successful setLaunchAtLogin; set to a user-facing message after a failed one.
    [[nodiscard]] std::optional<QString> launchError() const { return m_launchError; }
    // The empty string stands for no error, because QML cannot read a std::optional.
    [[nodiscard]] QString launchErrorText() const { return m_launchError.value_or(QString()); }

    // Set by the application: saves or deletes the chat history.
    std::function<void(bool)> onKeepHistoryChange = [](bool) {};

    // QML-facing raw values.
    [[nodiscard]] QVariantList voiceOptionList() const;
    // The raw names are the same strings that are written to the store.
    [[nodiscard]] QString cursorStyleName() const { return CursorStyles::rawValue(m_cursorStyle); }
    void setCursorStyleName(const QString &raw);
    [[nodiscard]] QString cursorColorName() const { return CursorColors::rawValue(m_cursorColor); }
    void setCursorColorName(const QString &raw);

Q_SIGNALS:
    // Before any field changes; the settings push to the agent is debounced from this.
    void willChange();
    void voiceOptionsChanged();
    void voiceChanged();
    void languageChanged();
    void speakingRateChanged();
    void edgeGlowChanged();
    void glowIntensityChanged();
    void cursorStyleChanged();
    void cursorColorChanged();
    void cursorSizeChanged();
    void pointerLabelsChanged();
    void notchAnimationChanged();
    void showTranscriptChanged();
    void whiteboardDarkChanged();
    void reduceMotionChanged();
    void playSoundsChanged();
    void keepHistoryChanged();
    void onboardingDoneChanged();
    void serverChanged();
    // Raised only by readLoginItemStatus, when the status read back differs from the cached one.
    void launchAtLoginChanged();
    void launchErrorChanged();

private:
    // Writes through to the store every time (even an unchanged value replaces a stale stored one);
    // announces only real changes.
    template<typename T, typename Signal>
    void write(T &field, const T &value, const QString &key, const QVariant &stored, Signal changed);
    template<typename T, typename Signal>
    void publish(T &field, const T &value, Signal changed);
    void readLoginItemStatus();

    // Owned here; every setter writes and syncs through it.
    std::unique_ptr<QSettings> m_store;
    // Not owned and may be null; the login-item calls then fail with a fixed message.
    platform::LoginItem *m_loginItem;

    QList<VoiceOption> m_voiceOptions;
    // Stays the built-in list until the agent sends voices, even though `m_voiceOptions` is filled
    // in the constructor.
    QStringList m_voiceNames = voices;
    QString m_voice;
    QString m_language;
    // The constructor overwrites each preference from the store; these initial values match the
    // registered defaults.
    double m_speakingRate = 1.0;
    bool m_edgeGlow = true;
    double m_glowIntensity = 0.8;
    CursorStyle m_cursorStyle = CursorStyle::Arrow;
    CursorColor m_cursorColor = CursorColor::Blue;
    double m_cursorSize = 1.0;
    bool m_pointerLabels = true;
    bool m_notchAnimation = true;
    bool m_showTranscript = true;
    bool m_whiteboardDark = false;
    bool m_reduceMotion = false;
    bool m_playSounds = true;
    bool m_keepHistory = true;
    bool m_onboardingDone = false;
    // Only "prod" or "dev" after loading, though setServer stores any string; apiBaseFor treats
    // every value but "dev" as prod.
    QString m_server;
    // Invalid, and therefore ignored, until setApiOverride is given a valid origin.
    QUrl m_apiOverride;
    bool m_launchAtLogin = false;
    std::optional<QString> m_launchError;
};
