// Everything the agent and the account backend can send, through the readers that turn it into Pello's values.
#include "account/AccountRecords.h"
#include "agent/AgentProtocol.h"
#include "base/AgentArguments.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

// Sends each input to every reader as raw bytes, as UTF-8 text and as a JSON document. The return
// values are discarded, because only crashes and sanitizer reports matter to libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the fuzzer's buffer without copying it; the buffer is used only within this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const QJsonObject arguments = AgentArguments::arguments(bytes);
    (void)AgentProtocol::reply(arguments);
    (void)AgentProtocol::dictationText(text);
    (void)AgentProtocol::voices(text);
    if (const auto packet = AgentProtocol::packetObject(bytes)) {
        (void)AgentProtocol::point(*packet);
        // The input size picks the second argument: a size divisible by 3, such as 9, passes 0,
        // and any other size, such as 10, passes the largest qint64.
        const PelloUsage usage = AgentProtocol::usage(*packet, size % 3 == 0 ? 0 : std::numeric_limits<qint64>::max());
        (void)usage;
    }
    // The backend's answers: the account with its limits and usage, and the three lists.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Input that is not JSON yields an empty object, so the readers below also see empty values.
    const QJsonValue answer = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // An array converts to an empty object, so for array input the account readers get undefined
    // values, while the three list readers get the array itself.
    const QJsonObject me = answer.toObject();
    (void)PelloAccount::fromJson(me.value(QLatin1StringView("account")));
    (void)PelloLimits::fromJson(me.value(QLatin1StringView("limits")));
    (void)PelloAccountUsage::fromJson(me.value(QLatin1StringView("usage")));
    (void)AccountJson::integrations(answer);
    (void)AccountJson::tasks(answer);
    (void)AccountJson::results(answer);
    (void)AgentProtocol::joinedDictation({{QStringLiteral("a"), text}, {QStringLiteral("b"), text.left(3)}});
    return 0;
}
