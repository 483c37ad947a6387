#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

// Starts applications by the name a user would say ("Firefox", "Google Chrome") and opens URLs.
class AppLauncher
{
public:
    enum class Result { launched, notFound, failed };

    virtual ~AppLauncher() = default;
    virtual Result openApp(const QString &name) = 0;
    // Opens the URL in the named application (a browser); `notFound` when it is not installed.
    virtual Result openUrlWith(const QString &appName, const QUrl &url) = 0;
    // Hands the URL to the desktop's default handler for its scheme; whether that worked is not known.
    virtual void openUrl(const QUrl &url) = 0;
};

[[nodiscard]] std::unique_ptr<AppLauncher> createAppLauncher();

} // namespace platform
