/*
 * Looks up keys by the agent's names in `keyTable`, skipping the empty name slots left by modifier
 * keys and by keys with a single name.
 */
#include "Keys.h"

namespace platform {

std::optional<quint16> keyCodeNamed(QStringView name)
{
    // Table order decides: the first key that carries the name wins.
    for (const Key &key : keyTable) {
        for (const QStringView known : key.names) {
            if (!known.isEmpty() && known == name)
                return key.code;
        }
    }
    return std::nullopt;
}

int keyNameCount()
{
    int count = 0;
    for (const Key &key : keyTable) {
        for (const QStringView known : key.names)
            count += known.isEmpty() ? 0 : 1;
    }
    return count;
}

} // namespace platform
