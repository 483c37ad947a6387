/*
 * Supplies the text forms of the phase and connection values, their failed factories, and the
 * mapping between panels and their raw strings. Names come from Qt's meta-enum keys with the first
 * letter lowercased; description adds the failure message.
 */
#include "PelloTypes.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace {
template<typename Kind>
QString lowerCamelName(Kind kind)
{
    // Kind::Listening gives the key "Listening" and thus "listening". A value with no key gives an
    // empty string, and the check leaves it empty instead of indexing it.
    QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}
} // namespace

PelloPhase PelloPhase::failed(QString message)
{
    // Only this factory sets a message, so the other kinds compare equal by kind alone.
    PelloPhase phase(Kind::Failed);
    phase.m_message = std::move(message);
    return phase;
}

QString PelloPhase::name() const
{
    return lowerCamelName(m_kind);
}

QString PelloPhase::description() const
{
    // A failure with the message "x" prints as failed(x); every other kind prints only its name.
    return m_kind == Kind::Failed ? u"failed(%1)"_s.arg(m_message) : name();
}

PelloConnection PelloConnection::failed(QString message)
{
    PelloConnection connection(Kind::Failed);
    connection.m_message = std::move(message);
    return connection;
}

QString PelloConnection::name() const
{
    return lowerCamelName(m_kind);
}

QString PelloConnection::description() const
{
    return m_kind == Kind::Failed ? u"failed(%1)"_s.arg(m_message) : name();
}

namespace Panels {
QString rawValue(PelloPanel panel)
{
    // Any value other than Chat maps to "settings".
    return panel == PelloPanel::Chat ? u"chat"_s : u"settings"_s;
}

std::optional<PelloPanel> fromRawValue(const QString &raw)
{
    // A case-sensitive linear search, so "Chat" or "" gives no panel.
    for (PelloPanel panel : allCases) {
        if (rawValue(panel) == raw)
            return panel;
    }
    return std::nullopt;
}
} // namespace Panels
