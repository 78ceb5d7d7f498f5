// scripts/check-layers: the source tree keeps the layer order in its include lines (header-only
// includes escape the link), and the script finds the includes that break it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the pipe cannot be opened or the script dies by a signal, so it matches
// neither the 0 nor the 1 the tests expect.
struct RunResult {
    int status = -1;
    std::string output;
};

RunResult RunCheck(const std::string& root) {
    // Both paths are in single quotes so that spaces in them survive the shell, and stderr is
    // merged into the pipe so that a failed expectation can print everything the script said.
    const std::string command =
        "bash '" + std::string(CADENZO_SOURCE_DIR) + "/scripts/check-layers' --root '" + root + "' 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
    // pclose waits for the script and returns a wait status, not an exit code, hence the macros
    // below. The loop has read to the end of the output by now, so the script cannot be stuck on a
    // full pipe.
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

void Write(const testing_support::TempDir& dir, const std::string& file, const std::string& text) {
    // An ofstream does not create folders, so they come first. The temporary stream closes at the
    // end of its statement, so the text is on disk before the script is run.
    fs::create_directories(fs::path(dir.file(file)).parent_path());
    std::ofstream(dir.file(file)) << text;
}

TEST(LayerCheckTest, TheSourceTreeKeepsTheLayerOrder) {
    RunResult r = RunCheck(CADENZO_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(LayerCheckTest, IncludesAgainstTheLayerOrderAreReportedWithFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* reported;  ///< file:line, or null when the file is fine
    };
    const Case cases[] = {
        {"engine/core/A.h", "#pragma once\n#include \"game/config/GameConfig.h\"\n", "engine/core/A.h:2:"},
        {"engine/core/B.cpp", "#include <services/ads/Ads.h>\n", "engine/core/B.cpp:1:"},
        {"engine/render/C.h", "  #  include \"platform/sdl/GlRenderer.h\"\n", "engine/render/C.h:1:"},
        {"engine/render/D.inl", "\n\n#include \"app/Options.h\"\n", "engine/render/D.inl:3:"},
        {"engine/render/E.cpp", "#include \"../../game/x.h\"\n", "engine/render/E.cpp:1:"},
        {"platform/sdl/F.cpp", "#include \"game/ui/Panel.h\"\n", "platform/sdl/F.cpp:1:"},
        {"platform/sdl/G.h", "#include \"services/bridge/Bridge.h\"\n", "platform/sdl/G.h:1:"},
        // Inside the engine: reflection below scene files and resources, resources below scene files.
        {"engine/resources/N.cpp", "#include \"engine/reflect/FieldType.h\"\n#include \"engine/scene/SceneFile.h\"\n",
         "engine/resources/N.cpp:2:"},
        {"engine/reflect/O.h", "#include \"engine/resources/AssetKinds.h\"\n", "engine/reflect/O.h:1:"},
        {"engine/scene/P.cpp", "#include \"engine/resources/Resources.h\"\n#include \"engine/reflect/FieldType.h\"\n",
         nullptr},
        // What the layers may include, and what only looks like an include.
        {"platform/sdl/H.cpp", "#include \"engine/core/Engine.h\"\n#include <SDL.h>\n", nullptr},
        {"engine/core/I.cpp", "// #include \"game/x.h\"\n/*\n#include \"game/y.h\"\n*/\n#include \"engine/core/J.h\"\n",
         nullptr},
        {"engine/core/K.cpp", "#include \"gameplay/x.h\"\n#include \"apps.h\"\n", nullptr},
        {"game/gameplay/L.cpp", "#include \"services/ads/Ads.h\"\n#include \"engine/core/Engine.h\"\n", nullptr},
        {"engine/core/M.txt", "#include \"game/x.h\"\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh folder for each case keeps an offending file from an earlier case out of this
        // run.
        testing_support::TempDir dir;
        Write(dir, c.file, c.text);
        RunResult r = RunCheck(dir.str());
        if (c.reported) {
            // Exactly 1 is the script's answer for a broken order, so a run that fails for some
            // other reason, such as 127 for a missing bash, does not pass as a report.
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(c.reported), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.status, 0) << r.output;
        }
    }
}

TEST(LayerCheckTest, EveryOffendingIncludeIsListed) {
    testing_support::TempDir dir;
    Write(dir, "engine/a/A.h", "#include \"game/x.h\"\n#include \"engine/y.h\"\n#include \"platform/z.h\"\n");
    Write(dir, "platform/b/B.cpp", "#include \"services/s.h\"\n");
    RunResult r = RunCheck(dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("engine/a/A.h:1:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("engine/a/A.h:2:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("engine/a/A.h:3:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("platform/b/B.cpp:1:"), std::string::npos) << r.output;
}

}  // namespace
