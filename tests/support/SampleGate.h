#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <stdexcept>

// Stands in for the agent playing voice samples: each sample ends, played or failed, when the test says so.
class SampleGate : public QObject
{
    Q_OBJECT
public:
    // The panel's preview action: records the voice and waits for its end.
    [[nodiscard]] QCoro::Task<> play(QString voice)
    {
        started.append(voice);
        return waitFor(QPointer<SampleGate>(this), std::move(voice));
    }

    QStringList started;

Q_SIGNALS:
    void ended(const QString &voice, bool failed);

private:
    static QCoro::Task<> waitFor(QPointer<SampleGate> gate, QString voice)
    {
        while (gate) {
            const auto [ended, failed] = co_await qCoro(gate.data(), &SampleGate::ended);
            if (ended != voice)
                continue;
            if (failed)
                throw std::runtime_error("the agent could not play the sample");
            co_return;
        }
    }
};
