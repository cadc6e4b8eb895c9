#pragma once

// Which renderer the windows' scenes use. With a graphics processor they are drawn through
// OpenGL. Without one, OpenGL itself would be emulated on the processor (Mesa's llvmpipe,
// Windows' fallback rasterisers): the emulation compiles every shader, holds its own copy of
// every texture and takes several times the processor time and some 150 MB more memory than
// Qt Quick's own software renderer, which then draws the scenes instead.

#include <QString>

namespace yarlo {

enum class SceneGraphics { OpenGL, Software };

struct GraphicsFacts {
    // YARLO_GRAPHICS: "opengl" or "software" decides; anything else is ignored.
    QString choice;
    // Mesa told to rasterise in software (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER).
    QString mesaAlwaysSoftware;
    QString galliumDriver;
    // A graphics processor the system can draw with (Linux: a DRM render node; Windows: a
    // hardware display adapter).
    bool hasGpu = true;
};

SceneGraphics chooseSceneGraphics(const GraphicsFacts &facts);

// The facts of this machine and process.
GraphicsFacts currentGraphicsFacts();

// For the software renderer: the toolkit's painter hands each large fill (a picture, a gradient,
// a run of glyphs more than some hundred lines long) in slices to the process's shared thread
// pool, one thread per core, and waits for them. Under a playing preview that is a dozen
// threads woken and put to sleep for each of the few fills of every frame, which costs more than
// the fills themselves; one pool thread does them at a fraction of that. The toolkit's picture
// scaling and conversions share the pool, and a full-screen fill takes some three times as long
// on one thread: the main window's process only, where the preview plays in a window's part.
void limitPainterThreads();

} // namespace yarlo
