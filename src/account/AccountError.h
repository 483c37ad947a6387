#pragma once

#include "agent/PelloError.h"

#include <optional>

// A failure of a backend call, with the German text the views show unchanged.
class AccountError : public UserFacingError
{
public:
    enum class Kind { Http, LimitReached, NotSignedIn, Cancelled, KeyringUnavailable };

    // code 0: no answer came.
    [[nodiscard]] static AccountError http(int code, std::optional<QString> message = std::nullopt);
    [[nodiscard]] static AccountError limit() { return AccountError(Kind::LimitReached); }
    [[nodiscard]] static AccountError notSignedIn() { return AccountError(Kind::NotSignedIn); }
    [[nodiscard]] static AccountError cancelled() { return AccountError(Kind::Cancelled); }
    // The token could not be stored, so a sign-in would not last.
    [[nodiscard]] static AccountError keyringUnavailable() { return AccountError(Kind::KeyringUnavailable); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] std::optional<QString> message() const { return m_message; }
    [[nodiscard]] bool limitReached() const override { return m_kind == Kind::LimitReached; }

    [[nodiscard]] static QString descriptionOf(Kind kind, int code = 0, const std::optional<QString> &message = {});

private:
    explicit AccountError(Kind kind, int code = 0, std::optional<QString> message = std::nullopt);

    Kind m_kind;
    int m_code = 0;
    std::optional<QString> m_message;
};
