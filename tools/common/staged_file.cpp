#include "tools/common/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tools/common/temporary_files.h"

namespace {

// Short, so that a destination name of any valid length still works.
constexpr char TemporaryName[] = ".glorp-XXXXXX";

std::string Reason(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

// Replaces only what the user could write to, as cp does, and keeps a file
// with no write permission at all as it is even for root, who could: such a
// mode is a deliberate write protection.
bool MayReplace(const std::string& path, const struct stat& existing, std::string& error) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = Reason(path, errno);
        return false;
    }
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        error = "cannot write '" + path + "': it is write-protected (no write permission)";
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

StagedFile::StagedFile(std::string destination) : destination_(std::move(destination)) {}

StagedFile::~StagedFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (listed_ != nullptr) {
        SignalsHeldOff held;
        unlink(temporary_.c_str());
        UnlistTemporaryFile(listed_);
    }
}

bool StagedFile::Open(std::string& error) {
    struct stat entry {};
    if (lstat(destination_.c_str(), &entry) != 0) {
        if (errno != ENOENT) {
            error = Reason(destination_, errno);
            return false;
        }
        target_ = destination_;
        return OpenTemporary(nullptr, error);
    }
    struct stat existing {};
    if (stat(destination_.c_str(), &existing) != 0) {
        // Like cp, no file is made where a link points to nothing.
        error = "cannot write '" + destination_ + "': it is a symbolic link to nothing";
        return false;
    }
    if (S_ISDIR(existing.st_mode)) {
        error = Reason(destination_, EISDIR);
        return false;
    }
    if (!S_ISREG(existing.st_mode)) {
        return OpenInPlace(error);
    }
    if (!MayReplace(destination_, existing, error)) {
        return false;
    }
    target_ = destination_;
    if (S_ISLNK(entry.st_mode)) {
        char* resolved = realpath(destination_.c_str(), nullptr);
        if (resolved == nullptr) {
            error = Reason(destination_, errno);
            return false;
        }
        target_ = resolved;
        std::free(resolved);
    }
    return OpenTemporary(&existing, error);
}

bool StagedFile::OpenInPlace(std::string& error) {
    int fd = open(destination_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(destination_, errno);
        return false;
    }
    inPlace_ = true;
    return Adopt(fd, error);
}

// The temporary file sits beside the file it will replace, so the final
// rename stays within one file system.
bool StagedFile::OpenTemporary(const struct stat* replaced, std::string& error) {
    std::string name = FolderOf(target_) + "/" + TemporaryName;
    int fd = -1;
    {
        SignalsHeldOff held;
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error = Reason(destination_, errno);
            return false;
        }
        temporary_ = name;
        listed_ = ListTemporaryFile(temporary_);
    }
    mode_t mode = NewFileMode();
    if (replaced != nullptr) {
        mode = replaced->st_mode & 0777;
        // Keeps the owner and group where the user may give them; a file of
        // the user's own in a shared folder becomes the user's otherwise.
        [[maybe_unused]] int kept = fchown(fd, replaced->st_uid, replaced->st_gid);
    }
    if (fchmod(fd, mode) != 0) {
        error = Reason(destination_, errno);
        close(fd);
        return false;
    }
    return Adopt(fd, error);
}

bool StagedFile::Adopt(int fd, std::string& error) {
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        error = Reason(destination_, errno);
        close(fd);
        return false;
    }
    return true;
}

bool StagedFile::Close(std::string& error) {
    bool failed = std::ferror(file_) != 0;
    int closeError = std::fclose(file_) != 0 ? errno : 0;
    file_ = nullptr;
    if (failed || closeError != 0) {
        error = Reason(destination_, closeError != 0 ? closeError : EIO);
        return false;
    }
    return true;
}

bool StagedFile::Commit(std::string& error) {
    if (!inPlace_) {
        SignalsHeldOff held;
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = Reason(destination_, errno);
            return false;
        }
        UnlistTemporaryFile(listed_);
        listed_ = nullptr;
    }
    committed_ = true;
    return true;
}

void StagedFile::Retract() {
    if (committed_ && !inPlace_) {
        unlink(target_.c_str());
    }
}

bool CommitAll(std::deque<StagedFile>& files, std::string& error) {
    // A signal waits until the whole set is in place or none of it is.
    SignalsHeldOff held;
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (!file->Commit(error)) {
            for (auto done = files.begin(); done != file; ++done) {
                done->Retract();
            }
            return false;
        }
    }
    return true;
}
