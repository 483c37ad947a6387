#pragma once

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <stdexcept>

// An error the user may read: every failure shown in the notch carries a German description.
class UserFacingError : public std::runtime_error
{
public:
    explicit UserFacingError(const QString &description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    [[nodiscard]] QString description() const { return m_description; }
    // The plan's monthly limit is used up: shown longer, under its own title.
    [[nodiscard]] virtual bool limitReached() const { return false; }

private:
    QString m_description;
};

// The agent link's own connection errors.
class PelloError : public UserFacingError
{
public:
    enum class Kind { NoSession, NoAgent };

    explicit PelloError(Kind kind)
        : UserFacingError(descriptionOf(kind))
        , m_kind(kind)
    {
    }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] static QString descriptionOf(Kind kind)
    {
        return kind == Kind::NoSession
                   ? QCoreApplication::translate("PelloError", "Pello ist noch nicht mit Tarvo verbunden.")
                   : QCoreApplication::translate("PelloError",
                                                 "Pello antwortet gerade nicht. Versuch es gleich noch einmal.");
    }

private:
    Kind m_kind;
};

// The readable text of any error thrown by an asynchronous operation, in German: the room client's own
// errors are put in the user's words here, at the agent link's edge.
[[nodiscard]] QString describeError(const std::exception &error);
[[nodiscard]] QString describeError(const std::exception_ptr &error);
// What the log says about an error: the room client's own message and code, otherwise the description.
[[nodiscard]] QString errorDetail(const std::exception &error);
[[nodiscard]] QString errorDetail(const std::exception_ptr &error);
