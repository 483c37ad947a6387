#pragma once

#include <QString>

namespace platform {

// How Qt Quick draws Pello's windows.
enum class Rendering {
    // Through OpenGL: every effect, the driver's pages and a full redraw of a window on each frame.
    OpenGl,
    // Qt Quick's raster renderer: no OpenGL driver loaded, only changed areas redrawn, no shader effects.
    Software,
};

// PELLO_RENDERER=software|opengl when set; otherwise Software where OpenGL itself would draw on the CPU
// (Mesa's llvmpipe, softpipe or swrast), which costs a core per animation and tens of megabytes of driver.
[[nodiscard]] Rendering chooseRendering();

// Whether an OpenGL renderer string (GL_RENDERER) names a driver that rasterises on the CPU.
[[nodiscard]] bool isSoftwareRenderer(const QString &glRenderer);

// GL_RENDERER of a context made by a short-lived child process, so that this process never loads the
// driver; empty when there is no display, no OpenGL or no answer within a few seconds.
[[nodiscard]] QString probeOpenGlRenderer();

} // namespace platform
