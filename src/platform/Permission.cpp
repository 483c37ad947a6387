/*
 * Maps each permission to two fixed strings: the anchor of its settings pane and a lowercase raw
 * value. Both switches cover every enum value, so the empty return is reached only by an
 * out-of-range value.
 */
#include "Permission.h"

using namespace Qt::StringLiterals;

QString Permissions::privacyAnchor(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return u"Privacy_Microphone"_s;
    case Permission::Screen:
        return u"Privacy_ScreenCapture"_s;
    case Permission::Accessibility:
        return u"Privacy_Accessibility"_s;
    }
    return {};
}

QString Permissions::rawValue(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return u"microphone"_s;
    case Permission::Screen:
        return u"screen"_s;
    case Permission::Accessibility:
        return u"accessibility"_s;
    }
    return {};
}
