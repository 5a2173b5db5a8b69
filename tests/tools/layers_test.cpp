// The layering the build enforces: every #include "..." or #include <...> under src/ from one folder into
// another must be an edge that the layer table cmake/layers.txt allows (the same table links the
// libraries). Both forms count: src/ is a public include folder of every library, so either compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kAnyPlatform = "platform/*";

struct LayerTable {
    std::map<std::string, std::vector<std::string>> uses;  // layer -> layers on its line
    std::vector<std::string> errors;
};

LayerTable ParseTable(std::istream& in) {
    LayerTable t;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const size_t colon = line.find(':');
        std::istringstream name(line.substr(0, colon));
        std::string layer;
        if (colon == std::string::npos || !(name >> layer)) {
            t.errors.push_back("line " + std::to_string(n) + ": expected \"<layer>: <layers>\"");
            continue;
        }
        if (t.uses.count(layer)) t.errors.push_back("line " + std::to_string(n) + ": " + layer + " listed twice");
        std::istringstream rest(line.substr(colon + 1));
        std::vector<std::string>& u = t.uses[layer];
        for (std::string w; rest >> w;) u.push_back(w);
    }
    return t;
}

// "core/value.h" -> "core", "platform/os/os_clock.h" -> "platform/os", "main.cpp" -> "main".
std::string LayerOf(const std::string& path) {
    const size_t a = path.find('/');
    if (a == std::string::npos) return "main";
    const std::string top = path.substr(0, a);
    if (top != "platform") return top;
    const size_t b = path.find('/', a + 1);
    return b == std::string::npos ? top : path.substr(0, b);
}

bool IsPlatform(const std::string& layer) { return layer.rfind("platform/", 0) == 0; }

// The layers `layer` may include: itself and every layer reachable through the table. platformFolders are
// the folders under src/platform that exist (what "platform/*" stands for).
std::set<std::string> Reach(const LayerTable& t, const std::string& layer, const std::vector<std::string>& platformFolders) {
    std::set<std::string> seen{layer};
    std::vector<std::string> todo{layer};
    while (!todo.empty()) {
        const std::string cur = todo.back();
        todo.pop_back();
        auto it = t.uses.find(cur);
        if (it == t.uses.end() && IsPlatform(cur)) it = t.uses.find(kAnyPlatform);
        if (it == t.uses.end()) continue;
        for (const std::string& u : it->second) {
            std::vector<std::string> expanded{u};
            if (u == kAnyPlatform) {
                expanded.clear();
                for (const std::string& p : platformFolders)
                    if (!t.uses.count(p)) expanded.push_back(p);
            }
            for (const std::string& e : expanded)
                if (seen.insert(e).second) todo.push_back(e);
        }
    }
    return seen;
}

bool HasLine(const LayerTable& t, const std::string& layer) {
    return t.uses.count(layer) || (IsPlatform(layer) && t.uses.count(kAnyPlatform));
}

struct IncludeEdge {
    std::string from;  // file, relative to src/
    int line = 0;
    std::string target;  // as written
};

// What is wrong with the edges: one text per include the table does not allow, and per file whose layer
// has no line.
std::vector<std::string> Violations(const LayerTable& t, const std::vector<IncludeEdge>& edges,
                                    const std::vector<std::string>& platformFolders) {
    std::vector<std::string> out;
    std::map<std::string, std::set<std::string>> reach;
    for (const IncludeEdge& e : edges) {
        const std::string a = LayerOf(e.from), b = LayerOf(e.target);
        if (a == b) continue;
        const std::string where = e.from + ":" + std::to_string(e.line) + ": ";
        if (!HasLine(t, a)) {
            out.push_back(where + "layer " + a + " has no line in the table");
            continue;
        }
        auto it = reach.find(a);
        if (it == reach.end()) it = reach.emplace(a, Reach(t, a, platformFolders)).first;
        if (!it->second.count(b)) out.push_back(where + a + " may not include " + b + " (\"" + e.target + "\")");
    }
    return out;
}

// Every #include "x/y" or <x/y> of the sources under root whose first folder is one of root's.
std::vector<IncludeEdge> ScanIncludes(const fs::path& root, size_t* files) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::vector<IncludeEdge> edges;
    *files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".c" && ext != ".hpp" && ext != ".inc") continue;
        ++*files;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        for (int n = 1; std::getline(in, line); ++n) {
            if (!std::regex_search(line, m, kInclude)) continue;
            const std::string target = m[1].matched ? m[1].str() : m[2].str();
            const size_t slash = target.find('/');
            if (slash == std::string::npos) continue;  // beside the including file
            if (!fs::is_directory(root / target.substr(0, slash))) continue;  // not one of ours
            edges.push_back({rel, n, target});
        }
    }
    return edges;
}

