// Opens the windowed module on the first call that needs it and forwards to it.

#include "app/WindowedModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace app {
namespace {

struct WindowedModule {
    bool (*displayNamed)() = nullptr;
    int (*run)(const Options*, bool) = nullptr;
    std::string error;
};

const WindowedModule& module() {
    static const WindowedModule loaded = [] {
        WindowedModule m;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string path = (ec ? std::filesystem::path(".") : exe.parent_path()) / kWindowedModuleFile;
        // Bound now, so a module that does not fit this executable fails here with the symbol it
        // misses rather than in the middle of a frame. It stays loaded until the process ends.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            m.error = why ? why : path + ": cannot be opened";
            return m;
        }
        auto abi = reinterpret_cast<int (*)()>(dlsym(handle, "cadenzo_windowed_abi"));
        if (!abi || abi() != kWindowedModuleAbi) {
            m.error = path + ": built for another version of cadenzo";
            return m;
        }
        m.displayNamed = reinterpret_cast<bool (*)()>(dlsym(handle, "cadenzo_windowed_display_named"));
        m.run = reinterpret_cast<int (*)(const Options*, bool)>(dlsym(handle, "cadenzo_windowed_run"));
        if (!m.displayNamed || !m.run) m.error = path + ": the windowed entry points are missing";
        return m;
    }();
    return loaded;
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

int RunWindowed(const Options& o, bool offscreen) {
    const WindowedModule& m = module();
    if (!m.error.empty()) {
        std::cerr << "cadenzo: the windowed mode is not available: " << m.error << "\n";
        return kExitFailed;
    }
    return m.run(&o, offscreen);
}

bool CanOpenWindow() {
    // Without a display named in the environment no window can open: answered without the module.
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) return false;
    const WindowedModule& m = module();
    // A display is named but the module is missing: RunWindowed reports why.
    return m.error.empty() ? m.displayNamed() : true;
}

}  // namespace app
