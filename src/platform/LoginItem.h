#pragma once

#include <QString>

#include <memory>

namespace platform {

// Starting Pello when the user logs in.
class LoginItem
{
public:
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };

    virtual ~LoginItem() = default;
    [[nodiscard]] virtual Status status() const = 0;
    // Both return an empty string on success, otherwise a reason for the log.
    virtual QString registerItem() = 0;
    virtual QString unregisterItem() = 0;
};

[[nodiscard]] std::unique_ptr<LoginItem> createLoginItem();

} // namespace platform
