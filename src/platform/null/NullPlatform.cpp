#include "NullPlatform.h"

using namespace Qt::StringLiterals;

namespace platform {

QList<ScreenInfo> NullScreens::screens() const
{
    ScreenInfo screen;
    screen.name = u"null"_s;
    screen.frame = QRect(0, 0, 1512, 982);
    screen.availableFrame = screen.frame;
    screen.primary = true;
    return {screen};
}

QString NullLoginItem::registerItem()
{
    return u"no login items without a desktop session"_s;
}

} // namespace platform
