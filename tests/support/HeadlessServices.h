#pragma once

#include "FakeLoginItem.h"
#include "FakeRoom.h"
#include "app/AppDelegate.h"
#include "platform/null/NullPlatform.h"

#include <QDir>
#include <QSettings>

// Services for a delegate without windows, sounds or the user's files: null screens and permissions, a
// fake login item and room, settings and history in `folder`. `room` points at the fake room once made.
inline AppDelegate::Services headlessServices(const QDir &folder, FakeRoom **room)
{
    AppDelegate::Services services;
    services.screens = std::make_unique<platform::NullScreens>();
    services.loginItem = std::make_unique<FakeLoginItem>();
    services.permissions = std::make_unique<platform::NullPermissionService>();
    services.settingsStore =
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    services.makeRoom = [room] {
        auto made = std::make_unique<FakeRoom>();
        *room = made.get();
        return made;
    };
    services.historyPath = folder.filePath(QStringLiteral("chat.json"));
    services.windows = false;
    services.sounds = false;
    services.session = platform::Session{}; // X11, whatever session the tests run in
    return services;
}
