/*
 * Exposes about-page texts computed from the panel's settings and state, re-emitting their change
 * signals; without a panel each value falls back to a default.
 */
#include "AboutPageController.h"

#include "PanelModel.h"
#include "PreferenceFormat.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

void AboutPageController::setPanel(PanelModel *panel)
{
    if (m_panel == panel)
        return;
    if (m_panel) {
        // Drops every connection from the previous panel's objects so their changes stop reaching
        // this page.
        disconnect(m_panel->settings(), nullptr, this, nullptr);
        disconnect(m_panel->state(), nullptr, this, nullptr);
    }
    m_panel = panel;
    if (m_panel) {
        connect(m_panel->settings(), &PelloSettings::launchErrorChanged, this,
                &AboutPageController::launchDetailChanged);
        connect(m_panel->settings(), &PelloSettings::serverChanged, this, &AboutPageController::serverDetailChanged);
        connect(m_panel->state(), &PelloState::usageChanged, this, &AboutPageController::usageChanged);
    }
    // All four notifications fire so every binding rereads against the new panel, or the fallbacks
    // when it is null.
    Q_EMIT panelChanged();
    Q_EMIT launchDetailChanged();
    Q_EMIT serverDetailChanged();
    Q_EMIT usageChanged();
}

QString AboutPageController::launchDetail() const
{
    if (m_panel) {
        // An empty error counts as none, so the generic text shows.
        if (const auto error = m_panel->settings()->launchError(); error && !error->isEmpty())
            return *error;
    }
    return tr("Pello ist immer da, ohne dass du ihn öffnest.");
}

QString AboutPageController::serverDetail() const
{
    // Without a panel the host is empty and the sentence is shown without one.
    const QString host = m_panel ? m_panel->settings()->apiBaseFor(u"dev"_s).host() : QString();
    return tr("Nur für Tests: Dev nutzt %1 und ein eigenes Konto.").arg(host);
}

QString AboutPageController::costPerMinute() const
{
    // A default PelloUsage is formatted when there is no panel.
    return PreferenceFormat::costPerMinute(m_panel ? m_panel->state()->usage() : PelloUsage{});
}

QVariantList AboutPageController::costCells() const
{
    const PelloUsage usage = m_panel ? m_panel->state()->usage() : PelloUsage{};
    const std::pair<QString, double> cells[] = {
        {u"STT"_s, usage.sttUsd},         {u"LLM"_s, usage.llmUsd},      {tr("Stimme"), usage.ttsUsd},
        {u"LiveKit"_s, usage.liveKitUsd}, {tr("Gesamt"), usage.costUsd},
    };
    QVariantList list;
    for (const auto &[label, amount] : cells)
        list.append(QVariantMap{{u"label"_s, label}, {u"amount"_s, PreferenceFormat::dollars(amount)}});
    return list;
}
