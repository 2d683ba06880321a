// The page in headless Chromium, served from the loopback address: what the
// screen shows, pixel for pixel, against glorp-frames' frames; the clock;
// the run's start and end; pictures given by address and dropped.
//
//   SITE=build-web/site GLORP_FRAMES=build/glorp-frames node --test web/tests/page_test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { launchChromium, otherPicture, pngToRgb, serveSite } from "./support.mjs";

const WIDTH = 640;
const HEIGHT = 480;
const BAND = 2; // the rows and columns at the frame's edge that are never shown

const work = mkdtempSync(join(tmpdir(), "glorp-page-"));
const otherFile = join(work, "other.rix");
writeFileSync(otherFile, otherPicture());
// A header that says 512 pixels high, and nothing after it.
const badPicture = Buffer.from(otherPicture().subarray(0, 10));
badPicture[7] = 2;

let server;
let chromium;
before(async () => {
  server = await serveSite({ "/other.rix": otherPicture(), "/bad.rix": badPicture });
  chromium = await launchChromium();
});
after(async () => {
  await chromium?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// ---- What the screen should show ---------------------------------------------

const frames = new Map();

// glorp-frames' frame of a scroll row as colours, the band black.
function referenceFrame(row, picture) {
  const key = `${picture ?? ""}:${row}`;
  if (!frames.has(key)) {
    const png = join(work, "frame.png");
    const args = picture ? ["--picture", picture] : [];
    execFileSync(process.env.GLORP_FRAMES, [...args, "--scroll", String(row), "--out", png]);
    const rgb = pngToRgb(readFileSync(png));
    for (let y = 0; y < HEIGHT; ++y) {
      for (let x = 0; x < WIDTH; ++x) {
        if (x < BAND || x >= WIDTH - BAND || y < BAND || y >= HEIGHT - BAND) {
          rgb.fill(0, (y * WIDTH + x) * 3, (y * WIDTH + x) * 3 + 3);
        }
      }
    }
    frames.set(key, rgb);
  }
  return frames.get(key);
}

// The frame as large as fits, centred between black bars, each screen pixel
// the frame pixel under its centre.
function expectedScreen(frame, width, height) {
  const wide = width * HEIGHT > height * WIDTH;
  const fitWidth = wide ? Math.floor((height * WIDTH) / HEIGHT) : width;
  const fitHeight = wide ? height : Math.floor((width * HEIGHT) / WIDTH);
  const left = Math.floor((width - fitWidth) / 2);
  const top = Math.floor((height - fitHeight) / 2);
  const screen = Buffer.alloc(width * height * 3);
  const line = Buffer.alloc(fitWidth * 3);
  for (let y = 0; y < fitHeight; ++y) {
    const row = Math.floor(((2 * y + 1) * HEIGHT) / (2 * fitHeight));
    for (let x = 0; x < fitWidth; ++x) {
      const from = (row * WIDTH + Math.floor(((2 * x + 1) * WIDTH) / (2 * fitWidth))) * 3;
      line[x * 3] = frame[from];
      line[x * 3 + 1] = frame[from + 1];
      line[x * 3 + 2] = frame[from + 2];
    }
    line.copy(screen, ((top + y) * width + left) * 3);
  }
  return screen;
}

function firstDifference(shown, expected, width) {
  if (shown.equals(expected)) return null;
  for (let i = 0; i < shown.length; ++i) {
    if (shown[i] !== expected[i]) {
      const pixel = Math.floor(i / 3);
      return `pixel (${pixel % width}, ${Math.floor(pixel / width)})`;
    }
  }
  return null;
}

// ---- The page ------------------------------------------------------------------

async function openPage({ width = WIDTH, height = HEIGHT, ratio = 1, query = "", simd = true } = {}) {
  const page = await chromium.browser.newPage();
  if (!simd) {
    // A browser without WebAssembly SIMD validates no module that uses it.
    await page.evaluateOnNewDocument(() => {
      WebAssembly.validate = () => false;
    });
  }
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(error.message));
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  await page.goto(`${server.url}${query}`);
  await page.waitForFunction(() => document.getElementById("screen").dataset.scroll !== undefined);
  return { page, problems };
}

const scrollOf = (page) => page.$eval("#screen", (canvas) => Number(canvas.dataset.scroll));
const stateOf = (page) => page.evaluate(() => document.body.dataset.state);

// Takes screenshots until one equals the reference frame of a scroll row
// shown around it; the frames move on while the screenshot is taken.
async function assertShowsFrame(page, picture) {
  const viewport = page.viewport();
  const width = Math.round(viewport.width * viewport.deviceScaleFactor);
  const height = Math.round(viewport.height * viewport.deviceScaleFactor);
  let difference = "";
  for (let attempt = 0; attempt < 5; ++attempt) {
    const first = await scrollOf(page);
    const shot = pngToRgb(await page.screenshot({ type: "png" }));
    const last = await scrollOf(page);
    assert.equal(shot.length, width * height * 3, "the screenshot is not in device pixels");
    const span = (last - first + HEIGHT) % HEIGHT;
    for (let step = -2; step <= span; ++step) {
      const row = (first + step + HEIGHT) % HEIGHT;
      const expected = expectedScreen(referenceFrame(row, picture), width, height);
      const where = firstDifference(shot, expected, width);
      if (!where) return;
      if (step === 0) difference = `scroll row ${row} differs first at ${where}`;
    }
  }
  assert.fail(`no screenshot at ${width}x${height} equals a frame: ${difference}`);
}

async function startByClick(page) {
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => document.fullscreenElement !== null);
}

