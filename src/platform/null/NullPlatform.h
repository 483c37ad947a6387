#pragma once

#include "platform/LoginItem.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"

namespace platform {

// Headless stand-ins: one fixed 1512 × 982 screen, every permission granted, no login item.
class NullScreens : public Screens
{
public:
    [[nodiscard]] QList<ScreenInfo> screens() const override;
    [[nodiscard]] QPoint mouseLocation() const override { return {}; }
};

class NullLoginItem : public LoginItem
{
public:
    [[nodiscard]] Status status() const override { return Status::NotRegistered; }
    QString registerItem() override;
    QString unregisterItem() override { return {}; }
};

class NullPermissionService : public PermissionService
{
public:
    [[nodiscard]] Status status(Permission) const override { return Status::Authorized; }
    bool request(Permission) override { return true; }
    bool openSystemSettings(Permission) override { return false; }
};

} // namespace platform
