// glorp-picture run as a user runs it: a conversion with a preview, and bad
// input that ends with one line on stderr, exit status 2 and no file left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <Magick++.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/convert/test_images.h"

namespace {

namespace fs = std::filesystem;
using converttest::Rgb;

// status follows the shell convention: the exit code, or 128 plus the signal.
struct Outcome {
    int status = -1;
    std::string err;
};

// in holds the inputs and out the outputs, with out/folder already present. image.png is 64x48.
class PictureTool : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/glorp-picture-tool-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        work_ = work;
        fs::create_directory(work_ / "in");
        fs::create_directory(work_ / "out");
        fs::create_directory(work_ / "out" / "folder");
        // Channels stay within a byte: 4 * 63 = 252 and 5 * 47 = 235.
        converttest::WriteImage(In("image.png"), 64, 48, [](int x, int y) {
            return Rgb{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(5 * y), 100};
        });
    }
    void TearDown() override { fs::remove_all(work_); }

    std::string In(const std::string& name) const { return (work_ / "in" / name).string(); }
    std::string Out(const std::string& name) const { return (work_ / "out" / name).string(); }

    // Every path under out, relative to it and including subfolders; it always contains "folder"
    // from SetUp.
    std::set<std::string> Written() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(work_ / "out")) {
            names.insert(fs::relative(entry.path(), work_ / "out").string());
        }
        return names;
    }

    // The arguments are paths made here and words without spaces or quotes.
    Outcome Run(const std::vector<std::string>& arguments) const {
        // Each argument goes in single quotes, which is why none may contain a quote. stdout is
        // discarded and stderr kept in a file.
        std::string command = GLORP_PICTURE_PROGRAM;
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        const std::string errPath = (work_ / "stderr").string();
        command += " >/dev/null 2>'" + errPath + "'";
        const int status = std::system(command.c_str());
        Outcome outcome;
        // 128 + signal, as a shell reports it, so death by a signal can never look like exit
        // status 2.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream err(errPath);
        outcome.err.assign(std::istreambuf_iterator<char>(err), {});
        return outcome;
    }

    fs::path work_;
};

