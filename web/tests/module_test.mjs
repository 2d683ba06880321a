// The page's two modules under node: every frame of the animation, for every
// scroll row, equals glorp-frames' frame, with the built-in picture and with
// another; a refused picture leaves the one in use.
//
//   SITE=build-web/site GLORP_FRAMES=build/glorp-frames node --test web/tests/module_test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { loadModule, otherPicture, PICTURE_BYTES, site } from "./support.mjs";

const glorpFrames = process.env.GLORP_FRAMES;
const work = mkdtempSync(join(tmpdir(), "glorp-web-"));
after(() => rmSync(work, { recursive: true, force: true }));

// glorp-frames' frames for scroll rows 0..479, one after another.
function nativeFrames(pictureArgs, rows) {
  const out = join(work, "frames.raw");
  execFileSync(glorpFrames, [
    ...pictureArgs, "--scroll", "0", "--count", String(rows), "--format", "raw", "--out", out,
  ]);
  const frames = readFileSync(out);
  rmSync(out);
  return frames;
}

function pictureFile(bytes) {
  const path = join(work, "other.rix");
  writeFileSync(path, bytes);
  return path;
}

const pictures = [
  { name: "the built-in picture", bytes: () => readFileSync(join(site, "picture.rix")), args: () => [] },
  { name: "another picture", bytes: otherPicture, args: () => ["--picture", pictureFile(otherPicture())] },
];

for (const [file, path] of [["glorp-simd", "sse2"], ["glorp-scalar", "tables"]]) {
  describe(file, () => {
    for (const picture of pictures) {
      test(`every scroll row with ${picture.name} equals glorp-frames`, async () => {
        const effect = await loadModule(file);
        const bytes = picture.bytes();
        effect.HEAPU8.set(bytes, effect._GlorpPictureSpace());
        assert.equal(effect._GlorpUsePicture(bytes.length), 0);
        assert.equal(effect.UTF8ToString(effect._GlorpRenderPath()), path);
        const rows = effect._GlorpFrameHeight();
        const frameBytes = effect._GlorpFrameWidth() * rows;
        const expected = nativeFrames(picture.args(), rows);
        assert.equal(expected.length, rows * frameBytes);
        for (let scroll = 0; scroll < rows; ++scroll) {
          effect._GlorpRender(scroll);
          const frame = effect.HEAPU8.subarray(effect._GlorpFrame(), effect._GlorpFrame() + frameBytes);
          const want = expected.subarray(scroll * frameBytes, (scroll + 1) * frameBytes);
          if (Buffer.compare(frame, want) !== 0) {
            assert.fail(`scroll row ${scroll} differs from glorp-frames`);
          }
        }
      });
    }

    test("a refused picture says why and leaves the one in use", async () => {
      const effect = await loadModule(file);
      const good = readFileSync(join(site, "picture.rix"));
      const space = effect._GlorpPictureSpace();
      effect.HEAPU8.set(good, space);
      assert.equal(effect._GlorpUsePicture(good.length), 0);
      const frameBytes = effect._GlorpFrameWidth() * effect._GlorpFrameHeight();
      effect._GlorpRender(7);
      const before = Buffer.from(effect.HEAPU8.subarray(effect._GlorpFrame(), effect._GlorpFrame() + frameBytes));

      const other = otherPicture();
      const wide = Buffer.from(other);
      wide[5] = 2; // 512 pixels wide
      const palette = Buffer.from(other);
      palette[10] = 64;
      const cases = [
        { bytes: Buffer.from("GIF89a"), size: 6, problem: /is not a RIX3 picture/ },
        { bytes: wide, size: PICTURE_BYTES, problem: /is not 256 pixels wide/ },
        { bytes: other.subarray(0, 1000), size: 1000, problem: /is cut short/ },
        // A file far longer than a picture: only its first bytes are handed over.
        { bytes: Buffer.concat([other, Buffer.alloc(1)]), size: 50e6, problem: /has bytes after its pixels/ },
        { bytes: palette, size: PICTURE_BYTES, problem: /has a palette component above 63/ },
      ];
      for (const { bytes, size, problem } of cases) {
        effect.HEAPU8.set(bytes, space);
        const refused = effect._GlorpUsePicture(size);
        assert.match(effect.UTF8ToString(refused), problem);
      }
      effect._GlorpRender(7);
      const frame = effect.HEAPU8.subarray(effect._GlorpFrame(), effect._GlorpFrame() + frameBytes);
      assert.ok(Buffer.compare(frame, before) === 0, "a refused picture changed the frame");
    });
  });
}

test("the scroll row follows the clock, one row every 10 ms", async () => {
  const effect = await loadModule("glorp-simd");
  const cases = [[0, 0], [9, 0], [10, 1], [4790, 479], [4800, 0], [4294967295, 409]];
  for (const [milliseconds, row] of cases) {
    assert.equal(effect._GlorpScrollForTime(milliseconds), row, `${milliseconds} ms`);
  }
});
