#pragma once

#include <QString>

namespace platform {

// Pello's folder for the chat history and the developer session, created on demand;
// the per-user application-data location plus "Tarvo Pello".
[[nodiscard]] QString dataFolder();

} // namespace platform
