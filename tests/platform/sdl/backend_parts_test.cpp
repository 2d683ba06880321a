// The SDL backend's rules that need no display: window ids, fitting and
// scaling (ours and the X server's), keys, refresh times.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/message/one_line.h"
#include "platform/sdl/foreign_window.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/nearest_step.h"
#include "platform/sdl/refresh_clock.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/video_driver.h"

namespace platform::sdl {
namespace {

TEST(ParseWindowId, TakesDecimalAndHexadecimalIdsOnly) {
    struct Case {
        const char* text;
        std::optional<unsigned long> id;
    };
    // Only a non-zero decimal, or hexadecimal after 0x or 0X, with nothing before or after it is
    // accepted. Zero, signs, spaces, junk, a second prefix and a value past unsigned long are all
    // refused.
    const Case cases[] = {
        {"1234567", 1234567ul},  {"0x12d687", 0x12d687ul},
        {"0X1A", 0x1aul},        {"0x", std::nullopt},
        {"", std::nullopt},      {"0", std::nullopt},
        {"0x0", std::nullopt},   {"-5", std::nullopt},
        {"+5", std::nullopt},    {"12ab", std::nullopt},
        {" 12", std::nullopt},   {"12 ", std::nullopt},
        {"0x0x1", std::nullopt}, {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWindowId(c.text), c.id) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseWindowId(nullptr), std::nullopt);
}

// The environment is not the program's to trust: a handed-over window id
// that is no id is quoted back with its control characters shown as '?', so
// it cannot forge lines or drive the terminal.
TEST(StartVideo, QuotesABadHandedOverWindowOnOneSafeLine) {
    // The variable is saved and restored before the comparison, since HandedOver reads it too.
    const char* kept = std::getenv("XSCREENSAVER_WINDOW");
    const std::string saved = kept != nullptr ? kept : "";
    // The value starts like a hexadecimal id, but the escape, newline and bell that follow make
    // the whole value fail to parse.
    setenv("XSCREENSAVER_WINDOW", "0x1\x1b[2J\nglorp: forged\x07", 1);
    std::optional<unsigned long> handedOver;
    testing::internal::CaptureStderr();
    // StartVideo refuses the value and says one line about it.
    EXPECT_FALSE(StartVideo(handedOver));
    const std::string said = testing::internal::GetCapturedStderr();
    if (kept != nullptr) {
        setenv("XSCREENSAVER_WINDOW", saved.c_str(), 1);
    } else {
        unsetenv("XSCREENSAVER_WINDOW");
    }
    EXPECT_EQ(said, std::string(ProgramName()) +
                        ": XSCREENSAVER_WINDOW=\"0x1?[2J?glorp: forged?\" is not a window id\n");
}

TEST(FitRect, KeepsTheAspectRatioCentredBetweenBars) {
    struct Case {
        int outputWidth, outputHeight;
        SDL_Rect expected;
    };
    // The scale is the smaller of the two ratios. For 1920x1080 that is min(3, 2.25) = 2.25,
    // giving 1440x1080 with x = (1920 - 1440) / 2 = 240. For 1280x1024 it is min(2, 2.13) = 2,
    // giving 1280x960 with y = 32. A zero width gives an empty rectangle.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},        // the mode's own size
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1280, 1024, {0, 32, 1280, 960}},    // tall: bars above and below
        {800, 600, {0, 0, 800, 600}},       {1280, 480, {320, 0, 640, 480}},
        {320, 240, {0, 0, 320, 240}},       {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SDL_Rect fit = FitRect(c.outputWidth, c.outputHeight, 640, 480);
        EXPECT_EQ(fit.x, c.expected.x) << c.outputWidth << 'x' << c.outputHeight;
        EXPECT_EQ(fit.y, c.expected.y) << c.outputWidth << 'x' << c.outputHeight;
        EXPECT_EQ(fit.w, c.expected.w) << c.outputWidth << 'x' << c.outputHeight;
        EXPECT_EQ(fit.h, c.expected.h) << c.outputWidth << 'x' << c.outputHeight;
    }
}

TEST(Rectangles, ClipAndUnionIgnoreEmptyOnes) {
    // Clip to 640x480: a rectangle wholly right of the area becomes empty, and one partly outside
    // is cut at 0 and 480.
    EXPECT_TRUE(IsEmpty(Clip(RECT{700, 0, 800, 10}, 640, 480)));
    const RECT clipped = Clip(RECT{-5, 470, 10, 500}, 640, 480);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.bottom, 480);
    // The empty RECT{} adds nothing, so the union is the other rectangle rather than one grown to
    // reach 0,0.
    const RECT joined = Union(RECT{}, RECT{2, 2, 638, 478});
    EXPECT_EQ(joined.left, 2);
    EXPECT_EQ(joined.right, 638);
    // Two non-empty rectangles give their bounding box.
    const RECT grown = Union(RECT{2, 2, 10, 10}, RECT{5, 0, 20, 4});
    EXPECT_EQ(grown.left, 2);
    EXPECT_EQ(grown.top, 0);
    EXPECT_EQ(grown.right, 20);
    EXPECT_EQ(grown.bottom, 10);
}

