/*
 * Reads a line-based template text into JSON documents and RGBA textures, and packs such a texture
 * as PNG. BuildTemplates makes one Parser for one run, and Run hands each line that has words to
 * Directive, which checks it fully and then adds to the open template or appends a texture. Parts
 * are gathered in a flat list and hung below their parents when Close runs, at the next template
 * or texture line or at the end of the text. The first failure stops the run and leaves the caller
 * just a message.
 */
#include "tools/level_gen/Templates.h"

#include <array>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tools/level_gen/Chart.h"

namespace level_gen {
namespace {

std::vector<std::string> words(std::string_view line) { return SplitWords(line); }

/// Transforms beyond this are typing errors (and would not survive the file's rounding).
constexpr double kMaxCoordinate = 1000;

std::optional<Shape> ParseShape(const std::string& name) {
    static const std::map<std::string, Shape> shapes{{"Cube", Shape::Cube},         {"Sphere", Shape::Sphere},
                                                     {"Cylinder", Shape::Cylinder}, {"Capsule", Shape::Capsule},
                                                     {"Plane", Shape::Plane},       {"Quad", Shape::Quad}};
    auto it = shapes.find(name);
    if (it == shapes.end()) return std::nullopt;
    return it->second;
}

/// "#RRGGBB" as bytes, or nullopt.
std::optional<std::array<uint8_t, 3>> ParseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<uint8_t, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        for (int j = 0; j < 2; ++j) {
            // Lower case first, so that the one 'a' + 10 offset below serves both cases of hex
            // digit.
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1 + 2 * i + j])));
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // For "#F4A340" the first byte is built as 15, then 15 * 16 + 4 = 244.
            value = value * 16 +
                    static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        }
        rgb[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    return rgb;
}

/// Whether pixel (x, y) of a `size` square pattern takes the second colour.
bool Pattern(const std::string& pattern, int x, int y, int size) {
    // Size 16 gives cells of 4 pixels. The floor of 2 keeps the divisor above zero for sizes 2 and
    // 3, where size / 4 is 0.
    const int cell = std::max(2, size / 4);
    if (pattern == "stripes") return ((x + y) / cell) % 2 == 1;
    if (pattern == "checks") return (x / cell + y / cell) % 2 == 1;
    if (pattern == "dots") {
        // One dot sits in each tile of 2 * cell pixels, measured from pixel centres so that it is
        // symmetric: with cell 4, x % 8 runs from -3.5 to 3.5 around the middle.
        const double cx = (x % (2 * cell)) - cell + 0.5, cy = (y % (2 * cell)) - cell + 0.5;
        return cx * cx + cy * cy < 0.4 * cell * cell;
    }
    // waves
    const double wave = size / 4.0 + size / 8.0 * std::sin(2 * kPi * x / size);
    // The wave moves between size / 8 and 3 * size / 8, so adding size keeps fmod's argument
    // positive. For size 16 at x = 0 the wave is 4, and rows 4 to 7 and 12 to 15 take the second
    // colour.
    return std::fmod(y - wave + size, size / 2.0) < size / 4.0;
}

// Good for a single Run, since the result is moved out at the end. A helper that fails has already
// stored its message through Error, so callers just pass the failure up.
class Parser {
public:
    Parser(std::string source, EngineSupport& engine) : source_(std::move(source)), engine_(engine) {}

    TemplatesResult Run(std::string_view text) {
        // The source name goes along because this message is stored as it comes, without the
        // prefix Error adds.
        if (auto bad = TextError(text, source_)) {
            result_.error = *bad;
            return Fail();
        }
        std::istringstream lines{std::string(text)};
        std::string line;
        while (std::getline(lines, line)) {
            // Lines without words count too, so that messages show the line number an editor
            // shows.
            ++line_;
            const std::vector<std::string> w = words(line);
            if (!w.empty() && !Directive(w)) return Fail();
        }
        // The last template has no later line to end it and would be missing from the result
        // without this.
        if (!Close()) return Fail();
        result_.success = true;
        // A field is not moved implicitly on return, and without the move all documents and pixels
        // would be copied.
        return std::move(result_);
    }

private:
    // An empty parent means directly below the top object. Part names are words and so not empty,
    // which keeps the two cases apart.
    struct Part {
        std::string name, parent;
        Json object;
    };

    // Returns false so that a caller can report and fail in one statement.
    bool Error(const std::string& message) {
        result_.error = source_ + ":" + std::to_string(line_) + ": " + message;
        return false;
    }
    // Starts from a fresh result, so templates and textures finished before the error are dropped.
    TemplatesResult Fail() {
        TemplatesResult r;
        r.error = result_.error;
        return r;
    }

    /// Reads key=value words from `from` into `keys`.
    bool Keys(const std::vector<std::string>& w, size_t from, std::map<std::string, std::string>& keys) {
        if (auto bad = ReadKeyValues(w, from, keys)) return Error(*bad);
        return true;
    }

