/*
 * Picks the Qt Quick renderer in this order: the PELLO_RENDERER override, then the headless
 * platform, then a probe of the OpenGL renderer string matched against the names of CPU
 * rasterisers. Without X11 the probe gives an empty string, which matches no name, so OpenGL is
 * chosen.
 */
#include "Graphics.h"

#include <QtGlobal>

namespace platform {

bool isSoftwareRenderer(const QString &glRenderer)
{
    // Mesa names them "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast).
    const QString name = glRenderer.toLower();
    return name.contains(QLatin1String("llvmpipe")) || name.contains(QLatin1String("softpipe"))
           || name.contains(QLatin1String("swrast")) || name.contains(QLatin1String("software rasterizer"));
}

#if !PELLO_HAVE_X11
QString probeOpenGlRenderer()
{
    return {};
}
#endif

Rendering chooseRendering()
{
    const QString forced = qEnvironmentVariable("PELLO_RENDERER").trimmed().toLower();
    if (forced == QLatin1String("software"))
        return Rendering::Software;
    if (forced == QLatin1String("opengl"))
        return Rendering::OpenGl;
    // The headless platform gets OpenGL without a probe.
    if (qEnvironmentVariable("PELLO_PLATFORM") == QLatin1String("null"))
        return Rendering::OpenGl;
    return isSoftwareRenderer(probeOpenGlRenderer()) ? Rendering::Software : Rendering::OpenGl;
}

} // namespace platform
