// glorp-picture against images that declare, or inflate to, far more than a
// picture needs: each is refused or converted within seconds and a stated
// peak of memory, measured from the finished process, and nothing is left
// in its temporary folder. Interrupted conversions leave nothing either.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Magick++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/convert/hostile_images.h"
#include "tests/tools/convert/null_terminated.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using converttest::Bytes;

// What a conversion may cost, refused or not, on a loaded machine; the
// sanitizers' shadow memory and checks make everything larger and slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SanitizerFactor = 4;
#else
constexpr int SanitizerFactor = 1;
#endif
// The runner is given twice this as its kill timeout, so a runaway case is killed and then fails
// this bound instead of hanging the suite. With the factor 1 that is 20 s allowed and a kill at 40
// s; under AddressSanitizer it is 80 s and 160 s.
constexpr auto MostSeconds = SanitizerFactor * 20s;
// In kilobytes, as ru_maxrss reports it on Linux: 600 * 1024 = 614400 KB, which is 600 MB, or 2400
// MB under AddressSanitizer.
constexpr long MostPeakKilobytes = SanitizerFactor * 600 * 1024;

// Wait fills this from one ended process. cpuSeconds and peakKilobytes stay 0 unless the run was
// measured, because only the runner's report supplies them.
struct Finished {
    bool exited = false;
    int code = -1;  // the exit status, or the signal that ended it
    // Timed by Wait from its own start to the reaping, not from the spawn.
    std::chrono::duration<double> wall{};
    double cpuSeconds = 0;
    long peakKilobytes = 0;
    // The whole stderr file, which Start truncates on every spawn, so it holds only this run's
    // messages.
    std::string err;
};

