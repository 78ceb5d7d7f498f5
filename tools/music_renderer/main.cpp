// music_renderer: turns a text score (content/music/*.score) into a standard MIDI file, which the
// build then renders to audio with a General MIDI soundfont.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/music_renderer/Score.h"

int main(int argc, char** argv) {
    CLI::App app{"Converts a text score into a standard MIDI file"};
    std::string input;
    std::string output;
    bool printDuration = false;
    app.add_option("score", input, "Score file to read")->required()->check(CLI::ExistingFile);
    app.add_option("-o,--output", output, "MIDI file to write")->required();
    app.add_flag("--print-duration", printDuration, "Print the piece's length in seconds");
    CLI11_PARSE(app, argc, argv);

    std::ifstream in(input, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << input << ": cannot read\n";
        return 1;
    }
    const auto parsed = music_renderer::ParseScore(text.str(), input);
    if (!parsed.success) {
        std::cerr << parsed.error << '\n';
        return 1;
    }

    // Written beside the target and renamed, so an interrupted run never leaves a half file that
    // looks up to date to the build.
    const std::string temporary = output + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string midi = music_renderer::WriteMidi(parsed.score);
        out.write(midi.data(), static_cast<std::streamsize>(midi.size()));
        if (!out) {
            std::cerr << temporary << ": cannot write\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::cerr << output << ": cannot write: " << ec.message() << '\n';
        std::remove(temporary.c_str());
        return 1;
    }
    if (printDuration) std::cout << parsed.score.DurationSeconds() << '\n';
    return 0;
}
