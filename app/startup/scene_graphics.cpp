/*
 * Picks the scene renderer from three environment variables and a probe for a graphics device.
 * currentGraphicsFacts gathers the inputs and chooseSceneGraphics decides from them alone, so the
 * decision can be run on made-up facts. An explicit choice wins, then a missing device or a
 * software Mesa setting selects Software, and OpenGL is what remains.
 */
#include "startup/scene_graphics.h"

#include <QDir>
#include <QThreadPool>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <dxgi.h>
#include <windows.h>
#endif

namespace yarlo {

namespace {

// Mesa's reading of a truth value: "1", "true", "y" and "yes" (any case); else false.
bool mesaTruth(const QString &value)
{
    const QString v = value.toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("y")
        || v == QLatin1String("yes");
}

bool hasGraphicsProcessor()
{
#if defined(Q_OS_WIN)
    IDXGIFactory1 *factory = nullptr;
    // Without a factory no adapter can be listed, so a device is assumed and OpenGL stays
    // possible.
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void **>(&factory))))
        return true;
    bool hardware = false;
    IDXGIAdapter1 *adapter = nullptr;
    for (UINT i = 0; !hardware && factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND;
         ++i) {
        DXGI_ADAPTER_DESC1 desc {};
        // The Basic Render Driver (vendor 0x1414, device 0x8c) is the system's own rasteriser.
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)
            && !(desc.VendorId == 0x1414 && desc.DeviceId == 0x8c))
            hardware = true;
        adapter->Release();
    }
    factory->Release();
    return hardware;
#elif defined(Q_OS_LINUX)
    // Render nodes are character devices, which QDir::Files alone leaves out, hence QDir::System.
    // A missing directory lists nothing and so counts as no device.
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({ QStringLiteral("renderD*") }, QDir::System | QDir::Files)
                .isEmpty();
#else
    return true;
#endif
}

} // namespace

SceneGraphics chooseSceneGraphics(const GraphicsFacts &facts)
{
    const QString choice = facts.choice.trimmed().toLower();
    if (choice == QLatin1String("opengl"))
        return SceneGraphics::OpenGL;
    if (choice == QLatin1String("software"))
        return SceneGraphics::Software;
    const QString driver = facts.galliumDriver.trimmed().toLower();
    const bool softwareDriver = driver == QLatin1String("llvmpipe")
        || driver == QLatin1String("softpipe") || driver == QLatin1String("swr");
    // One reason is enough: with a device present, LIBGL_ALWAYS_SOFTWARE set to "Yes" still gives
    // Software.
    if (!facts.hasGpu || mesaTruth(facts.mesaAlwaysSoftware) || softwareDriver)
        return SceneGraphics::Software;
    return SceneGraphics::OpenGL;
}

void limitPainterThreads()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

GraphicsFacts currentGraphicsFacts()
{
    GraphicsFacts facts;
    facts.choice = qEnvironmentVariable("YARLO_GRAPHICS");
    facts.mesaAlwaysSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
    facts.galliumDriver = qEnvironmentVariable("GALLIUM_DRIVER");
    // Normalised exactly as in chooseSceneGraphics. If the two differed, a skipped probe could
    // leave hasGpu at its default of true and be taken for a real answer.
    const QString choice = facts.choice.trimmed().toLower();
    // The device question is only asked when the choice is left open.
    if (choice != QLatin1String("opengl") && choice != QLatin1String("software"))
        facts.hasGpu = hasGraphicsProcessor();
    return facts;
}

} // namespace yarlo
