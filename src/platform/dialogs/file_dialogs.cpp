/*
 * Turns the script library's filter, start name and folder into zenity arguments, runs zenity
 * until it closes and hands back the chosen path. Open and save share one routine, which blocks
 * the caller throughout and writes the result only on success. A save name typed without an
 * extension gets one from the filter.
 */
#include "platform/dialogs/file_dialogs.h"

#include "platform/dialogs/zenity.h"

// Cuts at each '|', then pairs neighbours: "Images|*.png;*.jpg|All" gives {"Images",
// "*.png;*.jpg"} and {"All", ""}.
std::vector<std::pair<std::string, std::string>> FileDialog_FilterPairs(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter) return out;
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = filter;; ++p) {
        if (*p == '|' || *p == '\0') {
            parts.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    // An empty filter still yields one empty part, which would otherwise become a blank filter
    // entry.
    if (parts.size() == 1 && parts[0].empty()) return out;
    for (size_t i = 0; i < parts.size(); i += 2) out.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : ""});
    return out;
}

// For "Images|*.png;*.jpg" this returns "png;*.jpg", not "png"; the save path relies on the
// leftover ';' to see that the choice is ambiguous.
std::string FileDialog_SaveDefaultExtension(const char* filter) {
    if (!filter) return "";
    const std::string f = filter;
    const size_t bar = f.find('|');
    if (bar == std::string::npos) return "";
    const size_t end = f.find('|', bar + 1);
    const std::string pattern = f.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    const size_t dot = pattern.find('.');
    return dot == std::string::npos ? "" : pattern.substr(dot + 1);
}

namespace {
// zenity runs as its own process, so the runner's current folder is never changed by browsing.
bool Run(bool save, const char* filter, const char* name, const char* directory, const char* title,
         std::string* path) {
    if (!Zenity_Available()) return false;
    std::vector<std::string> args = {"--file-selection"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (title && *title) args.push_back(std::string("--title=") + title);
    std::string start = directory && *directory ? std::string(directory) : std::string();
    // The slash keeps folder and name apart, and with no name it makes zenity open inside the
    // folder.
    if (!start.empty() && start.back() != '/') start += '/';
    start += name ? name : "";
    if (!start.empty()) args.push_back("--filename=" + start);
    for (const auto& [description, patterns] : FileDialog_FilterPairs(filter)) {
        std::string list = patterns;
        // zenity separates patterns with spaces, so "*.png;*.jpg" is passed as "*.png *.jpg".
        for (char& c : list)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + description + " | " + list);
    }
    ZenityJob job;
    if (!Zenity_Start(args, &job)) return false;
    Zenity_Wait(&job, nullptr);
    if (job.exitCode != 0) return false;
    std::string s = job.output;
    // zenity ends its answer with a newline that is not part of the path.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (s.empty()) return false;
    const size_t slash = s.rfind('/');
    // The search starts after the last slash, so the dot in "/my.games/save" does not count as an
    // extension.
    if (save && s.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
        // No extension typed: the filter's first one, when it names a single plain extension.
        const std::string ext = FileDialog_SaveDefaultExtension(filter);
        if (!ext.empty() && ext.find_first_of(";*?") == std::string::npos) s += "." + ext;
    }
    *path = s;
    return true;
}
}  // namespace

bool Dialog_GetOpenFileName(const char* filter, const char* name, const char* directory, const char* title,
                            std::string* path) {
    return Run(false, filter, name, directory, title, path);
}
bool Dialog_GetSaveFileName(const char* filter, const char* name, const char* directory, const char* title,
                            std::string* path) {
    return Run(true, filter, name, directory, title, path);
}