// Every output pixel of the fitted rectangle shows the picture pixel under
// its centre; everything outside the rectangle and outside the drawn area is
// left alone.
TEST(Scaler, DrawsThePicturePixelUnderEachOutputPixelsCentre) {
    struct Case {
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
    };
    const Case cases[] = {
        {8, 6, 8, 6},    // one to one
        {8, 6, 18, 12},  // 2.25 across, 2 down: bars left and right
        {8, 6, 10, 8},   // 1.25 and a row of bar
        {8, 6, 4, 3},    // halved
        {8, 6, 7, 9},    // tall: bars above and below
    };
    // The output is filled with this marker, so any write outside the fitted rectangle shows up.
    constexpr std::uint32_t Untouched = 0xDEADBEEF;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> indices(c.pictureWidth * c.pictureHeight);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // 7 is odd, so i * 7 + 1 differs for every i below 256, and each of the 48 pixels gets
            // its own index.
            indices[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            // The top byte is the index, so every index has a different colour.
            colours[i] = 0x01000000u * i + 0x10101u;
        }
        // The pitch is longer than a row, so the test checks that the scaler steps rows by pitch
        // and not by width.
        const int pitch = c.outputWidth * 4 + 8;  // rows with padding
        std::vector<std::uint32_t> output(pitch / 4 * c.outputHeight, Untouched);
        Scaler scaler;
        scaler.Layout(c.pictureWidth, c.pictureHeight, c.outputWidth, c.outputHeight);
        const RECT whole{0, 0, c.pictureWidth, c.pictureHeight};
        scaler.Draw(indices.data(), c.pictureWidth, colours, whole,
                    reinterpret_cast<std::uint8_t*>(output.data()), pitch);
        const SDL_Rect fit = scaler.fit();
        for (int y = 0; y < c.outputHeight; ++y) {
            for (int x = 0; x < c.outputWidth; ++x) {
                std::uint32_t expected = Untouched;
                if (x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h) {
                    // floor((p + 1/2) * picture / fitted), in integers.
                    const int column = ((x - fit.x) * 2 + 1) * c.pictureWidth / (2 * fit.w);
                    const int row = ((y - fit.y) * 2 + 1) * c.pictureHeight / (2 * fit.h);
                    expected = colours[indices[row * c.pictureWidth + column]];
                }
                // ASSERT stops the test at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ(output[y * (pitch / 4) + x], expected)
                    << c.outputWidth << 'x' << c.outputHeight << " at " << x << ',' << y;
            }
        }
    }
}

TEST(Scaler, DrawsOnlyTheAreaItIsGivenAndSaysWhichPixelsThatCovers) {
    // Every index is 3, and only colour 3 is not zero, so drawn pixels are the only green ones.
    std::vector<std::uint8_t> indices(8 * 6, 3);
    std::uint32_t colours[256] = {};
    colours[3] = 0x00FF00;
    std::vector<std::uint32_t> output(18 * 12, 0);
    Scaler scaler;
    scaler.Layout(8, 6, 18, 12);  // fitted at x 1, 16 x 12
    const RECT inner{2, 2, 6, 4};
    scaler.Draw(indices.data(), 8, colours, inner, reinterpret_cast<std::uint8_t*>(output.data()),
                18 * 4);
    const SDL_Rect covered = scaler.Covered(inner);
    // The scale is 2, so picture columns 2 to 6 become output x 1 + 4 = 5, 8 wide, and rows 2 to 4
    // become y 4, 4 high.
    EXPECT_EQ(covered.x, 1 + 4);
    EXPECT_EQ(covered.y, 4);
    EXPECT_EQ(covered.w, 8);
    EXPECT_EQ(covered.h, 4);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 18; ++x) {
            const bool inside = x >= covered.x && x < covered.x + covered.w && y >= covered.y &&
                                y < covered.y + covered.h;
            // Pixels outside the covered rectangle stay zero, even those inside the fit.
            ASSERT_EQ(output[y * 18 + x], inside ? 0x00FF00u : 0u) << x << ',' << y;
        }
    }
}

