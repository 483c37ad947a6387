#pragma once

#include "FakeLoginItem.h"
#include "FakeRoom.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// The agent link over an in-process room, for the tests of the link and its users: state and settings kept in a
// temporary folder, a developer session so no backend is asked, and a fake room that the agent "agent-1" joins
// on connect. Test classes derive from it.
class VoiceClientFixture
{
protected:
    QTemporaryDir m_dir;
    FakeLoginItem m_login;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<PelloSettings> m_settings;
    // The room of the client made last.
    FakeRoom *m_room = nullptr;

    // The link's waits shortened to a millisecond.
    static VoiceClient::Timing quickTiming()
    {
        VoiceClient::Timing timing;
        timing.agentCheckInterval = std::chrono::milliseconds(1);
        timing.reconnectPause = std::chrono::milliseconds(1);
        return timing;
    }

    // A developer session file in the temporary folder; its path.
    QString writeSession(const QByteArray &contents, const QString &name = QStringLiteral("session.json"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
        return path;
    }

    // New state and settings, and a developer session with this token in use.
    void resetLink(const QByteArray &token = "t")
    {
        m_state = std::make_unique<PelloState>();
        m_settings = std::make_unique<PelloSettings>(
            &m_login, std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat));
        qputenv("PELLO_DEV_SESSION",
                writeSession("{\"url\":\"ws://127.0.0.1:7880\",\"token\":\"" + token + "\"}").toUtf8());
    }

    // A client of the current state and settings on a new fake room.
    std::unique_ptr<VoiceClient> makeVoiceClient(VoiceClient::Timing timing = quickTiming())
    {
        auto room = std::make_unique<FakeRoom>();
        m_room = room.get();
        m_room->joinOnConnect = {FakeRoom::participant(QStringLiteral("agent-1"), lk::ParticipantKind::Agent)};
        return std::make_unique<VoiceClient>(*m_state, *m_settings, std::move(room), timing);
    }
};
