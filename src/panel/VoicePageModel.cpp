/*
 * A list model over the voice options that the panel's settings hold. `setPanel` connects to the
 * settings: a change of options resets every row, a change of voice refreshes the selected role,
 * and a change of rate refreshes `rateText`. Each row's roles are worked out by comparing its name
 * with the chosen voice, the first option and the one voice that is playing. `play` marks a voice
 * as playing and asks the panel for a preview. The panel's `previewFinished` clears the mark only
 * when it names that same voice.
 */
#include "VoicePageModel.h"

#include "PanelModel.h"
#include "PreferenceFormat.h"

using namespace Qt::StringLiterals;

VoicePageModel::VoicePageModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void VoicePageModel::setPanel(PanelModel *panel)
{
    // Setting the same panel again changes nothing and emits no signals.
    if (m_panel == panel)
        return;
    if (m_panel) {
        // Drops the connections from both the old panel and its settings, so the old panel no
        // longer changes these rows.
        disconnect(m_panel, nullptr, this, nullptr);
        disconnect(m_panel->settings(), nullptr, this, nullptr);
    }
    m_panel = panel;
    if (m_panel) {
        PelloSettings *settings = m_panel->settings();
        connect(settings, &PelloSettings::voiceOptionsChanged, this, &VoicePageModel::reload);
        connect(settings, &PelloSettings::voiceChanged, this, [this] { rowsChanged({SelectedRole}); });
        connect(settings, &PelloSettings::speakingRateChanged, this, &VoicePageModel::rateTextChanged);
        connect(m_panel, &PanelModel::previewFinished, this, [this](const QString &voice) {
            // A sample started on an earlier visit of the page may end while another plays now.
            if (voice == m_playing)
                setPlaying({});
        });
    }
    // Also runs when the panel is null, which empties the rows.
    reload();
    Q_EMIT panelChanged();
    Q_EMIT rateTextChanged();
}

QString VoicePageModel::rateText() const
{
    // With no panel, it formats a rate of 1.0.
    return PreferenceFormat::rate(m_panel ? m_panel->settings()->speakingRate() : 1.0);
}

int VoicePageModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_options.size());
}

QVariant VoicePageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VoiceOption &option = m_options.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return option.name;
    case DescriptionRole:
        return option.description;
    case SelectedRole:
        // With no panel, no row is selected.
        return m_panel && option.name == m_panel->settings()->voice();
    case StandardRole:
        // A valid index means the list has at least one option, so `constFirst` has something to
        // read.
        return option.name == m_options.constFirst().name;
    case PlayingRole:
        return option.name == m_playing;
    case PreviewTitleRole:
        return option.name == m_playing ? tr("Spielt …") : tr("Anhören");
    }
    return {};
}

QHash<int, QByteArray> VoicePageModel::roleNames() const
{
    return {{NameRole, "name"},         {DescriptionRole, "description"}, {SelectedRole, "selected"},
            {StandardRole, "standard"}, {PlayingRole, "playing"},         {PreviewTitleRole, "previewTitle"}};
}

void VoicePageModel::choose(const QString &voice)
{
    if (m_panel && !voice.isEmpty())
        m_panel->settings()->setVoice(voice);
}

bool VoicePageModel::play(const QString &voice)
{
    // Refused while any sample is playing, so at most one sample plays at a time.
    if (!m_panel || !m_playing.isEmpty() || voice.isEmpty())
        return false;
    // Marked first: a preview that cannot play announces its end at once.
    setPlaying(voice);
    m_panel->preview(voice);
    return true;
}

void VoicePageModel::reload()
{
    beginResetModel();
    // A full reset, because the new options may differ in count and order.
    m_options = m_panel ? m_panel->settings()->voiceOptions() : QList<VoiceOption>();
    endResetModel();
}

void VoicePageModel::setPlaying(const QString &voice)
{
    if (m_playing == voice)
        return;
    m_playing = voice;
    rowsChanged({PlayingRole, PreviewTitleRole});
    Q_EMIT playingChanged();
}

void VoicePageModel::rowsChanged(const QList<int> &roles)
{
    // With no rows there is no range to report; `index(-1)` would be invalid.
    if (!m_options.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_options.size()) - 1), roles);
}
