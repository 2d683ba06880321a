// Drives the glorp-frames program as a user would and inspects what it leaves
// on disk: exit status, messages, and the raw, PNG and GIF files read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect.h"
#include "tests/support/image_readers.h"

// The spawned program receives the test runner's own environment, passed to posix_spawn in Start.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One frame is 640 x 480 palette indices of one byte each; raw output is the frames laid end to
// end.
constexpr std::size_t FrameSize = 640 * 480;
// A picture file: a 10-byte header, 256 three-byte palette entries (768 bytes) and 256 x 256 pixel
// bytes (65536), 66314 bytes in all.
constexpr std::size_t PictureSize = 10 + 768 + 65536;

using Bytes = std::vector<std::uint8_t>;

// What one run left behind: its status, and the stdout and stderr captured into files and read
// back as text.
struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Reads the whole file; a file that cannot be opened gives an empty vector, because the stream
// yields end of file at once.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes every byte; no error is reported to the caller.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A picture with noise for palette and pixels, so that frames at different
// scroll rows differ almost everywhere.
Bytes NoisePicture() {
    Bytes picture(PictureSize);
    // A linear congruential generator with a fixed seed, so every run writes the same picture; the
    // top byte is taken because the low bits of such a generator repeat with short periods.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    // "RIX3", 256 wide, 256 high, 256-colour palette, pixels as plain bytes.
    std::copy_n("RIX3\x00\x01\x00\x01\xAF\x00", 10, picture.begin());
    // Palette bytes, offsets 10 to 777, are kept to 6 bits because a component above 63 is
    // refused; pixel bytes take the full range.
    for (std::size_t i = 10; i < picture.size(); ++i) {
        picture[i] = i < 778 ? next() & 63 : next();
    }
    return picture;
}

// The palette a picture shows: 6-bit components widened to 8 bits.
Bytes WidenedPalette(const Bytes& picture) {
    Bytes palette;
    // Each stored component s of 0 to 63 becomes s * 4 + s / 16, so 0 stays 0, 63 gives 252 + 3 =
    // 255, and 32 gives 128 + 2 = 130.
    for (std::size_t i = 10; i < 778; ++i) {
        unsigned s = picture[i] & 63u;
        palette.push_back(static_cast<std::uint8_t>(s * 4 + (s >> 4)));
    }
    return palette;
}

Bytes FrameOf(const Bytes& frames, std::size_t k) {
    // Frame k starts at k * FrameSize; k must be below the number of frames held, or the copy runs
    // past the end.
    auto begin = frames.begin() + static_cast<std::ptrdiff_t>(k * FrameSize);
    return Bytes(begin, begin + FrameSize);
}

// How a run is started: where its output goes, and as whom.
struct Launch {
    std::string stdoutPath;  // empty: captured outside the working folder
    bool asNobody = false;   // through setpriv, as user and group 65534
};

