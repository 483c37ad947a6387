#pragma once

#include "platform/Permission.h"

#include <memory>

namespace platform {

// The system's answer to whether Pello may use the microphone, the screen and synthetic input.
class PermissionService
{
public:
    enum class Status { NotDetermined, Authorized, Denied };

    virtual ~PermissionService() = default;
    [[nodiscard]] virtual Status status(Permission permission) const = 0;
    [[nodiscard]] bool isGranted(Permission permission) const { return status(permission) == Status::Authorized; }
    // Asks the system for access where it can prompt; returns whether access is granted now.
    virtual bool request(Permission permission) = 0;
    // Whether the desktop has a settings page where the user can change this permission.
    [[nodiscard]] virtual bool canOpenSystemSettings(Permission) const { return false; }
    // Opens the settings page for the permission where the desktop has one.
    virtual bool openSystemSettings(Permission permission) = 0;
};

[[nodiscard]] std::unique_ptr<PermissionService> createPermissionService();

} // namespace platform
