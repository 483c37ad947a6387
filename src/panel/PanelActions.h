#pragma once

#include "app/SettingsTypes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// What the notch and its panels may ask the application to do; filled by the application delegate.
struct PanelActions
{
    std::function<void(QString)> send;
    std::function<void()> clearHistory;
    std::function<void()> quit;
    std::function<QCoro::Task<>(QString)> preview;
    // Opens a web page in the user's default browser (the upgrade page).
    std::function<void(QUrl)> openUrl;
    // The permissions page: the grant state now, whether the desktop has a settings page for the
    // permission, and opening it. Unset, a permission reads as not granted with nothing to open.
    std::function<bool(Permission)> permissionGranted;
    std::function<bool(Permission)> canOpenPermissionSettings;
    std::function<void(Permission)> openPermissionSettings;
};