// Each test gets two fresh folders: work_, which holds the picture and the program's output and is
// compared before and after runs, and capture_, which receives stdout, stderr and bad pictures so
// that they never show in work_'s listings.
class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the templates are writable arrays and are
        // copied into paths only after it succeeds.
        char work[] = "/tmp/glorp-frames-test-XXXXXX";
        char capture[] = "/tmp/glorp-frames-capture-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        ASSERT_NE(mkdtemp(capture), nullptr);
        work_ = work;
        capture_ = capture;
        // picture_ is kept for tests that derive a broken picture or the expected palette from it.
        picture_ = NoisePicture();
        WriteBytes(Path("picture.rix"), picture_);
    }

    void TearDown() override {
        // Removes everything, including files left by a failed or interrupted test.
        fs::remove_all(work_);
        fs::remove_all(capture_);
    }

    std::string Path(const std::string& name) const { return (work_ / name).string(); }

    // Names in the working folder, recursively.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(work_)) {
            // Relative names let a listing be compared with literal sets such as {"picture.rix",
            // "a.gif"}; the folder itself is not included.
            names.insert(entry.path().lexically_relative(work_).string());
        }
        return names;
    }

    // Every entry of the working folder with what it holds: a link's target,
    // a file's mode and bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(work_)) {
            std::string name = entry.path().lexically_relative(work_).string();
            // symlink_status records a link as a link instead of following it to its target.
            fs::file_status status = fs::symlink_status(entry.path());
            // Folders and other kinds get an empty value, so their presence still counts in a
            // comparison.
            std::string& held = entries[name];
            if (fs::is_symlink(status)) {
                held = "link to " + fs::read_symlink(entry.path()).string();
            } else if (fs::is_regular_file(status)) {
                Bytes bytes = ReadBytes(entry.path());
                // The mode number and the contents together catch both a rewritten file and a
                // changed permission.
                held = std::to_string(static_cast<unsigned>(status.permissions())) + " " +
                       std::string(bytes.begin(), bytes.end());
            }
        }
        return entries;
    }

    // Starts glorp-frames; an argument starting with "@/" names a file in the
    // working folder. Output and messages are captured outside that folder.
    // The program starts with the default action for every signal it cleans
    // up after, whatever the test runner ignores.
    pid_t Start(std::vector<std::string> args, const Launch& launch = {}) const {
        // Tables of cases can thus name files without knowing the folder's random name.
        for (std::string& arg : args) {
            if (arg.starts_with("@/")) {
                arg = Path(arg.substr(2));
            }
        }
        // GLORP_FRAMES_PROGRAM gives the program to run and becomes its argv[0].
        args.insert(args.begin(), GLORP_FRAMES_PROGRAM);
        // setpriv goes in front so that it is what gets executed; it switches to uid and gid 65534
        // and drops supplementary groups before starting glorp-frames.
        if (launch.asNobody) {
            args.insert(args.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        // argv points into the strings of args, so args must stay alive and unchanged until
        // posix_spawn returns.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Standard output goes to the capture folder unless the launch names another file, such as
        // /dev/full.
        std::string outPath =
            launch.stdoutPath.empty() ? (capture_ / "stdout").string() : launch.stdoutPath;
        std::string errPath = (capture_ / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both streams are opened with O_TRUNC in the child, so Collect reads only the output of
        // the latest run.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // posix_spawnattr_setsigmask copies the empty set, so the child starts with nothing
        // blocked; only afterwards are the three signals added, for the set reset to default
        // action.
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&signals, signal);
        }
        posix_spawnattr_setsigdefault(&attributes, &signals);
        // Without these flags the mask and default set stored above are ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        // posix_spawn does not search PATH, so argv[0] must be a full path, either setpriv's or
        // the program's.
        int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // -1 makes Frames return its default Outcome and tests that assert a positive pid stop.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return -1;
        }
        return pid;
    }

    // What the program reported, from its wait status.
    Outcome Collect(int status) const {
        Outcome outcome;
        // A normal exit gives its code; a signal gives 128 plus its number as a shell reports it,
        // so SIGTERM (15) gives 143.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Bytes out = ReadBytes(capture_ / "stdout");
        Bytes err = ReadBytes(capture_ / "stderr");
        outcome.out.assign(out.begin(), out.end());
        outcome.err.assign(err.begin(), err.end());
        return outcome;
    }

    Outcome Frames(std::vector<std::string> args, const Launch& launch = {}) const {
        pid_t pid = Start(std::move(args), launch);
        int status = 0;
        // A failed start or wait returns the default Outcome, whose status -1 fails every status
        // check.
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            return {};
        }
        return Collect(status);
    }

    // Runs glorp-frames expecting success and returns the raw file it wrote.
    Bytes RawFrames(std::vector<std::string> args) const {
        std::string out = Path("frames.raw");
        // --out is appended last; the file lives in work_ only for the run and is removed
        // afterwards, so listings taken later are unchanged.
        args.insert(args.end(), {"--out", out});
        Outcome outcome = Frames(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        Bytes frames = ReadBytes(out);
        fs::remove(out);
        return frames;
    }

    // The single frame at a scroll row, the reference the others are held to.
    // Each run builds every table afresh, so a test asks only once per row.
    const Bytes& RawAtScroll(unsigned scroll) const {
        // try_emplace inserts an empty vector only on the first request for a row, and only then
        // is the program run.
        auto [frame, added] = scrollFrames_.try_emplace(scroll);
        if (added) {
            frame->second =
                RawFrames({"--picture", "@/picture.rix", "--scroll", std::to_string(scroll)});
        }
        return frame->second;
    }

    fs::path work_;
    fs::path capture_;
    Bytes picture_;
    // Single frames by scroll row, filled by RawAtScroll and kept for the life of one test;
    // mutable so that const helpers can fill it.
    mutable std::map<unsigned, Bytes> scrollFrames_;
};

