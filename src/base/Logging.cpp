/*
 * Defines the per-subsystem logging categories declared in the header; each enables info and above
 * by default, so debug messages stay off until a logging rule switches them on for that category
 * name.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcApp, "pello.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAgent, "pello.agent", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConversation, "pello.conversation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInput, "pello.input", QtInfoMsg)
Q_LOGGING_CATEGORY(lcComputer, "pello.computer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGuidance, "pello.guidance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotch, "pello.notch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccount, "pello.account", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPanel, "pello.panel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOnboarding, "pello.onboarding", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLiveKit, "pello.livekit", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "pello.platform", QtInfoMsg)
