/*
 * Wraps the settings page enum in a gadget so that Q_ENUM registers it with the meta-object
 * system, which supplies the key names its raw values are built from.
 */
#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The pages of the settings panel, in the order of the navigation column.
class SettingsPages
{
    Q_GADGET
public:
    // allCases lists each page once, in navigation order; a new page also needs a case in title
    // and subtitle, or those return empty text.
    enum class Page { Account, Voice, Talking, Interface, Integrations, Tasks, Permissions, Privacy, About };
    Q_ENUM(Page)

    static constexpr Page allCases[] = {Page::Account,     Page::Voice,        Page::Talking,
                                        Page::Interface,   Page::Integrations, Page::Tasks,
                                        Page::Permissions, Page::Privacy,      Page::About};

    [[nodiscard]] static QString rawValue(Page page);
    [[nodiscard]] static std::optional<Page> fromRawValue(const QString &raw);
    [[nodiscard]] static QString title(Page page);
    [[nodiscard]] static QString subtitle(Page page);
};

using SettingsPage = SettingsPages::Page;
