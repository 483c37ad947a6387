/*
 * Turns settings pages into their raw string keys and back, and gives each page a translated title
 * and subtitle. Keys are the Qt meta-enum names of Page with the first letter lowercased. Titles
 * and subtitles are German source texts looked up under the SettingsPage translation context.
 */
#include "SettingsPage.h"

#include "base/RawValues.h"

#include <QCoreApplication>
#include <QMetaEnum>

using namespace Qt::StringLiterals;

QString SettingsPages::rawValue(Page page)
{
    // Page::Integrations yields "integrations" and Page::About yields "about"; the key depends on
    // the enumerator's spelling, so renaming one changes its raw value.
    QString name = QString::fromLatin1(QMetaEnum::fromType<Page>().valueToKey(int(page)));
    name[0] = name[0].toLower();
    return name;
}

std::optional<SettingsPages::Page> SettingsPages::fromRawValue(const QString &raw)
{
    // Parsing is left to the shared caseWithRawValue helper, with SettingsPages given as the type.
    return caseWithRawValue<SettingsPages>(raw);
}

QString SettingsPages::title(Page page)
{
    // Each case hands translate a source text; translate returns the text unchanged when no
    // translation for it is loaded.
    switch (page) {
    case Page::Account:
        return QCoreApplication::translate("SettingsPage", "Konto & Plan");
    case Page::Voice:
        return QCoreApplication::translate("SettingsPage", "Stimme");
    case Page::Talking:
        return QCoreApplication::translate("SettingsPage", "Sprechen");
    case Page::Interface:
        return QCoreApplication::translate("SettingsPage", "UI/UX");
    case Page::Integrations:
        return QCoreApplication::translate("SettingsPage", "Integrationen");
    case Page::Tasks:
        return QCoreApplication::translate("SettingsPage", "Aufgaben");
    case Page::Permissions:
        return QCoreApplication::translate("SettingsPage", "Berechtigungen");
    case Page::Privacy:
        return QCoreApplication::translate("SettingsPage", "Datenschutz");
    case Page::About:
        return QCoreApplication::translate("SettingsPage", "Über");
    }
    // Reached only for a value outside the enum, which gets an empty title.
    return {};
}

QString SettingsPages::subtitle(Page page)
{
    switch (page) {
    case Page::Account:
        return QCoreApplication::translate("SettingsPage",
                                           "Dein Pello-Konto, dein Plan und was du diesen Monat genutzt hast.");
    case Page::Voice:
        return QCoreApplication::translate("SettingsPage", "Wie Pello klingt und welche Sprache er zuerst erwartet.");
    case Page::Talking:
        return QCoreApplication::translate("SettingsPage", "Alles, was du mit der Tastatur auslöst.");
    case Page::Interface:
        return QCoreApplication::translate(
            "SettingsPage", "Wie Pello auf deinem Bildschirm erscheint: Cursor, Licht, Notch, Whiteboard.");
    case Page::Integrations:
        return QCoreApplication::translate("SettingsPage", "Dienste, die Pello für dich benutzen darf.");
    case Page::Tasks:
        return QCoreApplication::translate("SettingsPage", "Was Pello regelmäßig für dich erledigt.");
    case Page::Permissions:
        return QCoreApplication::translate("SettingsPage", "Was Pello auf diesem Computer darf.");
    case Page::Privacy:
        return QCoreApplication::translate("SettingsPage", "Was Pello sieht und was er behält.");
    case Page::About:
        return QCoreApplication::translate("SettingsPage", "Version, Verbindung und App.");
    }
    // As with titles, a page value outside the enum gets an empty subtitle.
    return {};
}
