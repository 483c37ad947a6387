#pragma once

class QQmlEngine;

namespace QmlModule {
// Makes `import Pello` work in an engine: registers the module's types and its resource path.
void install(QQmlEngine &engine);
} // namespace QmlModule