struct BadCase {
    const char* name;
    std::vector<std::string> args;
};

TEST_F(FramesTest, BadCommandLinesFailWithOneLineAndLeaveNoFile) {
    // One byte shorter than a valid picture, to reach the length check.
    Bytes shortPicture(picture_.begin(), picture_.end() - 1);
    WriteBytes(Path("short.rix"), shortPicture);
    // A folder given where a picture or an output file is expected.
    fs::create_directory(Path("folder"));
    // Taken after the setup files exist, so each case must leave the folder exactly as it was.
    const std::set<std::string> before = Listing();
    const std::vector<std::string> good = {"--picture", "@/picture.rix"};

    const BadCase cases[] = {
        {"unknown option", {"--bogus", "--out", "@/o.raw"}},
        {"stray argument", {"extra", "--out", "@/o.raw"}},
        {"value missing at the end", {"--out", "@/o.raw", "--scroll"}},
        {"value missing before an option", {"--scroll", "--out", "@/o.raw"}},
        {"option given twice", {"--scroll", "1", "--scroll", "2", "--out", "@/o.raw"}},
        {"scroll past the last row", {"--scroll", "480", "--out", "@/o.raw"}},
        {"negative scroll", {"--scroll", "-1", "--out", "@/o.raw"}},
        {"trailing junk", {"--scroll", "12x", "--out", "@/o.raw"}},
        {"leading space", {"--scroll", " 12", "--out", "@/o.raw"}},
        {"plus sign", {"--scroll", "+12", "--out", "@/o.raw"}},
        {"empty number", {"--scroll", "", "--out", "@/o.raw"}},
        {"time past 32 bits", {"--time", "4294967296", "--out", "@/o.raw"}},
        {"time far past 64 bits", {"--time", "123456789012345678901234", "--out", "@/o.raw"}},
        {"negative time", {"--time", "-5", "--out", "@/o.raw"}},
        {"hexadecimal time", {"--time", "0x10", "--out", "@/o.raw"}},
        {"scroll and time together", {"--scroll", "1", "--time", "10", "--out", "@/o.raw"}},
        {"no frames", {"--count", "0", "--out", "@/o.raw"}},
        {"too many frames", {"--count", "4801", "--out", "@/o.raw"}},
        {"fractional step", {"--step", "1.5", "--out", "@/o.raw"}},
        {"unknown format", {"--format", "jpeg", "--out", "@/o.raw"}},
        {"unknown extension", {"--out", "@/o.jpg"}},
        {"no extension", {"--out", "@/o"}},
        {"no output", {"--scroll", "3"}},
        {"output folder missing", {"--out", "@/missing/o.raw"}},
        {"output is a folder", {"--format", "raw", "--out", "@/folder"}},
        {"picture missing", {"--picture", "@/absent.rix", "--out", "@/o.raw"}},
        {"picture one byte short", {"--picture", "@/short.rix", "--out", "@/o.raw"}},
        {"picture is a folder", {"--picture", "@/folder", "--out", "@/o.raw"}},
        {"PNG sequence without a field", {"--count", "2", "--out", "@/f.png"}},
        {"two fields", {"--count", "2", "--out", "@/f-%d-%d.png"}},
        {"string field", {"--out", "@/f-%s.png"}},
        {"hexadecimal field", {"--out", "@/f-%x.png"}},
        {"width without zero", {"--out", "@/f-%3d.png"}},
        {"zero width", {"--out", "@/f-%0d.png"}},
        {"left-aligned field", {"--out", "@/f-%-3d.png"}},
        {"percent at the end", {"--format", "png", "--out", "@/f-%"}},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        std::vector<std::string> args = bad.args;
        // Cases that name no picture get the noise picture in front, so the named fault is the
        // only difference from a good run.
        if (std::find(args.begin(), args.end(), "--picture") == args.end()) {
            args.insert(args.begin(), good.begin(), good.end());
        }
        Outcome outcome = Frames(args);
        // Status 2 marks a refused command line, as against 0 for success.
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("glorp-frames: ")) << outcome.err;
        // Exactly one newline, and it is the last character: the message is a single line.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
        // Neither an output file nor a temporary may remain after a refused run.
        EXPECT_EQ(Listing(), before);
    }
}

struct BadPictureCase {
    const char* name;
    Bytes picture;
    const char* expected;  // part of the message
};