TEST_F(PictureTool, WritesThePictureAndAPreviewFrame) {
    const Outcome outcome = Run({In("image.png"), Out("image.rix"), "--preview", Out("frame.png")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // 66314 bytes is the size of a 256x256 picture, the same figure as in the probe's cut-short
    // message.
    EXPECT_EQ(fs::file_size(Out("image.rix")), 66314u);
    Magick::Image preview;
    // ping reads only the header, which is enough for the size.
    preview.ping(Out("frame.png"));
    EXPECT_EQ(preview.columns(), 640u);
    EXPECT_EQ(preview.rows(), 480u);
    // Nothing else is written beside the folder made in SetUp.
    EXPECT_EQ(Written(), (std::set<std::string>{"folder", "image.rix", "frame.png"}));
}

struct BadInput {
    const char* name;
    std::vector<std::string> arguments;  // "in/..." and "out/..." name files here
};

void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.name;
}

class PictureToolBadInput : public PictureTool, public ::testing::WithParamInterface<BadInput> {};

TEST_P(PictureToolBadInput, SaysWhyInOneLineAndLeavesNoFile) {
    // A .png name on text that is not an image.
    std::ofstream(In("text.png")) << "not an image at all\n";
    {
        // The first 60 bytes of a real PNG: a valid start that ends early.
        std::ifstream image(In("image.png"), std::ios::binary);
        std::string head(60, '\0');
        image.read(head.data(), 60);
        std::ofstream(In("cut.png"), std::ios::binary) << head;
    }
    // 15 columns, one short of 16.
    converttest::WriteImage(In("small.png"), 15, 40, [](int, int) { return Rgb{9, 9, 9}; });
    // A FIFO used both as an input and as an output, depending on the case.
    mkfifo(In("fifo").c_str(), 0600);

    std::vector<std::string> arguments;
    // "in/" and "out/" become paths in the test's folders; other words and absolute paths such as
    // /dev/zero pass unchanged.
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument.starts_with("in/")    ? In(argument.substr(3))
                            : argument.starts_with("out/") ? Out(argument.substr(4))
                                                           : argument);
    }
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.starts_with("glorp-picture: ")) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    // Only the folder from SetUp remains: a refused run creates no output, not even an empty or
    // partial one.
    EXPECT_EQ(Written(), std::set<std::string>{"folder"});
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureToolBadInput,
    ::testing::Values(
        BadInput{"MissingInput", {"in/missing.png", "out/a.rix"}},
        BadInput{"InputIsAFolder", {"out/folder", "out/a.rix"}},
        BadInput{"EndlessInput", {"/dev/zero", "out/a.rix"}},
        BadInput{"NotAnImage", {"in/text.png", "out/a.rix"}},
        BadInput{"CutShort", {"in/cut.png", "out/a.rix"}},
        BadInput{"SmallerThan16", {"in/small.png", "out/a.rix"}},
        BadInput{"OutputFolderMissing", {"in/image.png", "out/missing/a.rix"}},
        BadInput{"OutputIsAFolder", {"in/image.png", "out/folder"}},
        BadInput{"PreviewUnwritable", {"in/image.png", "out/a.rix", "--preview", "out/no/a.png"}},
        // Refused at once: a FIFO would block, a device be
        // written in place.
        BadInput{"OutputIsAFifo", {"in/image.png", "in/fifo"}},
        BadInput{"OutputIsADevice", {"in/image.png", "/dev/null"}},
        BadInput{"PreviewIsAFifo", {"in/image.png", "out/a.rix", "--preview", "in/fifo"}},
        BadInput{"InputIsAFifo", {"in/fifo", "out/a.rix"}},
        BadInput{"UnknownFit", {"--fit", "stretch", "in/image.png", "out/a.rix"}},
        BadInput{"NegativeSmooth", {"--smooth", "-1", "in/image.png", "out/a.rix"}},
        BadInput{"OnlyOneFile", {"in/image.png"}},
        BadInput{"UnknownOption", {"--size", "in/image.png", "out/a.rix"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One file named twice, however it is named, would have the conversion
// overwrite its own input, or one output the other: refused before anything
// is read or written.
struct SameFileCase {
    const char* name;
    // Paths in the "in" folder, where image.png and picture.rix exist.
    std::vector<std::string> arguments;
};

void PrintTo(const SameFileCase& input, std::ostream* out) {
    *out << input.name;
}

class PictureToolSameFile : public PictureTool,
                            public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(PictureToolSameFile, IsRefusedAndTouchesNothing) {
    // A real conversion first, so picture.rix exists as an output that could be overwritten.
    ASSERT_EQ(Run({In("image.png"), In("picture.rix")}).status, 0);
    // Two more names for image.png, one a hard link and one a symbolic link, which a plain
    // comparison of paths would not match.
    fs::create_hard_link(In("image.png"), In("hard.png"));
    fs::create_symlink(In("image.png"), In("soft.png"));
    // Contents of every file in in, by name. Reading through soft.png gives image.png's bytes.
    const auto snapshot = [this] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(work_ / "in")) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(file),
                                                           {});
        }
        return files;
    };
    const auto before = snapshot();
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        // Options pass as they are; every other argument becomes a name in in.
        arguments.push_back(argument.starts_with("-") ? argument : In(argument));
    }
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("are the same file"), std::string::npos) << outcome.err;
    // Every file, picture.rix included, is unchanged, and no new file such as new.rix was created.
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureToolSameFile,
    ::testing::Values(
        SameFileCase{"InIsOut", {"image.png", "image.png"}},
        SameFileCase{"InIsOutThroughDot", {"image.png", "./image.png"}},
        SameFileCase{"InIsOutThroughAHardLink", {"image.png", "hard.png"}},
        SameFileCase{"InIsOutThroughASymbolicLink", {"image.png", "soft.png"}},
        SameFileCase{"PreviewIsIn", {"image.png", "new.rix", "--preview", "image.png"}},
        SameFileCase{"PreviewIsOut", {"image.png", "picture.rix", "--preview", "./picture.rix"}},
        SameFileCase{"PreviewIsANewOut", {"image.png", "new.rix", "--preview", "./new.rix"}}),
    [](const auto& info) { return std::string(info.param.name); });

// "--" ends the options: a file whose name starts with a dash is a file.
TEST_F(PictureTool, TwoDashesEndTheOptions) {
    // Placed in work_ itself, outside in and out, so Written never lists it.
    fs::copy_file(In("image.png"), work_ / "-image.png");
    const fs::path current = fs::current_path();
    // The test runs from work_ so the relative name "-image.png" is found. The old folder is
    // restored straight after, before the checks, so later tests do not run inside a folder that
    // TearDown removes.
    fs::current_path(work_);
    const Outcome outcome = Run({"--", "-image.png", Out("image.rix")});
    fs::current_path(current);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Only the picture is written, beside the folder from SetUp.
    EXPECT_EQ(Written(), (std::set<std::string>{"folder", "image.rix"}));
}

}  // namespace