TEST(Layers, EveryIncludeUnderSrcIsAnEdgeTheTableAllows) {
    std::ifstream tableFile(QD_SOURCE_DIR "/cmake/layers.txt");
    ASSERT_TRUE(tableFile) << "cmake/layers.txt is missing";
    const LayerTable table = ParseTable(tableFile);
    for (const std::string& e : table.errors) ADD_FAILURE() << "cmake/layers.txt " << e;

    const fs::path src = QD_SOURCE_DIR "/src";
    std::vector<std::string> platformFolders;
    for (const auto& d : fs::directory_iterator(src / "platform"))
        if (d.is_directory()) platformFolders.push_back("platform/" + d.path().filename().string());
    size_t files = 0;
    const std::vector<IncludeEdge> edges = ScanIncludes(src, &files);
    // The scan itself is checked: an empty scan would pass every table.
    ASSERT_GT(files, 50u);
    ASSERT_GT(edges.size(), 100u);

    std::string report;
    for (const std::string& v : Violations(table, edges, platformFolders)) report += v + "\n";
    EXPECT_TRUE(report.empty()) << "Include edges the layer table does not allow (a lower layer reaches a "
                                   "higher one through a hooks struct it declares):\n"
                                << report;
}

TEST(Layers, TheScanReadsBothIncludeForms) {
    const fs::path root = fs::temp_directory_path() / ("layers_scan_" + std::to_string(::getpid()));
    fs::create_directories(root / "core");
    fs::create_directories(root / "runner");
    std::ofstream(root / "core" / "a.cpp") << "#include <runner/options.h>\n"
                                              "#  include \"runner/consoles.h\"\n"
                                              "#include <vector>\n"
                                              "#include <sys/stat.h>\n";
    size_t files = 0;
    const std::vector<IncludeEdge> edges = ScanIncludes(root, &files);
    fs::remove_all(root);
    EXPECT_EQ(files, 1u);
    ASSERT_EQ(edges.size(), 2u);  // the library headers are not ours
    EXPECT_EQ(edges[0].target, "runner/options.h");
    EXPECT_EQ(edges[0].line, 1);
    EXPECT_EQ(edges[1].target, "runner/consoles.h");
}

TEST(Layers, TheRulesOfTheTable) {
    std::istringstream text(
        "# comment\n"
        "platform/os:\n"
        "platform/*: platform/os\n"
        "core: platform/os\n"
        "runner: core platform/window\n"
        "gfx: core platform/gpu\n"
        "lib: runner\n"
        "game: lib absent\n"
        "absent: gfx\n"
        "app: game\n");
    const LayerTable t = ParseTable(text);
    EXPECT_TRUE(t.errors.empty());
    const std::vector<std::string> platform = {"platform/os", "platform/window", "platform/gpu", "platform/pads"};
    const struct { const char* from; const char* target; bool allowed; } cases[] = {
        {"core/a.cpp", "platform/os/os_clock.h", true},
        {"core/a.cpp", "platform/window/w.h", false},   // only what its line reaches
        {"core/a.cpp", "runner/timing.h", false},       // upward
        {"gfx/a.cpp", "runner/window.h", false},        // sideways
        {"runner/a.cpp", "gfx/frame.h", false},
        {"lib/a.cpp", "core/value.h", true},            // through runner
        {"lib/a.cpp", "platform/os/os_env.h", true},
        {"lib/a.cpp", "gfx/frame.h", false},
        {"game/a.cpp", "gfx/frame.h", true},            // through a layer with no folder yet
        {"app/app.cpp", "platform/gpu/gpu_device.h", true},
        {"platform/pads/p.cpp", "platform/os/os_log.h", true},  // the wildcard line
        {"platform/gpu/g.cpp", "platform/window/w.h", false},
        {"platform/os/o.cpp", "core/console.h", false},
        {"main.cpp", "app/app.h", false},               // "main" has no line here
    };
    for (const auto& c : cases) {
        const std::vector<std::string> v = Violations(t, {{c.from, 1, c.target}}, platform);
        EXPECT_EQ(v.empty(), c.allowed) << c.from << " -> " << c.target << (v.empty() ? "" : ": " + v[0]);
    }
    std::istringstream bad("core platform/os\ncore:\ncore:\n");
    EXPECT_EQ(ParseTable(bad).errors.size(), 2u);  // no colon; listed twice
}

}  // namespace