    /// An object named `name` with the transform the keys give.
    std::optional<Json> Placed(const std::string& name, std::map<std::string, std::string>& keys) {
        // A key left out keeps its default, which for scale is 1 on each axis. Keys that are used
        // get erased, so that the caller can report whatever remains as unknown.
        Vec3 v[3] = {{}, {}, {1, 1, 1}};
        const char* names[3] = {"pos", "rot", "scale"};
        for (int i = 0; i < 3; ++i) {
            auto it = keys.find(names[i]);
            if (it == keys.end()) continue;
            auto parsed = ParseVec3(it->second);
            // The comma drops Error's bool, so that the caller gets an empty optional.
            if (!parsed) return Error(std::string(names[i]) + " must be x,y,z"), std::nullopt;
            for (double c : {parsed->x, parsed->y, parsed->z})
                if (std::fabs(c) > kMaxCoordinate)
                    return Error(std::string(names[i]) + "'s components must lie between -1000 and 1000"), std::nullopt;
            v[i] = *parsed;
            keys.erase(it);
        }
        return Object(name, v[0], v[1], v[2]);
    }

    // Needs at least one word, which Run makes sure of.
    bool Directive(const std::vector<std::string>& w) {
        if (w[0] == "template") {
            // This must come before path_ and openLine_ change, because Close files the previous
            // template under them.
            if (!Close()) return false;
            if (w.size() < 2) return Error("template takes a resource path");
            path_ = w[1];
            if (!OutputPath(path_, "template")) return false;
            std::map<std::string, std::string> keys;
            if (!Keys(w, 2, keys)) return false;
            // "Line/Tail2" gives "Tail2". Without a slash rfind returns npos, which plus 1 wraps
            // to 0 and so gives the whole path.
            auto root = Placed(path_.substr(path_.rfind('/') + 1), keys);
            if (!root) return false;
            // A colour without a shape stays in keys and is refused below as an unknown key.
            if (keys.count("shape")) {
                auto shape = ParseShape(keys["shape"]);
                if (!shape) return Error("unknown shape '" + keys["shape"] + "'");
                const std::string colour = keys.count("colour") ? keys["colour"] : "#FFFFFF";
                if (!ParseColour(colour)) return Error("colours are #RRGGBB");
                engine_.AddVisual(*root, *shape, colour);
                keys.erase("shape");
                keys.erase("colour");
            }
            if (!keys.empty()) return Error("unknown key '" + keys.begin()->first + "'");
            root_ = std::move(*root);
            open_ = true;
            // Remembered now, because line_ has moved on by the time Close stores the template.
            openLine_ = line_;
            return true;
        }
        if (w[0] == "part") {
            if (!open_) return Error("a part belongs to a template");
            if (w.size() < 4) return Error("part takes a name, a shape (or 'particles') and a colour");
            const std::string& name = w[1];
            // The insert both tests the name and reserves it.
            if (!names_.insert(name).second) return Error("a template has one part named '" + name + "'");
            if (!ParseColour(w[3])) return Error("colours are #RRGGBB");
            std::map<std::string, std::string> keys;
            if (!Keys(w, 4, keys)) return false;
            Part part;
            part.name = name;
            if (keys.count("parent")) {
                part.parent = keys["parent"];
                // The part's own name is already in names_, so it is excluded separately. As a
                // parent must come earlier, parts cannot form a cycle and Attach's recursion ends.
                if (!names_.count(part.parent) || part.parent == name)
                    return Error("the parent '" + part.parent + "' is not an earlier part");
                keys.erase("parent");
            }
            auto object = Placed(name, keys);
            if (!object) return false;
            // A burst's own count, speed, size and life (seconds), where the default one does not fit.
            double burst[4] = {30, 4.0, 0.25, 0.5};
            // These keys are taken for particles alone, so "count=5" on a Cube reaches the
            // unknown-key test below.
            if (w[2] == "particles") {
                const std::pair<const char*, double> limits[] = {
                    {"count", 500}, {"speed", 100}, {"size", 10}, {"life", 10}};
                for (size_t i = 0; i < std::size(limits); ++i) {
                    auto it = keys.find(limits[i].first);
                    if (it == keys.end()) continue;
                    auto v = ParseNumber(it->second);
                    // Index 0 is the count, which must also be whole: count=2.5 is refused while
                    // size=2.5 passes.
                    if (!v || *v <= 0 || *v > limits[i].second || (i == 0 && *v != std::floor(*v))) {
                        // A stream prints the limit as "500", where std::to_string would give
                        // "500.000000".
                        std::ostringstream most;
                        most << limits[i].second;
                        return Error(std::string(limits[i].first) + " must be positive and at most " + most.str());
                    }
                    burst[i] = *v;
                    keys.erase(it);
                }
            }
            if (!keys.empty()) return Error("unknown key '" + keys.begin()->first + "'");
            if (w[2] == "particles") {
                // The cast of burst[0] loses nothing, as it is the default 30 or was checked to be
                // whole.
                AddComponent(*object,
                             engine_.Engine("ParticleSystem", Json{{"loop", false},
                                                                   {"duration", 0.3},
                                                                   {"startLifetime", burst[3]},
                                                                   {"startSpeed", burst[1]},
                                                                   {"startSize", burst[2]},
                                                                   {"startColor", w[3]},
                                                                   {"playOnAwake", false},
                                                                   {"rateOverTime", 0.0},
                                                                   {"burstCount", static_cast<int>(burst[0])}}));
            } else {
                auto shape = ParseShape(w[2]);
                if (!shape) return Error("unknown shape '" + w[2] + "'");
                engine_.AddVisual(*object, *shape, w[3]);
            }
            part.object = std::move(*object);
            // Kept flat for now; Close builds the tree.
            parts_.push_back(std::move(part));
            return true;
        }
        if (w[0] == "texture") {
            // This ends the open template, so a part after a texture line needs a new template
            // line first.
            if (!Close()) return false;
            if (w.size() != 6) return Error("texture takes a path, a size, a pattern and two colours");
            TextureFile t;
            t.path = w[1];
            t.line = line_;
            if (!OutputPath(t.path, "texture")) return false;
            auto size = ParseNumber(w[2]);
            if (!size || *size < 2 || *size > 256 || *size != std::floor(*size))
                return Error("texture sizes are 2 to 256");
            t.size = static_cast<int>(*size);
            static const std::set<std::string> patterns{"stripes", "checks", "dots", "waves"};
            // Must list the names Pattern knows, because Pattern draws anything else as waves.
            if (!patterns.count(w[3])) return Error("patterns are stripes, checks, dots and waves");
            auto a = ParseColour(w[4]), b = ParseColour(w[5]);
            if (!a || !b) return Error("colours are #RRGGBB");
            // Rows go from the top of the array down, four bytes a pixel, so size 16 gives 1024
            // bytes. EncodePng relies on this layout.
            for (int y = 0; y < t.size; ++y)
                for (int x = 0; x < t.size; ++x) {
                    const auto& c = Pattern(w[3], x, y, t.size) ? *b : *a;
                    t.rgba.insert(t.rgba.end(), {c[0], c[1], c[2], 255});
                }
            result_.textures.push_back(std::move(t));
            return true;
        }
        return Error("unknown directive '" + w[0] + "'");
    }

