/*
 * Reads the cursor colour and the whiteboard paper from the panel's settings and relays their
 * change signals as its own. Without a panel, the getters fall back to Blue and light paper.
 * setPanel emits all three signals, so bindings read the values again after a switch. The colour
 * list is static and built from CursorColors::allCases.
 */
#include "InterfacePageController.h"

#include "PanelModel.h"
#include "app/PelloSettings.h"

#include <QCoreApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
// Translated names for the picker; a value outside the cases gives an empty name.
QString displayName(CursorColor color)
{
    switch (color) {
    case CursorColor::Blue:
        return QCoreApplication::translate("InterfacePage", "Tarvo-Blau");
    case CursorColor::Ink:
        return QCoreApplication::translate("InterfacePage", "Tinte");
    case CursorColor::Coral:
        return QCoreApplication::translate("InterfacePage", "Koralle");
    case CursorColor::Mint:
        return QCoreApplication::translate("InterfacePage", "Mint");
    }
    return {};
}
} // namespace

void InterfacePageController::setPanel(PanelModel *panel)
{
    if (m_panel == panel)
        return;
    // Removes every connection from the old settings object to this controller, so its changes
    // stop arriving here.
    if (m_panel)
        disconnect(m_panel->settings(), nullptr, this, nullptr);
    m_panel = panel;
    if (m_panel) {
        connect(m_panel->settings(), &PelloSettings::cursorColorChanged, this,
                &InterfacePageController::cursorColorChanged);
        connect(m_panel->settings(), &PelloSettings::whiteboardDarkChanged, this,
                &InterfacePageController::paperChanged);
    }
    Q_EMIT panelChanged();
    // Emitted unconditionally: the new panel's colour and paper may differ from the old one's.
    Q_EMIT cursorColorChanged();
    Q_EMIT paperChanged();
}

QVariantList InterfacePageController::colors()
{
    QVariantList list;
    for (CursorColor color : CursorColors::allCases)
        list.append(QVariantMap{{u"id"_s, CursorColors::rawValue(color)},
                                {u"name"_s, displayName(color)},
                                {u"color"_s, CursorColors::color(color)}});
    return list;
}

QColor InterfacePageController::cursorColor() const
{
    return CursorColors::color(m_panel ? m_panel->settings()->cursorColor() : CursorColor::Blue);
}

QString InterfacePageController::colorName() const
{
    return displayName(m_panel ? m_panel->settings()->cursorColor() : CursorColor::Blue);
}

QString InterfacePageController::paper() const
{
    // Also "light" when there is no panel.
    return m_panel && m_panel->settings()->whiteboardDark() ? u"dark"_s : u"light"_s;
}

void InterfacePageController::choosePaper(const QString &id)
{
    // Any id other than "dark" chooses light paper; without a panel the choice is dropped.
    if (m_panel)
        m_panel->settings()->setWhiteboardDark(id == u"dark");
}