TEST_F(FramesTest, PicturesNotOfTheLayoutAreRefusedWithWhatIsWrong) {
    // A real GIF from the program, cut to picture length, checks that a file of the right size in
    // another format is refused by its signature.
    ASSERT_EQ(Frames({"--picture", "@/picture.rix", "--count", "2", "--out", "@/a.gif"}).status, 0);
    Bytes gif = ReadBytes(Path("a.gif"));
    ASSERT_GE(gif.size(), PictureSize);
    gif.resize(PictureSize);
    fs::remove(Path("a.gif"));
    // The same generator as NoisePicture with another seed fills a whole picture's length with
    // bytes.
    Bytes noise(PictureSize);
    std::uint32_t state = 7;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Copies picture_ and overwrites the bytes at offset, so each case breaks one field of an
    // otherwise valid picture.
    auto changed = [this](std::size_t offset, Bytes bytes) {
        Bytes picture = picture_;
        std::copy(bytes.begin(), bytes.end(), picture.begin() + static_cast<long>(offset));
        return picture;
    };
    Bytes longer = picture_;
    longer.push_back(0);

    // Offsets follow the header: 0 signature, 4 width, 6 height, 8 palette type, 9 storage type,
    // and 10 the first palette component.
    const BadPictureCase cases[] = {
        {"random bytes", noise, "does not start with \"RIX3\""},
        {"a GIF of the right length", gif, "does not start with \"RIX3\""},
        {"wrong signature", changed(0, {'R', 'I', 'X', '2'}), "does not start with \"RIX3\""},
        {"65535 wide", changed(4, {0xFF, 0xFF}), "is not 256 pixels wide"},
        {"65535 high", changed(6, {0xFF, 0xFF}), "is not 256 pixels high"},
        {"not 256 colours", changed(8, {0x00}), "palette type"},
        {"compressed", changed(9, {0x80}), "storage type"},
        {"longer", longer, "bytes after its pixels"},
        {"8-bit palette", changed(10, {0xFF}), "palette component above 63"},
    };
    const std::set<std::string> before = Listing();
    for (const BadPictureCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Bad pictures are written to capture_, so the listing of work_ compares only what the
        // program created.
        WriteBytes(capture_ / "bad.rix", bad.picture);
        Outcome outcome =
            Frames({"--picture", (capture_ / "bad.rix").string(), "--out", "@/o.raw"});
        EXPECT_EQ(outcome.status, 2);
        // The message names the picture in quotes before saying what is wrong with it.
        EXPECT_TRUE(outcome.err.starts_with("glorp-frames: picture '")) << outcome.err;
        EXPECT_NE(outcome.err.find(bad.expected), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(FramesTest, ControlCharactersInNamesStayOffTheMessageLines) {
    // The name holds a newline; the one-line check passes only if the message does not print that
    // newline as it is.
    Outcome outcome = Frames({"--picture", "@/absent\nfile.rix", "--out", "@/o.raw"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

// A FIFO with no writer would hold an open for reading forever, and
// /dev/zero never ends: both are refused at once. A run that waits is killed
// after a minute so the test fails instead of hanging.
TEST_F(FramesTest, PicturesThatAreNotRegularFilesAreRefusedAtOnce) {
    // The FIFO in work_ never gets a writer, so an ordinary open for reading would block.
    ASSERT_EQ(mkfifo(Path("fifo.rix").c_str(), 0600), 0);
    const std::set<std::string> before = Listing();
    for (const char* picture : {"@/fifo.rix", "/dev/zero"}) {
        SCOPED_TRACE(picture);
        pid_t pid = Start({"--picture", picture, "--out", "@/o.raw"});
        ASSERT_GT(pid, 0);
        int status = 0;
        pid_t ended = 0;
        // Polls up to 6000 times at 10 ms, the minute the comment above allows.
        for (int wait = 0; wait < 6000 && ended == 0; ++wait) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) {
                usleep(10000);
            }
        }
        // Killed and reaped so the child never outlives the test; the next picture is still tried.
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "glorp-frames waited on " << picture;
            continue;
        }
        Outcome outcome = Collect(status);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with("glorp-frames: ")) << outcome.err;
        EXPECT_NE(outcome.err.find("not a regular file"), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(FramesTest, HelpPrintsUsageAndWritesNothing) {
    const std::set<std::string> before = Listing();
    // --help comes after --out yet still ends the run with success, and no file is written.
    Outcome outcome = Frames({"--out", "@/o.raw", "--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("--out FILE"), std::string::npos);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Listing(), before);
}

// Scripts enumerate the renderer's paths through the program: one line per
// row of the table, in its order, saying whether this processor runs it.
TEST_F(FramesTest, ListRenderPathsGivesTheTableOfPaths) {
    std::string expected;
    // The expected text is built from RenderPaths() in this process, so the test holds on
    // whichever processor runs it.
    for (const RenderPath& path : RenderPaths()) {
        expected += std::string(path.name) + (path.runs() ? " yes\n" : " no\n");
    }
    Outcome outcome = Frames({"--list-render-paths"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
}

TEST_F(FramesTest, PipeIsWrittenInPlaceNotReplaced) {
    std::string pipe = Path("pipe.raw");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Open for reading and writing so that neither side waits for the other
    // to open; the frames are drained while the program runs.
    int reader = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pid_t pid = Start({"--picture", "@/picture.rix", "--count", "2", "--out", "@/pipe.raw"});
    ASSERT_GT(pid, 0);
    std::size_t received = 0;
    int status = 0;
    bool running = true;
    // waitpid is polled before each drain, so after the child exits one more pass collects what it
    // wrote last.
    while (running) {
        running = waitpid(pid, &status, WNOHANG) == 0;
        char buffer[65536];
        ssize_t got = 0;
        // O_NONBLOCK makes read fail with EAGAIN once the pipe is empty, ending the inner loop;
        // because this descriptor also holds the write end, read never reports end of file.
        while ((got = read(reader, buffer, sizeof buffer)) > 0) {
            received += static_cast<std::size_t>(got);
        }
        if (running) {
            usleep(1000);
        }
    }
    close(reader);
    Outcome outcome = Collect(status);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Two frames of 307200 bytes, 614400 in all.
    EXPECT_EQ(received, 2 * FrameSize);
    // The path is still a FIFO, so the program wrote into it rather than putting a regular file in
    // its place.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(Listing(), (std::set<std::string>{"picture.rix", "pipe.raw"}));
}

TEST_F(FramesTest, TimeGivesTheScrollOfItsTenthsOfSecond) {
    // Scroll is time / 10 % 480: 9 gives 0, 4790 gives 479, 4800 gives 0, 123456 gives 12345 % 480
    // = 345, and 4294967295 gives 429496729 % 480 = 409.
    const std::uint32_t times[] = {9, 4790, 4800, 123456, 4294967295u};
    for (std::uint32_t time : times) {
        SCOPED_TRACE(time);
        Bytes byTime = RawFrames({"--picture", "@/picture.rix", "--time", std::to_string(time)});
        ASSERT_EQ(byTime.size(), FrameSize);
        EXPECT_EQ(byTime, RawAtScroll(time / 10 % 480));
    }
}

struct SequenceCase {
    std::vector<std::string> args;
    std::vector<unsigned> scrolls;  // of the frames, in order
};

TEST_F(FramesTest, SequenceFramesAdvanceByTheStep) {
    // With --step 25 the times are 15, 40 and 65, giving scrolls 1, 4 and 6; 4294967290 / 10 % 480
    // is 409, and the next frames give 0 and 1 only because the 32-bit time wraps past zero.
    const SequenceCase cases[] = {
        {{"--scroll", "478", "--count", "3"}, {478, 479, 0}},
        {{"--time", "15", "--count", "3", "--step", "25"}, {1, 4, 6}},
        {{"--time", "4294967290", "--count", "3"}, {409, 0, 1}},  // the clock wraps
    };
    for (const SequenceCase& sequence : cases) {
        SCOPED_TRACE(::testing::PrintToString(sequence.args));
        std::vector<std::string> args = {"--picture", "@/picture.rix", "--format", "raw"};
        args.insert(args.end(), sequence.args.begin(), sequence.args.end());
        Bytes frames = RawFrames(args);
        // The count must match before slicing, since FrameOf reads past the end otherwise.
        ASSERT_EQ(frames.size(), sequence.scrolls.size() * FrameSize);
        for (std::size_t k = 0; k < sequence.scrolls.size(); ++k) {
            EXPECT_EQ(FrameOf(frames, k), RawAtScroll(sequence.scrolls[k])) << "frame " << k;
        }
    }
}

TEST_F(FramesTest, NoiseFramesDifferFromRowToRow) {
    // Guards the sequence tests above against a picture that would make every
    // frame alike.
    EXPECT_NE(RawAtScroll(0), RawAtScroll(1));
}

TEST_F(FramesTest, EmbeddedPictureIsTheResourcePicture) {
    // With no --picture the program uses its built-in picture, which must give the same frame as
    // the file GLORP_PICTURE_FILE names.
    Bytes embedded = RawFrames({"--scroll", "100"});
    ASSERT_EQ(embedded.size(), FrameSize);
    EXPECT_EQ(embedded, RawFrames({"--picture", GLORP_PICTURE_FILE, "--scroll", "100"}));
}

TEST_F(FramesTest, PngHoldsThePaletteAndTheRawIndices) {
    // The upper-case extension .PNG is still recognised as PNG.
    Outcome outcome = Frames({"--picture", "@/picture.rix", "--scroll", "7", "--out", "@/f.PNG"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::string error;
    std::optional<IndexedPicture> png = ReadPalettePng(Path("f.PNG"), error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 480);
    // The palette must be widened the same way WidenedPalette does it, 63 becoming 255.
    EXPECT_EQ(png->paletteRgb, WidenedPalette(picture_));
    EXPECT_EQ(png->pixels, RawAtScroll(7));
}

TEST_F(FramesTest, PngSequenceWritesNumberedFilesOnly) {
    const std::vector<std::string> args = {
        "--picture", "@/picture.rix", "--scroll", "10", "--count", "3", "--step", "20"};
    Bytes raw = RawFrames(args);
    std::vector<std::string> pngArgs = args;
    // %% is a literal percent and %02d the frame number counted from 0, giving f%-00.png to
    // f%-02.png.
    pngArgs.insert(pngArgs.end(), {"--out", "@/f%%-%02d.png"});
    Outcome outcome = Frames(pngArgs);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Exactly the three numbered files: no unnumbered name and no temporary remains.
    EXPECT_EQ(Listing(),
              (std::set<std::string>{"picture.rix", "f%-00.png", "f%-01.png", "f%-02.png"}));
    for (unsigned k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        std::string error;
        std::optional<IndexedPicture> png =
            ReadPalettePng(Path("f%-0" + std::to_string(k) + ".png"), error);
        ASSERT_TRUE(png) << error;
        EXPECT_EQ(png->pixels, FrameOf(raw, k));
    }
}

TEST_F(FramesTest, GifLoopsOverEveryFrameWithTheStepAsDelay) {
    const std::vector<std::string> args = {
        "--picture", "@/picture.rix", "--time", "4000", "--count", "4", "--step", "250"};
    Bytes raw = RawFrames(args);
    std::vector<std::string> gifArgs = args;
    gifArgs.insert(gifArgs.end(), {"--out", "@/a.gif"});
    Outcome outcome = Frames(gifArgs);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Listing(), (std::set<std::string>{"picture.rix", "a.gif"}));
    std::string error;
    std::optional<GifAnimation> gif = ReadGifAnimation(Path("a.gif"), error);
    ASSERT_TRUE(gif) << error;
    EXPECT_EQ(gif->width, 640);
    EXPECT_EQ(gif->height, 480);
    EXPECT_TRUE(gif->loops);
    EXPECT_EQ(gif->paletteRgb, WidenedPalette(picture_));
    EXPECT_EQ(gif->delaysCentiseconds, (std::vector<unsigned>{25, 25, 25, 25}));
    ASSERT_EQ(gif->frames.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(gif->frames[k], FrameOf(raw, k)) << "frame " << k;
    }
}

TEST_F(FramesTest, GifDelayIsTheStepToTheNearestCentisecond) {
    // The delay is step / 10 rounded half up and held at 65535, the largest a 16-bit GIF delay
    // stores: 24 gives 2, 25 gives 3, 104 gives 10, 105 gives 11, 655344 gives 65534 and 655345
    // gives 65535.
    const std::pair<const char*, unsigned> steps[] = {
        {nullptr, 2},  // a GIF's default step is 20 ms
        {"20", 2},         {"24", 2},         {"25", 3},
        {"99", 10},        {"104", 10},       {"105", 11},
        {"655344", 65534}, {"655345", 65535}, {"4294967295", 65535},
    };
    for (const auto& [step, delay] : steps) {
        SCOPED_TRACE(step == nullptr ? "default" : step);
        std::vector<std::string> args = {"--picture", "@/picture.rix", "--count",
                                         "2",         "--out",         "@/d.gif"};
        if (step != nullptr) {
            args.insert(args.end(), {"--step", step});
        }
        Outcome outcome = Frames(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::string error;
        std::optional<GifAnimation> gif = ReadGifAnimation(Path("d.gif"), error);
        ASSERT_TRUE(gif) << error;
        EXPECT_EQ(gif->delaysCentiseconds, (std::vector<unsigned>{delay, delay}));
    }
}

TEST_F(FramesTest, GifStepUnderTwentyMillisecondsIsRefusedWithTheReason) {
    const std::set<std::string> before = Listing();
    // Each step below 20 is refused, even 19, which would round to a 2-centisecond delay.
    for (const char* step : {"0", "1", "10", "19"}) {
        SCOPED_TRACE(step);
        Outcome outcome = Frames(
            {"--picture", "@/picture.rix", "--step", step, "--format", "gif", "--out", "@/d.gif"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("too short for a GIF"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("--step 20 or more"), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(Listing(), before);
    }
    // Other formats take any step.
    EXPECT_EQ(RawFrames({"--picture", "@/picture.rix", "--count", "2", "--step", "1"}).size(),
              2 * FrameSize);
}

bool IsLink(const std::string& path) {
    std::error_code error;
    // With the error_code overload a missing path gives false instead of throwing.
    return fs::is_symlink(fs::symlink_status(path, error));
}

struct OutputPathCase {
    const char* name;
    std::function<std::string()> prepare;  // makes the setting, returns --out
    const char* message;                   // part of the one-line message; null for success
    std::string landing;  // where the frame lands on success; empty: the --out path
};

TEST_F(FramesTest, OutputPathsAreWrittenThroughLinksAndNeverForcedOver) {
    // The frame at scroll 0 is what every accepted case must land at its destination.
    const Bytes frame = RawAtScroll(0);
    const std::string stdoutFile = (capture_ / "stdout").string();
    // Writes "old" so that a file left alone is told apart from one holding the frame, then sets
    // its mode.
    auto file = [this](const std::string& name, fs::perms mode) {
        WriteBytes(Path(name), {'o', 'l', 'd'});
        fs::permissions(Path(name), mode);
        return Path(name);
    };
    auto link = [this](const std::string& name, const std::string& target) {
        fs::create_symlink(target, Path(name));
        return Path(name);
    };
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // 251 'n's plus ".raw" make a name of 255 bytes, Linux's NAME_MAX; one more 'n' makes 256.
    const std::string longest(251, 'n');

    const OutputPathCase cases[] = {
        {"new file", [&] { return Path("new.raw"); }, nullptr, {}},
        {"writable file", [&] { return file("w.raw", ownerOnly); }, nullptr, {}},
        {"link to a file",
         [&] {
             file("t.raw", ownerOnly);
             return link("l.raw", "t.raw");
         },
         nullptr, Path("t.raw")},
        {"link to /proc/self/fd/1", [&] { return link("out", "/proc/self/fd/1"); }, nullptr,
         stdoutFile},
        {"/dev/stdout", [] { return std::string("/dev/stdout"); }, nullptr, stdoutFile},
        {"name of 255 bytes", [&] { return Path(longest + ".raw"); }, nullptr, {}},
        {"name of 256 bytes", [&] { return Path(longest + "n.raw"); }, "File name too long", {}},
        // Root could write it, but a file nobody may write is kept as it is.
        {"read-only file", [&] { return file("r.raw", readOnly); }, nullptr, {}},
        {"link to a read-only file",
         [&] {
             file("rt.raw", readOnly);
             return link("rl.raw", "rt.raw");
         },
         nullptr,
         {}},
        {"link to nothing",
         [&] { return link("dangling.raw", "nowhere.raw"); },
         "symbolic link to nothing",
         {}},
        {"folder",
         [&] {
             fs::create_directory(Path("d.raw"));
             return Path("d.raw");
         },
         "Is a directory",
         {}},
        {"/dev/full", [] { return std::string("/dev/full"); }, "No space left on device", {}},
    };
    // This set alone decides between refusal and success; message is only text to look for, and
    // read-only cases are refused with no fixed text.
    const std::set<std::string> refused = {
        "name of 256 bytes", "read-only file", "link to a read-only file",
        "link to nothing",   "folder",         "/dev/full"};
    for (const OutputPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = c.prepare();
        // Recorded before the run, so a link must still be a link afterwards, written through
        // rather than replaced.
        const bool wasLink = IsLink(out);
        const std::map<std::string, std::string> before = Snapshot();
        Outcome outcome = Frames({"--picture", "@/picture.rix", "--format", "raw", "--out", out});
        if (refused.contains(c.name)) {
            EXPECT_EQ(outcome.status, 2);
            EXPECT_TRUE(outcome.err.starts_with("glorp-frames: cannot write '")) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
            if (c.message != nullptr) {
                EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
            }
            // A refused run must leave every entry, mode, content and link target as it was.
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string landing = c.landing.empty() ? out : c.landing;
        EXPECT_EQ(ReadBytes(landing), frame);
        EXPECT_EQ(IsLink(out), wasLink);
        // When the landing file existed in work_ before, its owner-only mode must survive the
        // write; new files and landings outside work_ skip this check.
        if (before.contains(fs::path(landing).lexically_relative(work_).string())) {
            EXPECT_EQ(fs::status(landing).permissions(), ownerOnly);
        }
        // No entry starting with .glorp- may remain in either folder after a successful run.
        for (const fs::path& folder : {work_, capture_}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(".glorp-"))
                    << entry.path();
            }
        }
    }
}

// Root may write to any file; run as another user, glorp-frames must leave
// root's file alone, as cp does.
TEST_F(FramesTest, AnotherUsersFileIsNotReplaced) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run glorp-frames as another user";
    }
    // fs::perms::all opens the folder to every user, so user 65534 can create its own file there.
    fs::permissions(work_, fs::perms::all);
    WriteBytes(Path("root.raw"), {'o', 'l', 'd'});
    // Mode 0644: the other user may read root.raw but not write it.
    fs::permissions(Path("root.raw"), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
    const std::map<std::string, std::string> before = Snapshot();
    Outcome outcome =
        Frames({"--picture", "@/picture.rix", "--format", "raw", "--out", "@/root.raw"},
               {.stdoutPath = {}, .asNobody = true});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Permission denied"), std::string::npos) << outcome.err;
    EXPECT_EQ(Snapshot(), before);
    // The same user may write a file of its own there.
    outcome = Frames({"--picture", "@/picture.rix", "--format", "raw", "--out", "@/own.raw"},
                     {.stdoutPath = {}, .asNobody = true});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

TEST_F(FramesTest, UsageThatCannotBeWrittenFails) {
    // Standard output is /dev/full, so writing the usage text fails with ENOSPC, which must end
    // the run with status 2.
    Outcome outcome = Frames({"--help"}, {.stdoutPath = "/dev/full"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
}

struct InterruptCase {
    int signal;
    std::vector<std::string> args;
    std::size_t temporaries;  // waited for before the signal
};

TEST_F(FramesTest, SignalsRemoveEveryTemporaryFileAndEndTheRun) {
    // 4800 frames keep each run going long enough to interrupt; a GIF run is waited on until one
    // new entry appears, the PNG sequence until five have.
    const InterruptCase cases[] = {
        {SIGINT, {"--count", "4800", "--step", "20", "--out", "@/long.gif"}, 1},
        {SIGTERM, {"--count", "4800", "--step", "20", "--out", "@/long.gif"}, 1},
        {SIGHUP, {"--count", "4800", "--step", "20", "--out", "@/long.gif"}, 1},
        {SIGINT, {"--count", "4800", "--out", "@/f-%04d.png"}, 5},
    };
    const std::set<std::string> before = Listing();
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        SCOPED_TRACE(c.signal);
        std::vector<std::string> args = {"--picture", "@/picture.rix"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pid_t pid = Start(args);
        ASSERT_GT(pid, 0);
        // Interrupted while its temporary files are being written.
        for (int wait = 0; wait < 2000 && Listing().size() < before.size() + c.temporaries;
             ++wait) {
            usleep(10000);
        }
        EXPECT_GE(Listing().size(), before.size() + c.temporaries);
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The status must show death by that same signal, not a normal exit.
        EXPECT_EQ(Collect(status).status, 128 + c.signal);
        // Every temporary and partly written file must be gone once the run has ended.
        EXPECT_EQ(Listing(), before);
    }
}

}  // namespace
