#pragma once

#include <QObject>
#include <QString>

// The system permissions Pello needs.
class Permissions
{
    Q_GADGET
public:
    enum class Permission { Microphone, Screen, Accessibility };
    Q_ENUM(Permission)
    static constexpr Permission allCases[] = {Permission::Microphone, Permission::Screen, Permission::Accessibility};
    // The anchor of the permission's privacy pane in the system settings.
    [[nodiscard]] static QString privacyAnchor(Permission permission);
    [[nodiscard]] static QString rawValue(Permission permission);
};
using Permission = Permissions::Permission;
