/*
 * Parses the glorp-frames command line in two passes. First the loop collects each option's value
 * by name, refusing unknown, repeated or value-less options. Then helpers check those values in a
 * fixed order, since the output name depends on the count and the GIF step depends on the format.
 * The result is built in a local FrameOptions and copied out only on success. FrameFileName,
 * FrameTime and GifDelay then turn the parsed options into each frame's file name, clock reading
 * and GIF delay.
 */
#include "tools/frames/frame_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "effect/effect.h"

const char FrameUsage[] =
    "Usage: glorp-frames [options] --out FILE\n"
    "Renders frames of the effect without a display and writes them to disk.\n"
    "\n"
    "  --picture FILE  the picture to warp: 256x256, 256 colours, uncompressed\n"
    "                  RIX3 (default: the embedded one)\n"
    "  --scroll S      scroll row of the first frame, 0 to 479 (default 0)\n"
    "  --time MS       clock reading of the first frame in milliseconds,\n"
    "                  0 to 4294967295; one scroll row every 10 ms\n"
    "  --count N       number of frames, 1 to 4800 (default 1)\n"
    "  --step MS       milliseconds from one frame to the next (default 10;\n"
    "                  for gif 20, the least a GIF plays at true speed)\n"
    "  --format F      png, gif or raw (default: from the extension of --out:\n"
    "                  .png, .gif, .raw or .bin)\n"
    "  --out FILE      where to write: raw is 307200 palette indices per frame,\n"
    "                  back to back; gif is one looping animation; png is one\n"
    "                  indexed picture per frame, and with more than one frame\n"
    "                  FILE must hold one frame number field, %d or %0Nd\n"
    "                  (N from 1 to 9), as in frame-%03d.png; %% stands for %\n"
    "  --help          show this text\n"
    "  --list-render-paths\n"
    "                  list the renderer's paths, fastest first, one a line: its\n"
    "                  name, then yes when this processor runs it, else no; the\n"
    "                  variable GLORP_RENDER_PATH=NAME renders with that path\n"
    "--scroll and --time cannot be used together.\n";

namespace {

// --scroll takes a row from 0 to ScrollRows - 1.
constexpr std::uint32_t ScrollRows = FrameHeight;

// Apart from --help and --list-render-paths, only these names are accepted, and each takes a
// value, so the command line has no positional arguments.
constexpr std::array<std::string_view, 7> ValueOptions = {
    "--picture", "--scroll", "--time", "--count", "--step", "--format", "--out"};

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

// Digits only: no sign, no spaces, no trailing characters.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low,
                                         std::uint32_t high) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Value is 64-bit and compared with high after every digit, so it never goes more than one
    // digit past a 32-bit bound and cannot overflow. For example, "480" with high 479 fails on its
    // third digit, and leading zeros are allowed, so "007" gives 7.
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > high) {
            return std::nullopt;
        }
    }
    // The lower bound waits until every digit is read, since a valid number passes through smaller
    // values on the way: "10" with low 5 is 1 after its first digit.
    if (value < low) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool ParseNumberOption(const std::map<std::string_view, std::string_view>& values,
                       std::string_view name, std::uint32_t low, std::uint32_t high,
                       std::uint32_t& value, std::string& error) {
    auto found = values.find(name);
    // An absent option leaves value at its default and is not an error.
    if (found == values.end()) {
        return true;
    }
    std::optional<std::uint32_t> number = ParseNumber(found->second, low, high);
    if (!number) {
        error = std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not " + Quoted(found->second);
        return false;
    }
    value = *number;
    return true;
}

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Names are matched exactly, so --format PNG is refused, while an extension is lowercased before
// it gets here.
std::optional<FrameFormat> FormatNamed(std::string_view name) {
    if (name == "png") {
        return FrameFormat::Png;
    }
    if (name == "gif") {
        return FrameFormat::Gif;
    }
    if (name == "raw") {
        return FrameFormat::Raw;
    }
    return std::nullopt;
}

std::optional<FrameFormat> FormatOfExtension(std::string_view path) {
    // Only the last path component is searched, so a dot in a folder name such as out.d/frames
    // does not count. For example, "Clip.GIF" gives gif and "dump.bin" gives raw.
    std::size_t slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    std::string extension = LowerCase(base.substr(dot + 1));
    return extension == "bin" ? FrameFormat::Raw : FormatNamed(extension);
}