describe("the screen", () => {
  const sizes = [
    { width: 640, height: 480, ratio: 1 },
    { width: 1920, height: 1080, ratio: 1 },
    { width: 960, height: 540, ratio: 2 },
    { width: 683, height: 768, ratio: 1.25 },
    { width: 300, height: 500, ratio: 1 },
    { width: 640, height: 480, ratio: 1, simd: false },
  ];
  for (const size of sizes) {
    const module = size.simd === false ? "glorp-scalar" : "glorp-simd";
    test(`${size.width}x${size.height} at a device-pixel ratio of ${size.ratio}, ${module}`, async () => {
      const { page, problems } = await openPage(size);
      await startByClick(page);
      await assertShowsFrame(page);
      // The SIMD module is fetched ahead in any case; the scalar one only
      // when it is the one taken.
      const loaded = await page.evaluate(() =>
        performance.getEntriesByType("resource").map((entry) => entry.name));
      const scalarLoaded = loaded.some((name) => name.endsWith("/glorp-scalar.js"));
      assert.equal(scalarLoaded, module === "glorp-scalar", `not ${module} alone was taken`);
      assert.deepEqual(problems, [], "the console has errors");
      await page.close();
    });
  }
});

test("the frames follow the clock, one scroll row every 10 ms", async () => {
  const { page } = await openPage();
  await startByClick(page);
  const first = await scrollOf(page);
  const started = Date.now();
  await page.waitForFunction((row) => {
    const shown = Number(document.getElementById("screen").dataset.scroll);
    return (shown - row + 480) % 480 >= 20;
  }, {}, first);
  const moved = ((await scrollOf(page)) - first + HEIGHT) % HEIGHT;
  const elapsed = Date.now() - started;
  // Never more rows than 10 ms each allow, with a frame's slack either end.
  assert.ok(moved <= elapsed / 10 + 4, `${moved} rows in ${elapsed} ms`);
  // And the row is the clock's: shown within a few frames of its time.
  const lag = await page.evaluate(() => {
    const now = Math.floor(performance.timeOrigin + performance.now()) >>> 0;
    const shown = Number(document.getElementById("screen").dataset.scroll);
    return (Math.floor(now / 10) % 480 - shown + 480) % 480;
  });
  assert.ok(lag <= 10, `the frame shown is ${lag} rows behind the clock`);
  await page.close();
});

