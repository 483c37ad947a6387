#pragma once

namespace platform {

// Hands freed heap back to the system (glibc keeps it for reuse otherwise): after start-up or after a large
// window has gone, a resident helper should shrink back.
void releaseFreedMemory();

} // namespace platform
