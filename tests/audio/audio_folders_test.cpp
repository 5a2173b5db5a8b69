// The audio layer is three systems in three folders: the AL-shaped library (audio/al), the newer engine
// (audio/engine) and the legacy sound system (audio/legacy); what chooses between the two systems sits at
// the top of audio/. The library uses neither system, the two systems never use each other, no units of
// the layer (a .h/.cpp pair) include one another in a ring, and outside the library only its public header
// (al_library.h) is included: its other headers are its insides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An include of one audio file by another, both relative to src/ ("audio/engine/audio_ogg.cpp").
struct AudioInclude {
    std::string from, to;
};

// "audio/engine/audio_ogg.h" -> "engine"; a file at the top of audio/ -> "".
std::string FolderOf(const std::string& path) {
    const size_t a = path.find('/');
    const size_t b = path.find('/', a + 1);
    return b == std::string::npos ? "" : path.substr(a + 1, b - a - 1);
}

// A unit is its file pair: the path without its extension.
std::string UnitOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

// The folders each folder may include beside itself.
bool FolderMayUse(const std::string& from, const std::string& to) {
    if (from == to || from.empty()) return true;
    if (to == "al") return from == "engine" || from == "legacy";
    return false;
}

// A header of the library other than the one the rest of the runner includes.
bool IsLibraryInside(const std::string& path) {
    return path.rfind("audio/al/", 0) == 0 && path != "audio/al/al_library.h";
}

// What is wrong with the includes: one text per include across folders that the rule forbids, and one per
// ring of units ("a -> b -> a").
std::vector<std::string> Faults(const std::vector<AudioInclude>& includes) {
    std::vector<std::string> out;
    std::map<std::string, std::set<std::string>> uses;
    for (const AudioInclude& i : includes) {
        if (!FolderMayUse(FolderOf(i.from), FolderOf(i.to))) out.push_back(i.from + " includes " + i.to);
        if (IsLibraryInside(i.to) && i.from.rfind("audio/al/", 0) != 0)
            out.push_back(i.from + " includes " + i.to + ", inside the library");
        if (UnitOf(i.from) != UnitOf(i.to)) uses[UnitOf(i.from)].insert(UnitOf(i.to));
    }
    // Depth-first walk; a unit met again while on the path closes a ring.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& u) {
        state[u] = 1;
        path.push_back(u);
        for (const std::string& next : uses[u]) {
            if (state[next] == 1) {
                std::string ring;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) ring += *it + " -> ";
                out.push_back(ring + next);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[u] = 2;
    };
    for (const auto& [unit, targets] : uses)
        if (state[unit] == 0) visit(unit);
    return out;
}

// The includes of audio headers by the files below `folder` of src/.
std::vector<AudioInclude> ScanIncludes(const fs::path& src, const fs::path& folder) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"(audio/[^"]+)")re");
    std::vector<AudioInclude> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(src / folder)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string from = fs::relative(e.path(), src).generic_string();
        std::ifstream in(e.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (line.find("#") != std::string::npos && std::regex_search(line, m, kInclude)) out.push_back({from, m[1]});
    }
    return out;
}

TEST(AudioFolders, TheSystemsStayApartAndNoUnitsFormARing) {
    const std::vector<AudioInclude> includes = ScanIncludes(QD_SOURCE_DIR "/src", "audio");
    ASSERT_GT(includes.size(), 40u);
    for (const std::string& fault : Faults(includes)) ADD_FAILURE() << fault;
}

TEST(AudioFolders, TheRestOfTheRunnerIncludesOnlyTheLibrarysPublicHeader) {
    size_t libraryIncludes = 0;
    for (const AudioInclude& i : ScanIncludes(QD_SOURCE_DIR "/src", ".")) {
        if (i.to.rfind("audio/al/", 0) == 0) ++libraryIncludes;
        EXPECT_FALSE(IsLibraryInside(i.to) && i.from.rfind("audio/al/", 0) != 0)
            << i.from << " includes " << i.to << ", inside the library";
    }
    EXPECT_GT(libraryIncludes, 10u);
}

TEST(AudioFolders, TheCheckFindsEachKindOfFault) {
    struct Case {
        std::vector<AudioInclude> includes;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {{{"audio/al/a.cpp", "audio/al/b.h"}, {"audio/engine/e.cpp", "audio/al/al_library.h"}, {"audio/top.cpp", "audio/legacy/l.h"}},
         {}},
        {{{"audio/al/a.cpp", "audio/engine/e.h"}}, {"audio/al/a.cpp includes audio/engine/e.h"}},
        {{{"audio/engine/e.cpp", "audio/legacy/l.h"}, {"audio/legacy/l.cpp", "audio/engine/e.h"}},
         {"audio/engine/e.cpp includes audio/legacy/l.h", "audio/legacy/l.cpp includes audio/engine/e.h",
          "audio/engine/e -> audio/legacy/l -> audio/engine/e"}},
        {{{"audio/engine/e.cpp", "audio/al/al_records.h"}, {"audio/al/a.cpp", "audio/al/al_records.h"},
          {"audio/legacy/l.cpp", "audio/al/al_library.h"}, {"audio/top.cpp", "audio/al/al_mixer.h"}},
         {"audio/engine/e.cpp includes audio/al/al_records.h, inside the library",
          "audio/top.cpp includes audio/al/al_mixer.h, inside the library"}},
        {{{"audio/engine/a.cpp", "audio/engine/b.h"}, {"audio/engine/b.cpp", "audio/engine/c.h"},
          {"audio/engine/c.cpp", "audio/engine/a.h"}, {"audio/engine/a.cpp", "audio/engine/a.h"}},
         {"audio/engine/a -> audio/engine/b -> audio/engine/c -> audio/engine/a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Faults(c.includes), c.faults);
}

}  // namespace