test("a hidden tab draws nothing, and draws again once shown", async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    window.draws = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.draws += 1;
      return put.apply(this, args);
    };
  });
  const other = await chromium.browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden);
  const drawn = await page.evaluate(() => window.draws);
  await new Promise((wait) => setTimeout(wait, 300));
  assert.equal(await page.evaluate(() => window.draws), drawn, "a hidden tab drew frames");
  await page.bringToFront();
  await page.waitForFunction((before) => window.draws > before, {}, drawn);
  await other.close();
  await page.close();
});

describe("the run", () => {
  test("a click goes full screen and hides the pointer; a click alone does not end it", async () => {
    const { page } = await openPage();
    assert.equal(await stateOf(page), "preview");
    await startByClick(page);
    assert.equal(await stateOf(page), "running");
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), "none");
    await page.mouse.click(100, 100);
    await page.mouse.click(100, 100);
    assert.equal(await stateOf(page), "running");
    assert.ok(await page.evaluate(() => document.fullscreenElement !== null));
    await page.close();
  });

  const enders = [
    ["a key", (page) => page.keyboard.press("KeyQ")],
    ["a pointer move", (page) => page.mouse.move(140, 120)],
  ];
  for (const [name, act] of enders) {
    test(`${name} ends the run, leaves full screen and says how to start again`, async () => {
      const { page } = await openPage();
      await startByClick(page);
      await act(page);
      await page.waitForFunction(() => document.body.dataset.state === "ended");
      await page.waitForFunction(() => document.fullscreenElement === null);
      assert.match(await page.$eval("#hint", (hint) => hint.textContent), /start again/);
      // And the next key starts another run.
      await page.keyboard.press("KeyA");
      await page.waitForFunction(() => document.body.dataset.state === "running");
      await page.close();
    });
  }

  test("a key starts a run too; the pointer's first position then counts", async () => {
    const { page } = await openPage();
    await page.keyboard.press("Space");
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.mouse.move(200, 200);
    assert.equal(await stateOf(page), "running");
    await page.mouse.move(201, 200);
    await page.waitForFunction(() => document.body.dataset.state === "ended");
    await page.close();
  });
});

describe("pictures", () => {
  test("?picture= shows another picture", async () => {
    const { page, problems } = await openPage({ query: "?picture=other.rix" });
    await startByClick(page);
    await assertShowsFrame(page, otherFile);
    assert.deepEqual(problems, []);
    await page.close();
  });

  const bad = [
    ["a file that is no picture", "bad.rix", /^picture 'bad\.rix' is not 256 pixels high; showing the built-in picture$/],
    ["a missing file", "missing.rix", /^cannot use 'missing\.rix': HTTP 404.*; showing the built-in picture$/],
  ];
  for (const [name, file, message] of bad) {
    test(`?picture= with ${name} says so in one line and shows the built-in picture`, async () => {
      const { page } = await openPage({ query: `?picture=${file}` });
      assert.match(await page.$eval("#notice", (notice) => notice.textContent), message);
      await startByClick(page);
      await assertShowsFrame(page);
      await page.close();
    });
  }

  test("a dropped file is checked the same way; a good one is shown", async () => {
    const { page } = await openPage();
    const drop = (bytes, name) =>
      page.evaluate(
        (data, fileName) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(data)], fileName));
          dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, cancelable: true }));
        },
        [...bytes],
        name,
      );
    await drop(badPicture, "bad.rix");
    await page.waitForFunction(() => !document.getElementById("notice").hidden);
    assert.match(await page.$eval("#notice", (notice) => notice.textContent),
                 /^picture 'bad\.rix' is not 256 pixels high; showing the built-in picture$/);
    await drop(otherPicture(), "other.rix");
    await page.waitForFunction(() => document.getElementById("notice").hidden);
    await startByClick(page);
    await assertShowsFrame(page, otherFile);
    await page.close();
  });
});
