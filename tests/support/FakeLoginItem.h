/*
 * Stands in for the platform login item. Status follows the enabled flag, registration fails with
 * "refused" while failRegistration is set, and unregistering always succeeds.
 */
#pragma once

#include "platform/LoginItem.h"

// A login item whose registration succeeds or fails on demand.
class FakeLoginItem : public platform::LoginItem
{
public:
    bool enabled = false;
    bool failRegistration = false;

    [[nodiscard]] Status status() const override { return enabled ? Status::Enabled : Status::NotRegistered; }
    QString registerItem() override
    {
        if (failRegistration)
            return QStringLiteral("refused");
        enabled = true;
        return {};
    }
    QString unregisterItem() override
    {
        enabled = false;
        return {};
    }
};
