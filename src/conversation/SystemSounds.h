#pragma once

#include "ConversationPorts.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>

class QSoundEffect;

// "Tink" and "Pop": two short sounds synthesised at start, played at a quarter of full volume.
class SystemSounds : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    explicit SystemSounds(QObject *parent = nullptr);
    ~SystemSounds() override;

    void play(const QString &name) override;

    // 16-bit mono PCM WAV files of the two sounds.
    [[nodiscard]] static QByteArray tink();
    [[nodiscard]] static QByteArray pop();

private:
    QTemporaryDir m_dir;
    QHash<QString, QSoundEffect *> m_effects;
};