bool ParseFormat(const std::map<std::string_view, std::string_view>& values, const std::string& out,
                 FrameFormat& format, std::string& error) {
    // An explicit --format wins over the extension, so any file name can be used with it.
    auto given = values.find("--format");
    if (given != values.end()) {
        std::optional<FrameFormat> named = FormatNamed(given->second);
        if (!named) {
            error = "--format must be png, gif or raw, not " + Quoted(given->second);
            return false;
        }
        format = *named;
        return true;
    }
    std::optional<FrameFormat> guessed = FormatOfExtension(out);
    if (!guessed) {
        error = "cannot tell the format from the name " + Quoted(out) +
                " (use .png, .gif, .raw or .bin, or --format)";
        return false;
    }
    format = *guessed;
    return true;
}

// A PNG name is a pattern: "%%" stands for "%", and one field "%d" or "%0Nd"
// (N from 1 to 9) takes the frame number. Nothing else may follow a "%", so
// the name never reaches a printf-style formatter.
bool ParseNamePattern(std::string_view text, FrameNamePattern& pattern, std::string& error) {
    // The pattern is reset first, and part moves from prefix to suffix once the field is read. For
    // example, "frame-%03d.png" gives prefix "frame-", width 3 and suffix ".png", while
    // "100%%.png" gives prefix "100%.png" with no field.
    pattern = {};
    std::string* part = &pattern.prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *part += text[i];
            continue;
        }
        std::string_view rest = text.substr(i + 1);
        unsigned width = 0;
        std::size_t length = 0;
        // "%%" adds one % to the current part and skips the second %.
        if (rest.starts_with("%")) {
            *part += '%';
            ++i;
            continue;
        }
        // After a %, d makes a plain field, and 0, a digit from 1 to 9, then d makes a padded one.
        // "%5d", "%00d" and a trailing % all fall through to the error.
        if (rest.starts_with("d")) {
            length = 1;
        } else if (rest.size() >= 3 && rest[0] == '0' && rest[1] >= '1' && rest[1] <= '9' &&
                   rest[2] == 'd') {
            width = static_cast<unsigned>(rest[1] - '0');
            length = 3;
        } else {
            error =
                "--out " + Quoted(text) + ": only %d, %0Nd (N from 1 to 9) and %% may follow a %";
            return false;
        }
        // A second field is refused even when it is well formed.
        if (pattern.hasField) {
            error = "--out " + Quoted(text) + " holds more than one frame number field";
            return false;
        }
        pattern.hasField = true;
        pattern.width = width;
        part = &pattern.suffix;
        // length counts the characters after the %, and the loop's own ++i steps past the %
        // itself, so "%03d" moves i by 4 in all.
        i += length;
    }
    return true;
}

bool ParseOutput(const std::map<std::string_view, std::string_view>& values, FrameOptions& options,
                 std::string& error) {
    auto out = values.find("--out");
    if (out == values.end()) {
        error = "--out FILE is required (see --help)";
        return false;
    }
    // Copied into a std::string, so options no longer depends on argv.
    options.out = out->second;
    if (options.out.empty()) {
        error = "--out must name a file";
        return false;
    }
    if (!ParseFormat(values, options.out, options.format, error)) {
        return false;
    }
    // Only PNG names are patterns; a GIF or raw file is written to exactly the name given, any %
    // included.
    if (options.format != FrameFormat::Png) {
        options.outName = {.prefix = options.out, .suffix = {}};
        return true;
    }
    if (!ParseNamePattern(options.out, options.outName, error)) {
        return false;
    }
    // Relies on count having been parsed before this call. A single PNG frame may use a plain
    // name.
    if (options.count > 1 && !options.outName.hasField) {
        error = "--out " + Quoted(options.out) +
                " needs one frame number field such as %03d for more than one PNG frame";
        return false;
    }
    return true;
}

// A GIF's delays are whole centiseconds, and browsers and viewers play a
// delay under 2 cs as 10 cs: a shorter step would make the animation run
// several times too slowly, so it is refused, and a GIF's default is 20 ms.
bool CheckGifStep(const std::map<std::string_view, std::string_view>& values, FrameOptions& options,
                  std::string& error) {
    if (options.format != FrameFormat::Gif) {
        return true;
    }
    // Without --step, a GIF gets ShortestGifStep instead of the general default of 10 ms.
    if (!values.contains("--step")) {
        options.step = ShortestGifStep;
        return true;
    }
    // An explicit step below it, 0 included, is refused rather than raised.
    if (options.step < ShortestGifStep) {
        error = "--step " + std::to_string(options.step) +
                " is too short for a GIF: viewers play frames shorter than 20 ms at 100 ms; "
                "use --step 20 or more";
        return false;
    }
    return true;
}

