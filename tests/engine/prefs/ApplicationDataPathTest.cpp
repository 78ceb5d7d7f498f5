/*
 * Checks how the default data folder is derived from XDG_DATA_HOME and HOME, and that an explicit
 * path replaces it. Each case sets the environment before it resets the path to empty, because the
 * folder is worked out at the next use. The final reset keeps later tests from using a folder that
 * is removed with this one.
 */
#include "engine/core/Application.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using engine::Application;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Sets (or, given null, removes) an environment variable and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, as the pointer from getenv may not survive the setenv below.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ApplicationDataPathTest, ComesFromTheEnvironmentUnlessOverridden) {
    TempDir xdg, home, custom;
    const std::string xdgPath = xdg.str(), homePath = home.str();
    ScopedEnv homeEnv("HOME", homePath.c_str());
    struct Case {
        const char* xdgDataHome;
        std::string expected;
    };
    // Unset, empty and relative values of XDG_DATA_HOME fall back to HOME.
    const Case cases[] = {
        {xdgPath.c_str(), xdgPath + "/cadenzo"},
        {nullptr, home.str() + "/.local/share/cadenzo"},
        {"", home.str() + "/.local/share/cadenzo"},
        {"relative/share", home.str() + "/.local/share/cadenzo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "(unset)");
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
        Application::SetPersistentDataPath("");  // back to the default, resolved at next use
        EXPECT_EQ(Application::persistentDataPath(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_TRUE(fs::exists(c.expected + "/cadenzo.log"));  // the log follows the folder
    }

    ScopedEnv xdgEnv("XDG_DATA_HOME", xdgPath.c_str());
    // The folder is created on demand, and the path is reported without its trailing slash.
    Application::SetPersistentDataPath(custom.str() + "/data/");
    EXPECT_EQ(Application::persistentDataPath(), custom.str() + "/data");
    EXPECT_TRUE(fs::is_directory(custom.file("data")));
    EXPECT_TRUE(fs::exists(custom.file("data/cadenzo.log")));

    Application::SetPersistentDataPath("");
}

}  // namespace
