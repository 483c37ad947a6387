// The one place that picks platform implementations: the build's choice, unless
// PELLO_PLATFORM=null asks for the headless stand-ins (tests, CI without a display).
#include "AppLauncher.h"
#include "DataFolder.h"
#include "InputDevices.h"
#include "KeyState.h"
#include "LoginItem.h"
#include "PermissionService.h"
#include "ScreenCapture.h"
#include "Screens.h"
#include "SyntheticInput.h"
#include "TextInput.h"
#include "WindowSystem.h"

#include "null/NullComputerInput.h"
#include "null/NullKeyState.h"
#include "null/NullPlatform.h"
#include "null/NullScreenCapture.h"
#include "null/NullTextInput.h"
#include "null/NullWindowSystem.h"
#if PELLO_HAVE_X11
#include "x11/X11KeyState.h"
#include "x11/X11Platform.h"
#include "x11/X11ScreenCapture.h"
#include "x11/X11SyntheticInput.h"
#include "x11/X11TextInput.h"
#include "x11/X11WindowSystem.h"
#include "xdg/XdgAppLauncher.h"
#endif

#include <QtGlobal>

namespace platform {
namespace {
// The value must equal "null" exactly; any other value, or no value at all, gives the native X11
// implementations.
bool useNull()
{
#if PELLO_HAVE_X11
    return qEnvironmentVariable("PELLO_PLATFORM") == QLatin1String("null");
#else
    return true;
#endif
}

// Builds `Null` or `Native` as the `Interface`. The environment is read again on each call, so the
// choice is made factory by factory.
template<typename Interface, typename Null, typename Native>
std::unique_ptr<Interface> create()
{
    if (useNull())
        return std::make_unique<Null>();
    return std::make_unique<Native>();
}
} // namespace

#if PELLO_HAVE_X11
std::unique_ptr<Screens> createScreens()
{
    return create<Screens, NullScreens, X11Screens>();
}
std::unique_ptr<LoginItem> createLoginItem()
{
    return create<LoginItem, NullLoginItem, XdgAutostartLoginItem>();
}
std::unique_ptr<PermissionService> createPermissionService()
{
    return create<PermissionService, NullPermissionService, X11PermissionService>();
}
std::unique_ptr<ScreenCapture> createScreenCapture()
{
    return create<ScreenCapture, NullScreenCapture, X11ScreenCapture>();
}
std::unique_ptr<KeyState> createKeyState()
{
    return create<KeyState, NullKeyState, X11KeyState>();
}
std::unique_ptr<TextInput> createTextInput()
{
    return create<TextInput, NullTextInput, X11TextInput>();
}
// This factory does not use `create` because the X11 implementation takes the shared text input as
// an argument.
std::unique_ptr<SyntheticInput> createSyntheticInput(std::shared_ptr<TextInput> text)
{
    if (useNull())
        return std::make_unique<NullSyntheticInput>();
    return std::make_unique<X11SyntheticInput>(QString(), std::move(text));
}
std::unique_ptr<AppLauncher> createAppLauncher()
{
    return create<AppLauncher, NullAppLauncher, XdgAppLauncher>();
}
std::unique_ptr<WindowSystem> createWindowSystem()
{
    return create<WindowSystem, NullWindowSystem, X11WindowSystem>();
}
InputDevices createInputDevices()
{
    if (useNull()) {
        // The text input has two owners: the returned struct and the synthetic input. It lives as
        // long as either of them.
        std::shared_ptr<TextInput> text = createTextInput();
        return {createKeyState(), text, createSyntheticInput(text)};
    }
    // This one LiftedKeys object goes to both the text input and the key state. That lets the key
    // state still count as held the modifiers that typing lets go for a moment.
    auto lifted = std::make_shared<x11::LiftedKeys>();
    auto text = std::make_shared<X11TextInput>(QString(), lifted);
    // The synthetic input gets the same text object that the struct returns, so dictation and the
    // agent's typing go through one text input.
    return {std::make_unique<X11KeyState>(QString(), lifted), text,
            std::make_unique<X11SyntheticInput>(QString(), text)};
}
#else
// Without X11, every factory returns the headless implementation, whatever PELLO_PLATFORM says.
std::unique_ptr<Screens> createScreens()
{
    return std::make_unique<NullScreens>();
}
std::unique_ptr<LoginItem> createLoginItem()
{
    return std::make_unique<NullLoginItem>();
}
std::unique_ptr<PermissionService> createPermissionService()
{
    return std::make_unique<NullPermissionService>();
}
std::unique_ptr<ScreenCapture> createScreenCapture()
{
    return std::make_unique<NullScreenCapture>();
}
std::unique_ptr<KeyState> createKeyState()
{
    return std::make_unique<NullKeyState>();
}
std::unique_ptr<TextInput> createTextInput()
{
    return std::make_unique<NullTextInput>();
}
std::unique_ptr<SyntheticInput> createSyntheticInput(std::shared_ptr<TextInput>)
{
    return std::make_unique<NullSyntheticInput>();
}
std::unique_ptr<AppLauncher> createAppLauncher()
{
    return std::make_unique<NullAppLauncher>();
}
std::unique_ptr<WindowSystem> createWindowSystem()
{
    return std::make_unique<NullWindowSystem>();
}
InputDevices createInputDevices()
{
    // Shared the same way as in the X11 build, even though every implementation here is headless.
    std::shared_ptr<TextInput> text = createTextInput();
    return {createKeyState(), text, createSyntheticInput(text)};
}
#endif

} // namespace platform