bool ParseStart(const std::map<std::string_view, std::string_view>& values, FrameOptions& options,
                std::string& error) {
    // Both set the same start field, so giving both at once is refused.
    if (values.contains("--scroll") && values.contains("--time")) {
        error = "--scroll and --time cannot be used together";
        return false;
    }
    std::uint32_t scroll = 0;
    if (!ParseNumberOption(values, "--scroll", 0, ScrollRows - 1, scroll, error)) {
        return false;
    }
    // The scroll row becomes a clock reading. If --time is given it overwrites this; if neither is
    // given, firstTime is 0.
    options.firstTime = scroll * MillisecondsPerScrollRow;
    return ParseNumberOption(values, "--time", 0, std::numeric_limits<std::uint32_t>::max(),
                             options.firstTime, error);
}

}  // namespace

ParseOutcome ParseFrameOptions(int argc, const char* const* argv, FrameOptions& options,
                               std::string& error) {
    std::map<std::string_view, std::string_view> values;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            return ParseOutcome::Help;
        }
        if (argument == "--list-render-paths") {
            return ParseOutcome::ListRenderPaths;
        }
        // Anything that is not a value option is refused; text without a leading dash is reported
        // as an unexpected argument.
        if (std::find(ValueOptions.begin(), ValueOptions.end(), argument) == ValueOptions.end()) {
            error = (argument.starts_with("-") ? "unknown option " : "unexpected argument ") +
                    Quoted(argument) + " (see --help)";
            return ParseOutcome::Error;
        }
        if (values.contains(argument)) {
            error = std::string(argument) + " is given more than once";
            return ParseOutcome::Error;
        }
        // A value that looks like an option means the value was left out.
        if (i + 1 == argc || std::string_view(argv[i + 1]).starts_with("--")) {
            error = std::string(argument) + " needs a value";
            return ParseOutcome::Error;
        }
        // The map holds views into argv only for the length of this call; the fields of parsed
        // copy what they keep into strings.
        values[argument] = argv[++i];
    }

    // parsed starts from the defaults, and options is assigned only at the end, so on Error the
    // caller's options are left untouched.
    FrameOptions parsed;
    auto picture = values.find("--picture");
    if (picture != values.end()) {
        parsed.picture = picture->second;
        if (parsed.picture.empty()) {
            error = "--picture must name a file";
            return ParseOutcome::Error;
        }
    }
    // The order matters: ParseOutput reads count, and CheckGifStep reads the format set by
    // ParseOutput and the step parsed before it.
    if (!ParseStart(values, parsed, error) ||
        !ParseNumberOption(values, "--count", 1, MaxFrameCount, parsed.count, error) ||
        !ParseNumberOption(values, "--step", 0, std::numeric_limits<std::uint32_t>::max(),
                           parsed.step, error) ||
        !ParseOutput(values, parsed, error) || !CheckGifStep(values, parsed, error)) {
        return ParseOutcome::Error;
    }
    options = parsed;
    return ParseOutcome::Run;
}

std::string FrameFileName(const FrameOptions& options, unsigned k) {
    const FrameNamePattern& name = options.outName;
    if (!name.hasField) {
        return name.prefix + name.suffix;
    }
    std::string number = std::to_string(k);
    // Numbers wider than the field are not cut: k 7 with width 3 gives "007", and k 1234 gives
    // "1234". Width 0 never pads.
    if (number.size() < name.width) {
        number.insert(0, name.width - number.size(), '0');
    }
    return name.prefix + number + name.suffix;
}

unsigned GifDelay(std::uint32_t step) {
    // Rounds to the nearest centisecond, halves up: 25 ms gives 3 and 24 ms gives 2. The 64-bit
    // sum keeps step + 5 from wrapping at the top of the 32-bit range.
    std::uint64_t centiseconds = (std::uint64_t{step} + 5) / 10;
    return static_cast<unsigned>(std::min<std::uint64_t>(centiseconds, MaxGifDelay));
}

std::uint32_t FrameTime(const FrameOptions& options, unsigned k) {
    // The sum is worked out in 64 bits and then cut to 32, which wraps like the clock: firstTime
    // 4294967290 with step 10 and k 1 gives 4.
    return static_cast<std::uint32_t>(options.firstTime + std::uint64_t{k} * options.step);
}
