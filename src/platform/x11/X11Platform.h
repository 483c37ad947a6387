#pragma once

#include "platform/LoginItem.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"

namespace platform {

// Screens as Qt reports them from the X server (RandR).
class X11Screens : public Screens
{
public:
    [[nodiscard]] QList<ScreenInfo> screens() const override;
    [[nodiscard]] QPoint mouseLocation() const override;
};

// The XDG autostart entry ~/.config/autostart/<id>.desktop; enabled while it exists and is not Hidden.
class XdgAutostartLoginItem : public LoginItem
{
public:
    // Defaults: the user's autostart folder and this executable.
    explicit XdgAutostartLoginItem(QString autostartDir = {}, QString executable = {});
    [[nodiscard]] Status status() const override;
    QString registerItem() override;
    QString unregisterItem() override;
    [[nodiscard]] QString entryPath() const;

private:
    QString m_dir;
    QString m_executable;
};

// Microphone: an input device exists. Screen: the display opens. Accessibility: XTest is present.
class X11PermissionService : public PermissionService
{
public:
    [[nodiscard]] Status status(Permission permission) const override;
    bool request(Permission permission) override;
    // Only the microphone has one: the sound settings, where an input device is chosen or enabled.
    [[nodiscard]] bool canOpenSystemSettings(Permission permission) const override;
    bool openSystemSettings(Permission permission) override;
};

} // namespace platform
