// The story's fragment programs build against the standard vertex program on both context kinds.
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Program.h"
#include "tests/support/SampleContent.h"

#include <gtest/gtest.h>

namespace {

TEST(StoryShaderPrograms, BuildOnGl21AndGles2)
{
    engine::FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    for (auto api : {engine::GraphicsOptions::Api::GL21, engine::GraphicsOptions::Api::GLES2}) {
        engine::GraphicsOptions options;
        options.api = api;
        options.width = 16;
        options.height = 16;
        options.hidden = true;
        std::string error;
        // Nothing is drawn here, so a hidden context of 16 x 16 is enough to build programs on.
        auto context = engine::GraphicsContext::create(options, &error);
        ASSERT_TRUE(context) << error;
        for (const char* file : {"shader/MaskPositive.fsh", "shader/MaskNegative.fsh", "shader/ShaderBlind.fsh", "shader/ShaderMosaic.fsh",
                                 "shader/ColorTransform.fsh"}) {
            std::string why;
            // The RefPtr lives for one round of the inner loop, so the program is let go while the
            // context it was built on still exists.
            engine::RefPtr<engine::Program> program(engine::Program::createWithFragmentFile(file, &why));
            EXPECT_TRUE(program) << file << " on " << (api == engine::GraphicsOptions::Api::GL21 ? "GL 2.1" : "GLES 2") << ": " << why;
            if (program) {
                // GL numbers uniform locations from 0 and gives -1 for a name the linked program
                // does not use, so 0 has to pass.
                EXPECT_GE(program->uniformLocation("u_time"), 0) << file;
            }
        }
        // Runs before the context goes out of scope at the end of this round, so that no shared
        // program is carried from GL 2.1 into the GLES 2 round.
        engine::Program::purgeStandard();
    }
}

} // namespace
