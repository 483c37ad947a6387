#pragma once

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
};
