#pragma once

#include <QLoggingCategory>

// One category per subsystem, so a developer can enable e.g. QT_LOGGING_RULES="pello.agent.debug=true".
// Never log tokens, session secrets or room credentials in any of them.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcAgent)
Q_DECLARE_LOGGING_CATEGORY(lcConversation)
Q_DECLARE_LOGGING_CATEGORY(lcInput)
Q_DECLARE_LOGGING_CATEGORY(lcComputer)
Q_DECLARE_LOGGING_CATEGORY(lcGuidance)
Q_DECLARE_LOGGING_CATEGORY(lcNotch)
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
Q_DECLARE_LOGGING_CATEGORY(lcPanel)
Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)
Q_DECLARE_LOGGING_CATEGORY(lcLiveKit)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
