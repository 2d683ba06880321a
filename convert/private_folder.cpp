/*
 * Gives each process its own temporary folder, made by mkdtemp under an absolute TMPDIR or else
 * /tmp, after removing the prefixed folders this user owns whose pid no longer names a live
 * process.
 */
#include "convert/private_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr char FolderPrefix[] = "glorp-picture-";

fs::path TemporaryBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && base[0] == '/' ? fs::path(base) : fs::path("/tmp");
}

// Only this user's, and only those whose process no longer exists.
void RemoveAbandonedFolders(const fs::path& base) {
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, failed)) {
        const std::string name = entry.path().filename().string();
        struct stat status {};
        // lstat does not follow links, so a link with the prefix fails the directory test and is
        // skipped.
        if (!name.starts_with(FolderPrefix) || lstat(entry.path().c_str(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + std::strlen(FolderPrefix), nullptr, 10);
        // Signal 0 only probes, and only ESRCH means the process is gone; EPERM, a live process of
        // another user, keeps the folder. A name whose digits do not parse gives pid 0 and is
        // kept.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), failed);
        }
    }
}

}  // namespace

std::string MakePrivateFolder(std::string& error) {
    const fs::path base = TemporaryBase();
    RemoveAbandonedFolders(base);
    std::string name = (base / (FolderPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) {
        error =
            "cannot make a temporary folder in '" + base.string() + "': " + std::strerror(errno);
        return "";
    }
    return name;
}
