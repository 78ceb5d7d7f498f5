// atlas_packer: packs the pictures of a UI atlas (SVG sources rendered to PNG) into one atlas picture,
// its index and one sprite reference per sprite, in the resources folder.
//   atlas_packer --svg-dir content/ui/Kit --png-dir build/content/ui/Kit --atlas UI/Kit --out build/resources

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "AtlasPacker.h"

int main(int argc, char** argv) {
    CLI::App cli{"Packs every SVG's rendered PNG of a folder into one atlas with a JSON index."};
    std::string svgDir;
    std::string pngDir;
    atlas_packer::Outputs outputs;
    cli.add_option("--svg-dir", svgDir, "The folder of SVG sources (sizes, borders and pivots)")->required();
    cli.add_option("--png-dir", pngDir, "The folder of the PNGs rendered from them, same names")->required();
    cli.add_option("--atlas", outputs.atlas, "The atlas's resource path, e.g. UI/Kit")->required();
    cli.add_option("--out", outputs.outDir, "The resources folder")->required();
    cli.add_option("--padding", outputs.padding, "Pixels around each sprite")->check(CLI::Range(0, 16));
    cli.add_option("--max-size", outputs.maxSize, "Largest atlas side in pixels")->check(CLI::Range(64, 8192));
    CLI11_PARSE(cli, argc, argv);

    std::vector<atlas_packer::SpriteImage> sprites;
    std::string error;
    if (!atlas_packer::ReadSprites(svgDir, pngDir, &sprites, &error) ||
        !atlas_packer::WriteAtlas(sprites, outputs, &error)) {
        std::cerr << "atlas_packer: " << error << "\n";
        return 1;
    }
    std::cout << "atlas_packer: " << outputs.atlas << ": " << sprites.size() << " sprites\n";
    return 0;
}