// Each test gets a fresh folder under /tmp, with tmp for the converter's temporary files and out
// for its outputs. TearDown removes the whole folder, so nothing from one test reaches the next.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/glorp-hostile-XXXXXX";
        // mkdtemp replaces the XXXXXX inside the array itself, which is why the template is a
        // writable array.
        ASSERT_NE(mkdtemp(work), nullptr);
        work_ = work;
        fs::create_directory(Temporary());
        fs::create_directory(work_ / "out");
    }
    void TearDown() override { fs::remove_all(work_); }

    fs::path Temporary() const { return work_ / "tmp"; }

    // Starts glorp-picture with its temporary files pointed into a folder
    // of the test's own; measured, through the small runner that reports
    // its rusage.
    pid_t Start(const std::vector<std::string>& arguments, bool measured) const {
        // The test's own environment, with the two temporary-folder variables appended, so
        // whatever the converter or ImageMagick sets aside lands where Left can see it.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.emplace_back(*variable);
        }
        environment.push_back("TMPDIR=" + Temporary().string());
        environment.push_back("MAGICK_TEMPORARY_PATH=" + Temporary().string());
        std::vector<std::string> argv;
        if (measured) {
            // The runner's own arguments come before the program: its kill timeout, twice
            // MostSeconds, and the report path that Wait reads afterwards.
            argv = {GLORP_MEASURED_RUN, std::to_string(2 * MostSeconds.count()),
                    (work_ / "report").string()};
        }
        argv.push_back(GLORP_PICTURE_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // args and envp point into argv and environment, so those must stay alive until
        // posix_spawn returns; both live to the end of this function.
        std::vector<char*> args = converttest::NullTerminated(argv);
        std::vector<char*> envp = converttest::NullTerminated(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncated on each spawn, so Wait never reads an earlier run's messages.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (work_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // args[0] is a full path, because posix_spawn does not search PATH.
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Blocks until pid ends. Unmeasured, exited and code come from this process's own wait status.
    // Measured, pid is the runner, and its report's fields (how, code, user seconds, system
    // seconds, peak) overwrite exited and code with glorp-picture's own.
    Finished Wait(pid_t pid, bool measured) const {
        Finished finished;
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(pid, &status, 0);
        finished.wall = std::chrono::steady_clock::now() - start;
        finished.exited = WIFEXITED(status);
        finished.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
        if (measured) {
            std::ifstream report(work_ / "report");
            std::string how;
            double systemSeconds = 0;
            report >> how >> finished.code >> finished.cpuSeconds >> systemSeconds >>
                finished.peakKilobytes;
            finished.exited = how == "exit";
            // cpuSeconds becomes user plus system time.
            finished.cpuSeconds += systemSeconds;
        }
        std::ifstream err(work_ / "stderr");
        finished.err.assign(std::istreambuf_iterator<char>(err), {});
        return finished;
    }

    // Until the process has read that many bytes, or has ended.
    static void WaitUntilRead(pid_t pid, std::uintmax_t bytes) {
        // The first counter in /proc/<pid>/io is rchar, the bytes the process has read. Once the
        // process is gone or the file cannot be read, the extraction fails and the wait ends.
        const std::string io = "/proc/" + std::to_string(pid) + "/io";
        for (;;) {
            std::ifstream counters(io);
            std::string name;
            std::uintmax_t value = 0;
            if (!(counters >> name >> value) || value >= bytes) {
                return;
            }
            // Polled every 5 ms; there is no time limit here, because the loop also ends when the
            // process does.
            std::this_thread::sleep_for(5ms);
        }
    }

    // Names in directory order. Callers compare with a single name or with nothing, so the order
    // never matters.
    std::vector<std::string> Left(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path work_;
};

// converts says whether glorp-picture must succeed on the input; every other case must be refused
// with status 2.
struct HostileCase {
    const char* name;
    // Makes the input in the folder and returns its path.
    std::function<std::string(const fs::path&)> make;
    bool converts;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const HostileCase& input, std::ostream* out) {
    *out << input.name;
}

// Turns a byte builder into a maker: the bytes are built only when the test runs, then written
// under name in the test's folder.
std::function<std::string(const fs::path&)> Written(const char* name,
                                                    std::function<Bytes()> bytes) {
    return [name, bytes](const fs::path& folder) {
        const std::string path = (folder / name).string();
        converttest::WriteBytes(path, bytes());
        return path;
    };
}

class HostileImage : public Hostile, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileImage, IsRefusedOrConvertedWithinBoundsLeavingNothing) {
    // make writes into work_ itself, so the input lies outside tmp and out, the two folders
    // checked for leftovers.
    const std::string in = GetParam().make(work_);
    const std::string out = (work_ / "out" / "picture.rix").string();
    const Finished finished = Wait(Start({in, out}, true), true);

    // A signal, such as the runner's SIGKILL after its timeout, stops the test here, before any of
    // the bounds below are checked.
    ASSERT_TRUE(finished.exited) << "ended by signal " << finished.code;
    if (GetParam().converts) {
        EXPECT_EQ(finished.code, 0) << finished.err;
        // Only the output file, with no partial or side file beside it.
        EXPECT_EQ(Left(work_ / "out"), std::vector<std::string>{"picture.rix"});
    } else {
        EXPECT_EQ(finished.code, 2);
        // A refusal is exactly one line with the program's prefix, and that line must not contain
        // the text "0x0".
        EXPECT_TRUE(finished.err.starts_with("glorp-picture: ")) << finished.err;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_EQ(finished.err.find("0x0"), std::string::npos) << finished.err;
        EXPECT_TRUE(Left(work_ / "out").empty());
    }
    // Checked for refusals too: a refusal must come before the decoder does the work the header
    // asks for.
    EXPECT_LT(finished.wall, MostSeconds);
    EXPECT_LT(finished.peakKilobytes, MostPeakKilobytes);
    // tmp was TMPDIR and MAGICK_TEMPORARY_PATH for the run, so anything still here was left by the
    // converter or ImageMagick.
    EXPECT_TRUE(Left(Temporary()).empty());
    // Printed for every case, so the measured costs show in the test log next to the bounds.
    std::cout << GetParam().name << ": " << finished.wall.count() << " s, " << finished.cpuSeconds
              << " s of processor time, " << finished.peakKilobytes / 1024 << " MB peak; "
              << (finished.err.empty() ? "\n" : finished.err);
}

// The last argument names each instantiated test after its case, such as Gif65535, instead of by
// index.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileImage,
    ::testing::Values(
        HostileCase{"ProgressiveJpeg65500",
                    Written("p.jpg", [] { return converttest::JpegDeclaring(true, 65500, 65500); }),
                    false},
        HostileCase{
            "BaselineJpeg65500",
            Written("b.jpg", [] { return converttest::JpegDeclaring(false, 65500, 65500); }),
            false},
        HostileCase{
            "LosslessWebp15999x8000",
            Written("l.webp", [] { return converttest::LosslessWebpDeclaring(15999, 8000); }),
            false},
        HostileCase{
            "WebpAt16383",
            Written("s.webp", [] { return converttest::LosslessWebpDeclaring(16383, 16383); }),
            false},
        // The text is dropped unread, and the 16x16 image under it converts.
        HostileCase{
            "PngTextInflatingToAGigabyte",
            Written("t.png",
                    [] { return converttest::PngWithTextInflatingTo(std::uint64_t{1} << 30); }),
            true},
        HostileCase{"Png65535",
                    Written("h.png", [] { return converttest::PngDeclaring(65535, 65535); }),
                    false},
        HostileCase{"Gif65535",
                    Written("h.gif", [] { return converttest::GifDeclaring(65535, 65535); }),
                    false},
        HostileCase{"Tiff60000",
                    Written("h.tif", [] { return converttest::TiffDeclaring(60000, 60000); }),
                    false},
        HostileCase{"Fifo",
                    [](const fs::path& folder) {
                        const std::string path = (folder / "fifo.png").string();
                        // Opening a FIFO for reading blocks until a writer appears, and none ever
                        // does. This case therefore passes only if the converter refuses it
                        // without such an open.
                        mkfifo(path.c_str(), 0600);
                        return path;
                    },
                    false},
        HostileCase{"DevZero", [](const fs::path&) { return std::string("/dev/zero"); }, false},
        // Every pixel in memory at 16 bits a channel, within the limits.
        HostileCase{"Png24Megapixels",
                    [](const fs::path& folder) {
                        const std::string path = (folder / "flat.png").string();
                        // Each maker initialises Magick++ itself, since it may be the first code
                        // in the process to use it.
                        Magick::InitializeMagick(nullptr);
                        // 6000 x 4000 = 24000000 pixels of one colour: small as a file, large once
                        // decoded.
                        Magick::Image flat(Magick::Geometry(6000, 4000), Magick::Color("olive"));
                        flat.write(path);
                        return path;
                    },
                    true},
        HostileCase{"Photograph24Megapixels",
                    [](const fs::path& folder) {
                        const std::string path = (folder / "photo.jpg").string();
                        Magick::InitializeMagick(nullptr);
                        Magick::Image photo(Magick::Geometry(6000, 4000), Magick::Color("teal"));
                        // Noise keeps the JPEG from compressing well, so, unlike the flat PNG, the
                        // file is large and the decoder does real work.
                        photo.addNoise(Magick::GaussianNoise);
                        photo.write(path);
                        return path;
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A conversion interrupted half way, by the signals a user or a session
// sends, leaves no file of its own or of the image library.
TEST_F(Hostile, AnInterruptedConversionLeavesNoFile) {
    // Uncompressed, so it is made quickly and read whole before the work.
    const std::string in = (work_ / "large.bmp").string();
    // Magick++ is initialised before the first Image is made in this test.
    Magick::InitializeMagick(nullptr);
    // 5000 x 4000 pixels, so the conversion still has work left after the file has been read.
    Magick::Image large(Magick::Geometry(5000, 4000), Magick::Color("navy"));
    large.write(in);
    // A separate run for each signal. out is emptied between runs, either by the converter itself
    // or by the removals below.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Unmeasured, so the signal goes to glorp-picture directly and not to the runner.
        const pid_t pid = Start({in, (work_ / "out" / "large.rix").string(), "--preview",
                                 (work_ / "out" / "large.png").string()},
                                false);
        // The signal is sent only after glorp-picture has read at least the file's size, so it
        // arrives while the work runs and temporary files may exist.
        WaitUntilRead(pid, fs::file_size(in));
        kill(pid, signal);
        const Finished finished = Wait(pid, false);
        if (finished.exited) {
            // The machine was quick: the conversion was done before the signal.
            EXPECT_EQ(finished.code, 0) << finished.err;
            // Removed so that the next signal's run starts with out empty and the checks below
            // hold.
            fs::remove(work_ / "out" / "large.rix");
            fs::remove(work_ / "out" / "large.png");
        } else {
            // Not exited, so Wait stored the terminating signal in code; the converter must be
            // ended by exactly the signal it was sent.
            EXPECT_EQ(finished.code, signal);
        }
        // Checked on both branches: finished or interrupted, the run must leave nothing in either
        // folder.
        EXPECT_TRUE(Left(work_ / "out").empty());
        EXPECT_TRUE(Left(Temporary()).empty());
    }
}

}  // namespace
