// glorp --picture FILE through glorp's own entry, with the test double in
// place of the display: the probe prints the picture resource that the
// program would show. Images are converted by glorp-picture in a process of
// its own, remembered for the next start, and nothing is left behind when
// glorp is interrupted or killed during a conversion.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/convert/test_images.h"
#include "tests/tools/convert/null_terminated.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using converttest::Rgb;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which Gone
// takes to mean the process has no /proc entry.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The size and checksum the probe prints for a picture.
std::string Shown(const std::string& bytes) {
    // 64-bit FNV-1a over the bytes, in the size:hash form that Picture() output is compared
    // against.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : bytes) {
        // Xor, then multiply; unsigned arithmetic wraps modulo 2^64, so overflow is defined.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
    char text[64];
    // The size is printed in decimal, then the hash as 16 hex digits. The cast is there because
    // std::uint64_t need not be unsigned long long.
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

// status is the raw waitpid status, read with WIFSIGNALED, WTERMSIG and WEXITSTATUS.
struct ProbeRun {
    int status = -1;
    std::string out;
    std::string err;

    std::string Picture() const {
        const std::size_t at = out.find("picture=");
        // Returns the text between "picture=" and the next newline, so "picture=66314:...\n" gives
        // "66314:...". Without the key it returns empty, which never equals Shown's output.
        return at == std::string::npos ? "" : out.substr(at + 8, out.find('\n', at) - at - 8);
    }
};

// Each test has its own folder, whose tmp and cache become the probe's TMPDIR and XDG_CACHE_HOME.
// There are two small PNGs whose sizes and colours differ, so their pictures differ too.
class PictureOption : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/glorp-picture-option-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        work_ = work;
        fs::create_directory(work_ / "tmp");
        // The colour channels stay within a byte: 4 * 63 = 252 and 5 * 47 = 235, and below 3 * 47
        // = 141.
        converttest::WriteImage(Path("a.png"), 64, 48, [](int x, int y) {
            return Rgb{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(5 * y), 90};
        });
        converttest::WriteImage(Path("b.png"), 48, 64, [](int x, int y) {
            return Rgb{200, static_cast<std::uint8_t>(3 * x), static_cast<std::uint8_t>(y)};
        });
    }
    void TearDown() override { fs::remove_all(work_); }

    std::string Path(const std::string& name) const { return (work_ / name).string(); }
    // glorp's cache under XDG_CACHE_HOME, which Start points at work_/cache.
    fs::path CacheFolder() const { return work_ / "cache" / "glorp"; }

    // What glorp-picture makes of the image, as the probe shows it.
    std::string Converted(const std::string& image) const {
        // The same conversion run by hand, outside the probe, to give the picture a correct run
        // must show. Each call overwrites expected.rix.
        const std::string command =
            std::string(GLORP_PICTURE_PROGRAM) + " '" + image + "' '" + Path("expected.rix") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Shown(ReadText(Path("expected.rix")));
    }

    pid_t Start(const std::vector<std::string>& arguments,
                const std::string& program = GLORP_NATIVE_ENTRY_PROBE) const {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            // Inherited TMPDIR and XDG_CACHE_HOME are dropped, so the entries appended below are
            // the only ones, whichever entry a lookup would find first.
            if (!entry.starts_with("TMPDIR=") && !entry.starts_with("XDG_CACHE_HOME=")) {
                environment.emplace_back(entry);
            }
        }
        environment.push_back("TMPDIR=" + Path("tmp"));
        environment.push_back("XDG_CACHE_HOME=" + Path("cache"));
        // The program is also argv[0]. --picture and the file come before the final "/s" argument.
        std::vector<std::string> argv{program, "--picture"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back("/s");
        // These pointers refer to argv and environment, which outlive the posix_spawn call below.
        std::vector<char*> args = converttest::NullTerminated(argv);
        std::vector<char*> envp = converttest::NullTerminated(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both stdout and stderr go to files truncated on each start, so Finish reads only this
        // run's output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Path("stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Path("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Reaps the probe first and only then reads its files, so everything it wrote before ending is
    // there.
    ProbeRun Finish(pid_t pid) const {
        ProbeRun run;
        waitpid(pid, &run.status, 0);
        run.out = ReadText(Path("stdout"));
        run.err = ReadText(Path("stderr"));
        return run;
    }

    // One start of the probe with a single file, waited for to the end.
    ProbeRun Show(const std::string& file) const { return Finish(Start({file})); }

    // Empty while glorp has not yet made its cache folder.
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> entries;
        if (fs::exists(CacheFolder())) {
            for (const auto& entry : fs::directory_iterator(CacheFolder())) {
                entries.push_back(entry.path());
            }
        }
        return entries;
    }

    // The glorp-picture that the probe started, once it has read the image.
    static pid_t ConverterOnceReading(pid_t probe, std::uintmax_t bytes) {
        // Children of the probe's main thread. The first pid read is taken as the converter; 0
        // means none has started yet.
        const std::string children =
            "/proc/" + std::to_string(probe) + "/task/" + std::to_string(probe) + "/children";
        for (;;) {
            pid_t child = 0;
            std::ifstream(children) >> child;
            if (child > 0) {
                std::ifstream io("/proc/" + std::to_string(child) + "/io");
                std::string name;
                std::uintmax_t read = 0;
                // The converter's rchar has reached the image size, so it has read the image and
                // is converting. The loop has no time limit of its own.
                if (io >> name >> read && read >= bytes) {
                    return child;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // True once pid has no /proc entry or is a zombie, dead but not yet reaped. It polls every 10
    // ms for up to 10 s, 1000 looks, then returns false.
    static bool Gone(pid_t pid) {
        for (auto waited = 0ms; waited < 10s; waited += 10ms) {
            const std::string state = ReadText("/proc/" + std::to_string(pid) + "/stat");
            // The state letter follows the command name's closing parenthesis, so ") Z" marks a
            // zombie.
            if (state.empty() || state.find(") Z") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    fs::path work_;
};

TEST_F(PictureOption, APictureIsTakenAsItIsAndAnImageConverted) {
    // The hand conversion's result, copied to a.rix so a finished picture can be passed straight
    // to the probe.
    const std::string expected = Converted(Path("a.png"));
    fs::copy_file(Path("expected.rix"), Path("a.rix"));
    // The first 1000 bytes of a full picture, which the probe must find too short.
    std::ofstream(Path("cut.rix"), std::ios::binary) << ReadText(Path("a.rix")).substr(0, 1000);
    // A file that does not exist gives the built-in picture, which serves as the expected fallback
    // below.
    const std::string builtIn = Show(Path("missing.png")).Picture();

    struct Case {
        std::string file;
        std::string picture;
        std::string err;
    };
    const Case cases[] = {
        {Path("a.rix"), expected, ""},
        {Path("a.png"), expected, ""},
        {Path("cut.rix"), builtIn,
         "native_entry_probe: picture '" + Path("cut.rix") +
             "' is cut short (a 256x256 picture has 66314 bytes); showing the built-in picture\n"},
        {Path("missing.png"), builtIn,
         "native_entry_probe: cannot use '" + Path("missing.png") +
             "': No such file or directory; showing the built-in picture\n"},
    };
    for (const Case& c : cases) {
        const ProbeRun run = Show(c.file);
        EXPECT_EQ(run.Picture(), c.picture) << c.file;
        EXPECT_EQ(run.err, c.err) << c.file;
        // Neither a picture taken as it is nor a conversion may leave anything in TMPDIR.
        EXPECT_TRUE(fs::is_empty(work_ / "tmp")) << c.file;
    }
    // Without this, the cases expecting builtIn could pass by showing the converted picture.
    EXPECT_NE(builtIn, expected);
}

// The second start takes the picture from the cache: shown by swapping two
// entries, which then show each other's picture. A changed image, or a
// damaged entry, is converted again.
TEST_F(PictureOption, TheSecondStartUsesTheRememberedPicture) {
    const std::string a = Converted(Path("a.png"));
    const std::string b = Converted(Path("b.png"));
    ASSERT_EQ(Show(Path("a.png")).Picture(), a);
    std::vector<fs::path> first = Entries();
    ASSERT_EQ(Show(Path("b.png")).Picture(), b);
    std::vector<fs::path> both = Entries();
    // One entry per converted image: a.png's conversion made the first, b.png's the second.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(both.size(), 2u);
    const fs::path entryA = first[0];
    // both is in directory order, so b.png's entry is whichever one is not a.png's.
    const fs::path entryB = both[0] == entryA ? both[1] : both[0];
    // Swapped through a third name, so each entry's path holds the other's picture. A start that
    // reads the cache then shows b for a.png, which a fresh conversion never would.
    fs::rename(entryA, Path("swap"));
    fs::rename(entryB, entryA);
    fs::rename(Path("swap"), entryB);
    EXPECT_EQ(Show(Path("a.png")).Picture(), b);

    // Written again with the same bytes: a changed file all the same.
    const std::string bytes = ReadText(Path("a.png"));
    // Same content, but written anew; the probe must still convert again and give a.
    std::ofstream(Path("a.png"), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(Show(Path("a.png")).Picture(), a);

    // One byte of the entry changed: ignored, and converted again.
    std::string entry = ReadText(entryB);
    // One bit flipped at offset 5000, well inside a 66314-byte picture, in the file at b.png's
    // entry path.
    entry[5000] ^= 1;
    std::ofstream(entryB, std::ios::binary | std::ios::trunc) << entry;
    const ProbeRun run = Show(Path("b.png"));
    EXPECT_EQ(run.Picture(), b);
    EXPECT_EQ(run.err, "");
    // The damaged entry has been replaced on disk.
    EXPECT_NE(ReadText(entryB), entry);
}

TEST_F(PictureOption, TheCacheKeepsTheMostRecentlyUsedEntries) {
    fs::create_directories(CacheFolder());
    for (int i = 0; i < 40; ++i) {
        // 40 entries dated 1 to 40 hours ago: old0 is the newest, old39 the oldest.
        const fs::path old = CacheFolder() / ("old" + std::to_string(i) + ".rix");
        std::ofstream(old) << "old";
        fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1 + i));
    }
    const std::string a = Converted(Path("a.png"));
    EXPECT_EQ(Show(Path("a.png")).Picture(), a);
    const std::vector<fs::path> kept = Entries();
    // a.png's conversion makes 41 entries, cut to 32. If the newest are kept, that is a.png's
    // entry and old0 to old30, so old31 to old39 go; the test checks the two ends.
    EXPECT_EQ(kept.size(), 32u);
    EXPECT_FALSE(fs::exists(CacheFolder() / "old39.rix"));
    EXPECT_TRUE(fs::exists(CacheFolder() / "old0.rix"));
}

TEST_F(PictureOption, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    // A FIFO that no one ever writes to.
    ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0600), 0);
    const std::string builtIn = Show(Path("missing.png")).Picture();
    // A FIFO, a character device and a folder, none of them a regular file. Reading the FIFO would
    // block and reading /dev/zero would never end, so each must be refused before any read.
    for (const std::string& file : {Path("fifo.png"), std::string("/dev/zero"), Path("tmp")}) {
        const ProbeRun run = Show(file);
        EXPECT_EQ(run.Picture(), builtIn) << file;
        EXPECT_TRUE(run.err.starts_with("native_entry_probe: cannot use '" + file + "': "))
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(PictureOption, WithoutTheConverterAnImageIsSaidInOneLine) {
    // A folder holding only a copy of the probe, so no glorp-picture lies beside it.
    fs::create_directory(work_ / "alone");
    const fs::path alone = work_ / "alone" / "native_entry_probe";
    fs::copy_file(GLORP_NATIVE_ENTRY_PROBE, alone);
    const std::string builtIn = Show(Path("missing.png")).Picture();
    // The copy is started instead of the built probe, with the real a.png.
    const ProbeRun run = Finish(Start({Path("a.png")}, alone.string()));
    EXPECT_EQ(run.Picture(), builtIn);
    EXPECT_EQ(run.err, "native_entry_probe: cannot convert '" + Path("a.png") +
                           "': glorp-picture is not installed beside glorp (Debian package "
                           "glorp-picture); showing the built-in picture\n");
}

TEST_F(PictureOption, ASignalDuringAConversionLeavesNothingBehind) {
    // 4000 x 3000 pixels, so the conversion has work left after the read. The casts wrap the
    // values modulo 256.
    converttest::WriteImage(Path("large.bmp"), 4000, 3000, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x ^ y), 0};
    });
    const std::uintmax_t size = fs::file_size(Path("large.bmp"));
    // A fresh probe for each signal.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t probe = Start({Path("large.bmp")});
        // Waits until the probe's converter has read the whole BMP, so the signal falls during the
        // conversion.
        const pid_t converter = ConverterOnceReading(probe, size);
        kill(probe, signal);
        const ProbeRun run = Finish(probe);
        // Ended by the signal it was sent, not by some other way out.
        if (WIFSIGNALED(run.status)) {
            EXPECT_EQ(WTERMSIG(run.status), signal);
        } else {
            // The machine was quick: the conversion was done before.
            EXPECT_EQ(WEXITSTATUS(run.status), 0);
        }
        // Either way, the converter must not outlive the probe.
        EXPECT_TRUE(Gone(converter));
        EXPECT_TRUE(fs::is_empty(work_ / "tmp"));
        // Removed so the next round converts again. With the picture cached, no converter would
        // start and ConverterOnceReading would never return.
        fs::remove_all(work_ / "cache");
    }
}

// Killed outright, glorp cannot clean up: the converter dies with it, and
// the next conversion removes the folder it left.
TEST_F(PictureOption, AKilledGlorpTakesItsConverterAlong) {
    converttest::WriteImage(Path("large.bmp"), 4000, 3000, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x ^ y), 0};
    });
    const pid_t probe = Start({Path("large.bmp")});
    const pid_t converter = ConverterOnceReading(probe, fs::file_size(Path("large.bmp")));
    // SIGKILL cannot be caught, so the probe gets no chance to stop the converter or to remove its
    // folder.
    kill(probe, SIGKILL);
    // Reaps the probe; its result is not needed.
    Finish(probe);
    EXPECT_TRUE(Gone(converter));
    // A later conversion runs without any message and, per the next check, has also cleared what
    // the killed run left in tmp.
    EXPECT_EQ(Show(Path("a.png")).err, "");
    EXPECT_TRUE(fs::is_empty(work_ / "tmp"));
}

}  // namespace
