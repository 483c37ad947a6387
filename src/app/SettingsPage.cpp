#include "SettingsPage.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

QString SettingsPages::rawValue(Page page)
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<Page>().valueToKey(int(page)));
    name[0] = name[0].toLower();
    return name;
}

std::optional<SettingsPages::Page> SettingsPages::fromRawValue(const QString &raw)
{
    for (Page page : allCases) {
        if (rawValue(page) == raw)
            return page;
    }
    return std::nullopt;
}

QString SettingsPages::title(Page page)
{
    switch (page) {
    case Page::Account: return u"Konto & Plan"_s;
    case Page::Voice: return u"Stimme"_s;
    case Page::Talking: return u"Sprechen"_s;
    case Page::Interface: return u"UI/UX"_s;
    case Page::Integrations: return u"Integrationen"_s;
    case Page::Tasks: return u"Aufgaben"_s;
    case Page::Permissions: return u"Berechtigungen"_s;
    case Page::Privacy: return u"Datenschutz"_s;
    case Page::About: return u"Über"_s;
    }
    return {};
}

QString SettingsPages::subtitle(Page page)
{
    switch (page) {
    case Page::Account: return u"Dein Pello-Konto, dein Plan und was du diesen Monat genutzt hast."_s;
    case Page::Voice: return u"Wie Pello klingt und welche Sprache er zuerst erwartet."_s;
    case Page::Talking: return u"Alles, was du mit der Tastatur auslöst."_s;
    case Page::Interface: return u"Wie Pello auf deinem Bildschirm erscheint: Cursor, Licht, Notch, Whiteboard."_s;
    case Page::Integrations: return u"Dienste, die Pello für dich benutzen darf."_s;
    case Page::Tasks: return u"Was Pello regelmäßig für dich erledigt."_s;
    case Page::Permissions: return u"Was Pello auf diesem Mac darf."_s;
    case Page::Privacy: return u"Was Pello sieht und was er behält."_s;
    case Page::About: return u"Version, Verbindung und App."_s;
    }
    return {};
}