// Long rows starting at changing alignments, in both pixel sizes: the same
// pixels as the plain rule, and nothing past the rows' ends.
TEST(Scaler, DrawsLongRowsOfTwoAndFourBytePixels) {
    // The five-argument Layout sets the pixel size; the four-argument calls above draw four-byte
    // pixels.
    for (const int bytes : {2, 4}) {
        for (const int outputWidth : {97, 130, 203}) {
            const int pictureWidth = 40;
            const int pictureHeight = 30;
            // Heights are 72, 97 and 152, so the widths and the aspect leave uneven bars.
            const int outputHeight = outputWidth * 3 / 4;
            std::vector<std::uint8_t> indices(pictureWidth * pictureHeight);
            for (std::size_t i = 0; i < indices.size(); ++i) {
                indices[i] = static_cast<std::uint8_t>(i * 13 + 5);
            }
            std::uint32_t colours[256];
            for (int i = 0; i < 256; ++i) {
                colours[i] = bytes == 2 ? 0x0101u * i + 1 : 0x01010101u * i + 7;
            }
            // Rows a pixel apart from whole vectors, at changing alignments.
            const int pitch = (outputWidth + 1) * bytes;
            // 0xEE marks every byte the scaler should not write.
            std::vector<std::uint8_t> output(static_cast<std::size_t>(pitch) * outputHeight, 0xEE);
            Scaler scaler;
            scaler.Layout(pictureWidth, pictureHeight, outputWidth, outputHeight, bytes);
            scaler.Draw(indices.data(), pictureWidth, colours,
                        RECT{0, 0, pictureWidth, pictureHeight}, output.data(), pitch);
            const SDL_Rect fit = scaler.fit();
            for (int y = fit.y; y < fit.y + fit.h; ++y) {
                for (int x = fit.x; x < fit.x + fit.w; ++x) {
                    const int column = ((x - fit.x) * 2 + 1) * pictureWidth / (2 * fit.w);
                    const int row = ((y - fit.y) * 2 + 1) * pictureHeight / (2 * fit.h);
                    const std::uint32_t colour = colours[indices[row * pictureWidth + column]];
                    std::uint32_t shown = 0;
                    std::memcpy(&shown, &output[y * pitch + x * bytes], bytes);
                    // A two-byte pixel holds the low 16 bits of its colour.
                    ASSERT_EQ(shown, bytes == 2 ? colour & 0xFFFF : colour)
                        << bytes << " bytes, " << outputWidth << " wide, at " << x << ',' << y;
                }
            }
            // Past the rows' ends nothing was written.
            ASSERT_EQ(output[fit.y * pitch + (fit.x + fit.w) * bytes], 0xEE);
        }
    }
}

// The server's fixed-point sampling, run by run, picks the picture pixel
// under every output pixel's centre, for every fitted size up to 2200 and
// the 4K and 8K sizes; the common monitor sizes need a single run.
TEST(NearestRuns, SampleThePixelUnderEachCentreAtEverySize) {
    std::vector<int> sizes;
    for (int size = 1; size <= 2200; ++size) {
        sizes.push_back(size);
    }
    // Sizes from 1 to 2200, plus five larger ones.
    sizes.insert(sizes.end(), {2666, 2880, 3839, 4320, 5760});
    for (const int picture : {640, 480}) {
        for (const int output : sizes) {
            // The runs must cover [0, output) in order with no gaps, each carrying a step for
            // ServerSample.
            const std::vector<NearestRun> runs = NearestRuns(picture, output);
            ASSERT_FALSE(runs.empty()) << picture << " over " << output;
            ASSERT_EQ(runs.front().begin, 0);
            ASSERT_EQ(runs.back().end, output);
            for (std::size_t i = 0; i < runs.size(); ++i) {
                // Every run uses the first run's step.step.
                ASSERT_EQ(runs[i].step.step, runs[0].step.step);
                if (i > 0) {
                    ASSERT_EQ(runs[i].begin, runs[i - 1].end);
                }
                for (int p = runs[i].begin; p < runs[i].end; ++p) {
                    // Each output pixel must match the plain centre rule in CentreSample.
                    ASSERT_EQ(ServerSample(runs[i].step, p), CentreSample(picture, output, p))
                        << picture << " over " << output << " at " << p;
                }
            }
        }
    }
    // Pairs whose ratio is a common scale, such as 2.25 for 640 over 1440 and 480 over 1080, where
    // one run must be enough.
    for (const auto& [picture, output] : {std::pair{640, 1440},
                                          {480, 1080},
                                          {640, 2880},
                                          {480, 2160},
                                          {640, 1024},
                                          {480, 768},
                                          {640, 1920}}) {
        EXPECT_EQ(NearestRuns(picture, output).size(), 1u) << picture << " over " << output;
    }
}