    /// A path something is written to (below the output folder), written once.
    bool OutputPath(const std::string& path, const char* what) {
        if (auto why = UnsafePath(path)) return Error(std::string("the ") + what + " path '" + path + "' " + *why);
        // The kind is part of the entry, so a template and a texture may share a path but two of a
        // kind may not.
        if (!written_.insert(std::string(what) + " " + path).second)
            return Error(std::string("the ") + what + " '" + path + "' is written twice");
        return true;
    }

    // Fills each child with its own descendants before handing it on. With Ball, Eye (parent=Ball)
    // and Hat, the top object gets Ball holding Eye, then Hat. A part has one parent, so its
    // object is moved out once.
    void Attach(Json& node, const std::string& name) {
        for (Part& p : parts_) {
            if (p.parent != name) continue;
            Json child = std::move(p.object);
            Attach(child, p.name);
            AddChild(node, std::move(child));
        }
    }

    // Does nothing when no template is open, so callers need not ask. Part names are cleared for
    // the next template, while written_ stays, as paths must be unique in the whole text.
    bool Close() {
        if (!open_) return true;
        Attach(root_, "");
        Json doc = Json::object();
        doc["version"] = 1;
        doc["objects"] = Json::array({std::move(root_)});
        result_.templates.push_back({path_, std::move(doc), openLine_});
        parts_.clear();
        names_.clear();
        open_ = false;
        return true;
    }

    std::string source_;
    // Held by reference, so the caller's engine must outlive the parser.
    EngineSupport& engine_;
    TemplatesResult result_;
    int line_ = 0;
    bool open_ = false;
    int openLine_ = 0;
    std::set<std::string> written_;
    std::string path_;
    Json root_;
    std::vector<Part> parts_;
    std::set<std::string> names_;
};

}  // namespace

TemplatesResult BuildTemplates(std::string_view text, const std::string& sourceName, EngineSupport& engine) {
    return Parser(sourceName, engine).Run(text);
}

bool EncodePng(const TextureFile& texture, std::string* png) {
    png->clear();
    // Without captures the lambda converts to the plain function pointer the library takes, so the
    // string travels through context. It appends because the data may come in several pieces.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The last argument is the length of a row in bytes, and rgba must hold size rows of that
    // length.
    return stbi_write_png_to_func(append, png, texture.size, texture.size, 4, texture.rgba.data(), texture.size * 4) !=
           0;
}

}  // namespace level_gen
