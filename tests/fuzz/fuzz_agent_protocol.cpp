// Everything the agent can send, through the readers that turn it into Pello's values.
#include "agent/AgentProtocol.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const QJsonObject arguments = AgentProtocol::arguments(bytes);
    (void)AgentProtocol::reply(arguments);
    (void)AgentProtocol::dictationText(text);
    (void)AgentProtocol::voices(text);
    if (const auto packet = AgentProtocol::packetObject(bytes)) {
        (void)AgentProtocol::point(*packet);
        const PelloUsage usage = AgentProtocol::usage(*packet, size % 3 == 0 ? 0 : std::numeric_limits<qint64>::max());
        (void)usage;
    }
    (void)AgentProtocol::joinedDictation({{QStringLiteral("a"), text}, {QStringLiteral("b"), text.left(3)}});
    return 0;
}
