// bundler: packs a content folder into an asset bundle the game loads from bytes.
//   bundler --name minuet --in build/levels/minuet --out build/bundles/minuet

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "engine/resources/AssetBundleWriter.h"

int main(int argc, char** argv) {
    CLI::App cli{"Packs every file below a folder into an asset bundle (a zip archive with a manifest)."};
    std::string name;
    std::string in;
    std::string out;
    cli.add_option("--name", name, "The bundle's name (levels use their name in lower case)")->required();
    cli.add_option("--in", in, "The folder to pack")->required()->check(CLI::ExistingDirectory);
    cli.add_option("--out", out, "The bundle file to write")->required();
    CLI11_PARSE(cli, argc, argv);

    engine::AssetBundleWriteResult r = engine::AssetBundleWriter::Write(name, in, out);
    if (!r) {
        std::cerr << "bundler: " << r.error << "\n";
        return 1;
    }
    std::cout << "bundler: " << out << ": bundle '" << name << "', " << r.files << " files\n";
    return 0;
}
