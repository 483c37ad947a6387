/*
 * Loads the user's preferences from QSettings once, at construction, through lenient readers that
 * fall back to a default when a value is missing or mistyped. Voice, language, server and the two
 * cursor enums are also narrowed to their allowed values. Each setter goes through `write`, which
 * lets `publish` emit willChange, assign the field and emit the field's own signal only when the
 * value really differs. It then stores and syncs the value whether or not it changed. The login
 * item status is never read from the store; it is always asked of the LoginItem service.
 */
#include "PelloSettings.h"

#include "base/BuildConfig.h"
#include "base/Logging.h"
#include "platform/LoginItem.h"

using namespace Qt::StringLiterals;

// The first entry also serves as the default voice. The constructor turns these into options with
// empty descriptions.
const QStringList PelloSettings::voices = {u"Christa"_s, u"Jenny"_s, u"Natasha"_s, u"Bianca"_s};

namespace {
// The registered defaults. A stored value of the wrong type reads as its default, so a damaged
// settings file never leaves a field undefined.
namespace Default {
const QString voice = u"Christa"_s;
const QString language = u"de"_s;
constexpr double speakingRate = 1.0;
constexpr bool edgeGlow = true;
constexpr double glowIntensity = 0.8;
const QString cursorStyle = u"arrow"_s;
const QString cursorColor = u"blue"_s;
constexpr double cursorSize = 1.0;
constexpr bool pointerLabels = true;
constexpr bool notchAnimation = true;
constexpr bool showTranscript = true;
constexpr bool whiteboardDark = false;
constexpr bool reduceMotion = false;
constexpr bool keepHistory = true;
constexpr bool playSounds = true;
constexpr bool onboardingDone = false;
const QString server = u"prod"_s;
} // namespace Default

// Accepts only text or byte-array values, so a number stored under a string key reads as
// `fallback`.
QString readString(const QSettings &store, const QString &key, const QString &fallback)
{
    const QVariant value = store.value(key);
    if (!value.isValid() || (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray))
        return fallback;
    return value.toString();
}

// Example: a stored " True " is trimmed and lowercased to "true" and reads as true, while "yes" or
// a missing key reads as `fallback`.
bool readBool(const QSettings &store, const QString &key, bool fallback)
{
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text-based stores (the INI format) hand booleans back as strings.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

// Rejects text that does not parse and non-finite numbers: "abc", NaN and infinity all give
// `fallback`.
double readDouble(const QSettings &store, const QString &key, double fallback)
{
    const QVariant value = store.value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : fallback;
}
} // namespace

// With no store passed in, the user's QSettings("Tarvo", "Pello") is used.
PelloSettings::PelloSettings(platform::LoginItem *loginItem, std::unique_ptr<QSettings> store, QObject *parent)
    : QObject(parent)
    , m_store(store ? std::move(store) : std::make_unique<QSettings>(u"Tarvo"_s, u"Pello"_s))
    , m_loginItem(loginItem)
{
    for (const QString &name : voices)
        m_voiceOptions.append({name, QString()});

    const QSettings &s = *m_store;
    const QString storedVoice = readString(s, u"voice"_s, Default::voice);
    // Only the built-in names survive a restart; a stored voice outside `voices` reads as the
    // default.
    m_voice = voices.contains(storedVoice) ? storedVoice : Default::voice;
    // Any stored language other than "en" reads as "de", so "fr" becomes "de".
    m_language = readString(s, u"language"_s, Default::language) == u"en" ? u"en"_s : u"de"_s;
    m_speakingRate = readDouble(s, u"speakingRate"_s, Default::speakingRate);
    m_edgeGlow = readBool(s, u"edgeGlow"_s, Default::edgeGlow);
    m_glowIntensity = readDouble(s, u"glowIntensity"_s, Default::glowIntensity);
    // An unknown raw style or color falls back to Arrow or Blue.
    m_cursorStyle =
        CursorStyles::fromRawValue(readString(s, u"cursorStyle"_s, Default::cursorStyle)).value_or(CursorStyle::Arrow);
    m_cursorColor =
        CursorColors::fromRawValue(readString(s, u"cursorColor"_s, Default::cursorColor)).value_or(CursorColor::Blue);
    m_cursorSize = readDouble(s, u"cursorSize"_s, Default::cursorSize);
    m_pointerLabels = readBool(s, u"pointerLabels"_s, Default::pointerLabels);
    m_notchAnimation = readBool(s, u"notchAnimation"_s, Default::notchAnimation);
    m_showTranscript = readBool(s, u"showTranscript"_s, Default::showTranscript);
    m_whiteboardDark = readBool(s, u"whiteboardDark"_s, Default::whiteboardDark);
    m_reduceMotion = readBool(s, u"reduceMotion"_s, Default::reduceMotion);
    m_playSounds = readBool(s, u"playSounds"_s, Default::playSounds);
    m_keepHistory = readBool(s, u"keepHistory"_s, Default::keepHistory);
    m_onboardingDone = readBool(s, u"onboardingDone"_s, Default::onboardingDone);
    // Any stored value other than "dev" reads as "prod".
    m_server = readString(s, u"server"_s, Default::server) == u"dev" ? u"dev"_s : u"prod"_s;

    // Asks the service rather than the store, so launchAtLogin starts out as the real status.
    readLoginItemStatus();
}

PelloSettings::~PelloSettings() = default;

// Equal values return before any signal, so repeated sets stay silent. willChange fires while the
// field still holds the old value, then the specific signal fires after the assignment.
template<typename T, typename Signal>
void PelloSettings::publish(T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    Q_EMIT willChange();
    field = value;
    Q_EMIT(this->*changed)();
}

// Signals fire before the value reaches the store. A failed sync is only logged, and the in-memory
// value stays changed.
template<typename T, typename Signal>
void PelloSettings::write(T &field, const T &value, const QString &key, const QVariant &stored, Signal changed)
{
    publish(field, value, changed);
    m_store->setValue(key, stored);
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        qCWarning(lcApp) << "could not store setting" << key;
}

// Not persisted. `m_voiceNames` is rebuilt from the new options after voiceOptionsChanged has
// already fired.
void PelloSettings::setVoiceOptions(const QList<VoiceOption> &options)
{
    publish(m_voiceOptions, options, &PelloSettings::voiceOptionsChanged);
    m_voiceNames.clear();
    for (const VoiceOption &option : options)
        m_voiceNames.append(option.name);
}

void PelloSettings::setVoice(const QString &voice)
{
    write(m_voice, voice, u"voice"_s, voice, &PelloSettings::voiceChanged);
}
void PelloSettings::setLanguage(const QString &language)
{
    write(m_language, language, u"language"_s, language, &PelloSettings::languageChanged);
}
void PelloSettings::setSpeakingRate(double rate)
{
    write(m_speakingRate, rate, u"speakingRate"_s, rate, &PelloSettings::speakingRateChanged);
}
void PelloSettings::setEdgeGlow(bool on)
{
    write(m_edgeGlow, on, u"edgeGlow"_s, on, &PelloSettings::edgeGlowChanged);
}
void PelloSettings::setGlowIntensity(double intensity)
{
    write(m_glowIntensity, intensity, u"glowIntensity"_s, intensity, &PelloSettings::glowIntensityChanged);
}
void PelloSettings::setCursorStyle(CursorStyle style)
{
    // Stored as the raw name that the constructor parses back with fromRawValue.
    write(m_cursorStyle, style, u"cursorStyle"_s, CursorStyles::rawValue(style), &PelloSettings::cursorStyleChanged);
}
void PelloSettings::setCursorColor(CursorColor color)
{
    write(m_cursorColor, color, u"cursorColor"_s, CursorColors::rawValue(color), &PelloSettings::cursorColorChanged);
}
void PelloSettings::setCursorSize(double size)
{
    write(m_cursorSize, size, u"cursorSize"_s, size, &PelloSettings::cursorSizeChanged);
}
void PelloSettings::setPointerLabels(bool on)
{
    write(m_pointerLabels, on, u"pointerLabels"_s, on, &PelloSettings::pointerLabelsChanged);
}
void PelloSettings::setNotchAnimation(bool on)
{
    write(m_notchAnimation, on, u"notchAnimation"_s, on, &PelloSettings::notchAnimationChanged);
}
void PelloSettings::setShowTranscript(bool on)
{
    write(m_showTranscript, on, u"showTranscript"_s, on, &PelloSettings::showTranscriptChanged);
}
void PelloSettings::setWhiteboardDark(bool on)
{
    write(m_whiteboardDark, on, u"whiteboardDark"_s, on, &PelloSettings::whiteboardDarkChanged);
}
void PelloSettings::setReduceMotion(bool on)
{
    write(m_reduceMotion, on, u"reduceMotion"_s, on, &PelloSettings::reduceMotionChanged);
}
void PelloSettings::setPlaySounds(bool on)
{
    write(m_playSounds, on, u"playSounds"_s, on, &PelloSettings::playSoundsChanged);
}
void PelloSettings::setOnboardingDone(bool done)
{
    write(m_onboardingDone, done, u"onboardingDone"_s, done, &PelloSettings::onboardingDoneChanged);
}
void PelloSettings::setServer(const QString &server)
{
    write(m_server, server, u"server"_s, server, &PelloSettings::serverChanged);
}

// Because `write` does not stop on an unchanged value, the callback runs on every call, with the
// same value too.
void PelloSettings::setKeepHistory(bool on)
{
    write(m_keepHistory, on, u"keepHistory"_s, on, &PelloSettings::keepHistoryChanged);
    if (onKeepHistoryChange)
        onKeepHistoryChange(on);
}

QUrl PelloSettings::apiBase() const
{
    return apiBaseFor(m_server);
}

// A valid override wins for every server value. Otherwise "dev" picks the built-in dev origin and
// any other string picks prod.
QUrl PelloSettings::apiBaseFor(const QString &server) const
{
    if (m_apiOverride.isValid())
        return m_apiOverride;
    return QUrl(QString::fromLatin1(server == u"dev" ? pello::build::apiDev : pello::build::apiProd));
}

// An empty string from the service means success; with no service the preset text counts as a
// failure. The user sees a fixed message and the detail goes to the log.
void PelloSettings::setLaunchAtLogin(bool on)
{
    QString failure = u"no login item service"_s;
    if (m_loginItem)
        failure = on ? m_loginItem->registerItem() : m_loginItem->unregisterItem();
    std::optional<QString> error;
    if (!failure.isEmpty()) {
        qCWarning(lcApp) << "login item:" << failure;
        error = tr("Geht erst mit der signierten App.");
    }
    publish(m_launchError, error, &PelloSettings::launchErrorChanged);
    // Reads the status again, so a failed register leaves launchAtLogin false instead of echoing
    // `on`.
    readLoginItemStatus();
}

void PelloSettings::readLoginItemStatus()
{
    // A null service reads as not enabled.
    const bool enabled = m_loginItem && m_loginItem->status() == platform::LoginItem::Status::Enabled;
    publish(m_launchAtLogin, enabled, &PelloSettings::launchAtLoginChanged);
}

// Each option is wrapped as a gadget QVariant so QML can read its name and description.
QVariantList PelloSettings::voiceOptionList() const
{
    QVariantList list;
    for (const VoiceOption &option : m_voiceOptions)
        list.append(QVariant::fromValue(option));
    return list;
}

void PelloSettings::setCursorStyleName(const QString &raw)
{
    // An unknown raw name is ignored: nothing is stored and no signal fires.
    if (const auto style = CursorStyles::fromRawValue(raw))
        setCursorStyle(*style);
}

void PelloSettings::setCursorColorName(const QString &raw)
{
    if (const auto color = CursorColors::fromRawValue(raw))
        setCursorColor(*color);
}
