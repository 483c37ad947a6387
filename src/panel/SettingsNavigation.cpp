/*
 * Builds the navigation's page list from SettingsPages::allCases and reads the selection from the
 * shared state's settingsPage. The state owns the selection: this class only reads it, forwards
 * select() to it, and passes its change signal on as currentChanged. ConnectionStatus maps a
 * connection name to a translated label and a dot colour. Any name it does not recognise falls to
 * the idle label and colour.
 */
#include "SettingsNavigation.h"

#include "Theme.h"
#include "app/PelloState.h"

#include <QCoreApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

void SettingsNavigation::setState(PelloState *state)
{
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &PelloState::settingsPageChanged, this, &SettingsNavigation::currentChanged);
    emit stateChanged();
    // Both signals fire because the selection now follows the new state, or the fallback, even if
    // the page name happens to match.
    emit currentChanged();
}

QVariantList SettingsNavigation::pages()
{
    QVariantList list;
    int position = 0;
    for (SettingsPage page : SettingsPages::allCases) {
        list.append(QVariantMap{{u"name"_s, SettingsPages::rawValue(page)},
                                {u"number"_s, number(++position)},
                                {u"title"_s, SettingsPages::title(page)},
                                {u"subtitle"_s, SettingsPages::subtitle(page)},
                                {u"file"_s, file(page)}});
    }
    return list;
}

int SettingsNavigation::currentIndex() const
{
    // Without a state, Voice is selected. A page missing from allCases gives index 0.
    const SettingsPage page = m_state ? m_state->settingsPage() : SettingsPage::Voice;
    for (int i = 0; i < int(std::size(SettingsPages::allCases)); ++i) {
        if (SettingsPages::allCases[i] == page)
            return i;
    }
    return 0;
}

QString SettingsNavigation::current() const
{
    return SettingsPages::rawValue(SettingsPages::allCases[currentIndex()]);
}

void SettingsNavigation::select(const QString &name)
{
    // The name is handed to the state as it is; without a state nothing happens.
    if (m_state)
        m_state->setSettingsPageName(name);
}

QString SettingsNavigation::number(int position)
{
    // Padded to two digits with zeros: 3 gives "03" and 12 gives "12".
    return u"%1"_s.arg(position, 2, 10, QChar(u'0'));
}

QString SettingsNavigation::file(SettingsPage page)
{
    QString name = SettingsPages::rawValue(page);
    // Only the first letter is raised: "account" becomes "AccountPage.qml".
    name[0] = name[0].toUpper();
    return name + u"Page.qml"_s;
}

QString ConnectionStatus::label(const QString &connection)
{
    if (connection == u"connecting")
        return QCoreApplication::translate("ConnectionLine", "Verbindet …");
    if (connection == u"online")
        return QCoreApplication::translate("ConnectionLine", "Verbunden");
    if (connection == u"failed")
        return QCoreApplication::translate("ConnectionLine", "Keine Verbindung");
    // Any other name, including "offline" or an empty one, reads as the ready label.
    return QCoreApplication::translate("ConnectionLine", "Bereit");
}

QColor ConnectionStatus::dotColor(const QString &connection)
{
    // Connecting uses a literal colour rather than a Theme colour, and unknown names fall to
    // Theme::white(0.3) at the end.
    if (connection == u"connecting")
        return QColor(255, 200, 87);
    if (connection == u"online")
        return Theme::green();
    if (connection == u"failed")
        return Theme::red();
    return Theme::white(0.3);
}
