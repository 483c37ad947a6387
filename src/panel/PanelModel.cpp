/*
 * Passes each request from the views to the matching action from the delegate, and does nothing
 * when that action is unset. Preview is asynchronous: a detached coroutine awaits the action's
 * task and then emits previewFinished. That signal also follows a failed sample or a missing
 * preview action, so the voice page always hears back.
 */
#include "PanelModel.h"

#include "account/AccountClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"

#include <QPointer>

namespace {
// The model may be destroyed while the sample plays, so the guarded pointer is checked after the
// await. Only std::exception is caught.
QCoro::Task<> announceWhenPlayed(QPointer<PanelModel> model, QCoro::Task<> playing, QString voice)
{
    // A failed sample is announced like a played one: the voice page waits for it to allow the next.
    try {
        co_await std::move(playing);
    } catch (const std::exception &) {
    }
    if (model)
        emit model->previewFinished(voice);
}
} // namespace

PanelModel::PanelModel(PelloState &state, PelloSettings &settings, AccountClient *account, PanelActions actions,
                       QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_settings(settings)
    , m_account(account)
    , m_actions(std::move(actions))
{
}

void PanelModel::send(const QString &text)
{
    if (m_actions.send)
        m_actions.send(text);
}

void PanelModel::clearHistory()
{
    if (m_actions.clearHistory)
        m_actions.clearHistory();
}

void PanelModel::quit()
{
    if (m_actions.quit)
        m_actions.quit();
}

void PanelModel::preview(const QString &voice)
{
    if (!m_actions.preview) {
        // With no preview action, the finish is announced at once so the page does not wait for a
        // sample that never plays.
        emit previewFinished(voice);
        return;
    }
    // The voice travels with the coroutine so that previewFinished names the sample that ended.
    announceWhenPlayed(QPointer<PanelModel>(this), m_actions.preview(voice), voice);
}

void PanelModel::openUrl(const QUrl &url)
{
    // Invalid URLs never reach the action.
    if (m_actions.openUrl && url.isValid())
        m_actions.openUrl(url);
}

void PanelModel::setSnapshotMode(bool on)
{
    if (m_snapshotMode == on)
        return;
    m_snapshotMode = on;
    emit snapshotModeChanged();
}
