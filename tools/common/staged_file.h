// Output files that appear only when complete: each is written to a
// temporary file in its destination's folder and renamed onto the
// destination at the end, so a run that fails part way, or is interrupted by
// SIGINT, SIGTERM or SIGHUP, leaves no half-written file behind.
//
// A destination that is a symbolic link is written through: the file it
// points to gets the frames and the link stays. A destination that is not a
// regular file, such as a pipe or /dev/null, is written in place: renaming
// onto it would replace the device or pipe itself. An existing file is
// replaced only when the user may write to it and it is not write-protected,
// and it keeps its permissions.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <string>

struct ListedTemporaryFile;

class StagedFile {
public:
    explicit StagedFile(std::string destination);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the temporary file unless it has been committed.
    ~StagedFile();

    const std::string& Destination() const { return destination_; }

    // Creates the temporary file; fails when the destination's folder is
    // missing or not writable, when the destination is a folder, a link to
    // nothing, or a file the user may not replace.
    bool Open(std::string& error);
    std::FILE* File() const { return file_; }
    // Flushes and closes the temporary file, reporting any failed write.
    bool Close(std::string& error);
    // Renames the closed temporary file onto the destination.
    bool Commit(std::string& error);
    // Removes the committed destination again.
    void Retract();

private:
    std::string destination_;  // as given, and named in messages
    std::string target_;       // the file replaced: the destination, links followed
    std::string temporary_;
    ListedTemporaryFile* listed_ = nullptr;
    std::FILE* file_ = nullptr;
    bool inPlace_ = false;
    bool committed_ = false;

    bool OpenInPlace(std::string& error);
    bool OpenTemporary(const struct stat* replaced, std::string& error);
    bool Adopt(int fd, std::string& error);
};

// Commits every closed file in order; when one fails, the ones already
// committed are removed again so that no partial set is left.
bool CommitAll(std::deque<StagedFile>& files, std::string& error);
