/*
 * Checks how the renderer is chosen from four facts: the user's choice, Mesa's software switch,
 * the driver name and whether there is a graphics processor. Each row is independent, and the
 * first argument that decides wins.
 */
#include "startup/scene_graphics.h"

#include <gmock/gmock.h>

using yarlo::chooseSceneGraphics;
using yarlo::GraphicsFacts;
using yarlo::SceneGraphics;

namespace {

struct Case {
    const char *name;
    GraphicsFacts facts;
    SceneGraphics expected;
};

// Takes the facts in the order of the struct, so a table row stays on one line.
GraphicsFacts facts(QString choice, QString alwaysSoftware, QString driver, bool gpu)
{
    return GraphicsFacts { choice, alwaysSoftware, driver, gpu };
}

} // namespace

TEST(SceneGraphics, ChoiceFollowsTheMachineUnlessTold)
{
    const QString none;
    // A known choice beats everything: "opengl" wins over the switch, llvmpipe and a missing
    // processor together. Choice and driver ignore case, and the choice also ignores outer spaces.
    // An unknown choice such as "vulkan" falls through to the other facts, here to software for
    // want of a processor.
    const Case cases[] = {
        { "graphics processor", facts(none, none, none, true), SceneGraphics::OpenGL },
        { "no graphics processor", facts(none, none, none, false), SceneGraphics::Software },
        { "Mesa told to rasterise in software", facts(none, "1", none, true),
            SceneGraphics::Software },
        { "Mesa's other truth words", facts(none, "Yes", none, true), SceneGraphics::Software },
        { "Mesa told not to", facts(none, "0", none, true), SceneGraphics::OpenGL },
        { "Mesa's false words", facts(none, "false", none, true), SceneGraphics::OpenGL },
        { "an unreadable switch counts as off", facts(none, "maybe", none, true),
            SceneGraphics::OpenGL },
        { "llvmpipe driver", facts(none, none, "llvmpipe", true), SceneGraphics::Software },
        { "softpipe driver", facts(none, none, "SoftPipe", true), SceneGraphics::Software },
        { "a hardware driver", facts(none, none, "radeonsi", true), SceneGraphics::OpenGL },
        { "told OpenGL without a processor", facts("opengl", "1", "llvmpipe", false),
            SceneGraphics::OpenGL },
        { "told software with a processor", facts(" Software ", none, none, true),
            SceneGraphics::Software },
        { "an unknown choice is ignored", facts("vulkan", none, none, false),
            SceneGraphics::Software },
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseSceneGraphics(c.facts), c.expected) << c.name;
}