TEST(KeyEvent, AltOrF10MakeSystemKeys) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        Uint32 type;
        InputKind kind;
        int virtualKey;
    };
    // Alt held, or F10 alone, makes system keys, both down and up. Letters give the upper-case
    // code whether or not Shift is held. The menu key has no code and gives 0, but is still a key
    // down.
    const Case cases[] = {
        {SDLK_SPACE, KMOD_NONE, SDL_KEYDOWN, InputKind::KeyDown, 0x20},
        {SDLK_a, KMOD_LSHIFT, SDL_KEYDOWN, InputKind::KeyDown, 'A'},
        {SDLK_x, KMOD_LALT, SDL_KEYDOWN, InputKind::SysKeyDown, 'X'},
        {SDLK_LALT, KMOD_LALT, SDL_KEYDOWN, InputKind::SysKeyDown, 0x12},
        {SDLK_F10, KMOD_NONE, SDL_KEYDOWN, InputKind::SysKeyDown, 0x79},
        {SDLK_F10, KMOD_NONE, SDL_KEYUP, InputKind::SysKeyUp, 0x79},
        {SDLK_ESCAPE, KMOD_NONE, SDL_KEYUP, InputKind::KeyUp, 0x1B},
        {SDLK_F1, KMOD_NONE, SDL_KEYDOWN, InputKind::KeyDown, 0x70},
        {SDLK_MENU, KMOD_NONE, SDL_KEYDOWN, InputKind::KeyDown, 0},  // no code, still a key
    };
    for (const Case& c : cases) {
        SDL_KeyboardEvent key{};
        key.type = c.type;
        key.keysym.sym = c.key;
        key.keysym.mod = c.mod;
        const InputEvent event = KeyEvent(key);
        EXPECT_EQ(event.kind, c.kind) << SDL_GetKeyName(c.key);
        EXPECT_EQ(event.key, c.virtualKey) << SDL_GetKeyName(c.key);
    }
    SDL_KeyboardEvent held{};
    held.type = SDL_KEYDOWN;
    held.keysym.sym = SDLK_b;
    held.repeat = 1;
    // The repeat flag of a held key is passed through.
    EXPECT_TRUE(KeyEvent(held).repeat);
}

TEST(NextRefresh, IsTheFirstTickStrictlyAfterNow) {
    // A rate of 0 falls back to 60 Hz; the period is in nanoseconds, 16,666,666.
    const std::int64_t Period = RefreshPeriod(0);
    EXPECT_EQ(Period, 1'000'000'000 / 60);
    EXPECT_EQ(RefreshPeriod(75), 1'000'000'000 / 75);
    // Ticks fall at 1000 + k * Period. A time exactly on a tick gives the next tick, 1000 + 5 *
    // Period + 3 gives 1000 + 6 * Period, and a time before the first tick gives that tick.
    EXPECT_EQ(NextRefresh(1000, 1000, Period), 1000 + Period);  // at a tick: the next one
    EXPECT_EQ(NextRefresh(1001, 1000, Period), 1000 + Period);
    EXPECT_EQ(NextRefresh(1000 + 5 * Period + 3, 1000, Period), 1000 + 6 * Period);
    EXPECT_EQ(NextRefresh(500, 1000, Period), 1000);
}

TEST(RefreshPeriod, AnAbsurdRateCountsAsNoneSoThePeriodIsNeverZero) {
    constexpr std::int64_t Second = 1'000'000'000;
    // Rates from 20 to 1000 Hz are used as given. Anything outside, including 19, 1001 and the int
    // limits, gives the 60 Hz period.
    const std::pair<int, std::int64_t> rates[] = {
        {20, Second / 20},
        {24, Second / 24},
        {144, Second / 144},
        {1000, Second / 1000},
        {0, Second / 60},
        {-60, Second / 60},
        {19, Second / 60},
        {1001, Second / 60},
        {1'000'000'001, Second / 60},
        {std::numeric_limits<int>::max(), Second / 60},
        {std::numeric_limits<int>::min(), Second / 60},
    };
    for (const auto& [rate, period] : rates) {
        EXPECT_EQ(RefreshPeriod(rate), period) << rate << " Hz";
        // A zero period would leave no tick strictly after now, so every period returned must move
        // NextRefresh past 5.
        EXPECT_GT(NextRefresh(5, 0, RefreshPeriod(rate)), 5) << rate << " Hz";
    }
}

}  // namespace
}  // namespace platform::sdl
