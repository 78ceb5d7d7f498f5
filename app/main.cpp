// The cadenzo executable: parses the command line, sets up the engine and runs the chosen mode.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "engine/core/Debug.h"

int main(int argc, char** argv) {
    CLI::App app{"Cadenzo: a line-runner rhythm game"};
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Folder for the save record, downloads and the log");
    CLI11_PARSE(app, argc, argv);
    return 0;
}
