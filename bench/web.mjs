// Figures of the page, measured in one run: one frame on the SIMD and the
// scalar module in headless chromium beside the native SSE2 and tables paths
// (glorp-bench), the time from navigation to the first frame from a local
// server, and the site's size gzipped.
//
//   bash scripts/web.sh --tests   # builds the site and installs puppeteer-core
//   cmake --build build --target glorp-bench
//   node bench/web.mjs [build-dir] [site-dir]
//
// Each figure is taken nine times; the table gives the fastest and the median.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";

const build = resolve(process.argv[2] ?? "build");
process.env.SITE = resolve(process.argv[3] ?? "build-web/site");
const { launchChromium, serveSite, site } = await import("../web/tests/support.mjs");

const Runs = 9;
const FramesPerRun = 200;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fastest = (values) => Math.min(...values);
const figure = (values, digits = 3) =>
  `${fastest(values).toFixed(digits)} / ${median(values).toFixed(digits)}`;

// Milliseconds of wall time a frame takes on each native path.
function nativeFrames() {
  const json = execFileSync(join(build, "glorp-bench"), [
    "--benchmark_filter=^Frame/(sse2|tables)$", `--benchmark_repetitions=${Runs}`,
    "--benchmark_format=json",
  ]);
  const times = {};
  for (const run of JSON.parse(json).benchmarks) {
    if (run.run_type !== "iteration") continue;
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[run.time_unit];
    (times[run.run_name.split("/")[1]] ??= []).push(run.real_time * scale);
  }
  return times;
}

// Milliseconds a frame takes on a module in the page's browser: batches of
// frames over every scroll row, the module loaded as the page loads it.
async function browserFrames(page, module) {
  return page.evaluate(
    async (file, runs, frames) => {
      const { default: factory } = await import(`./${file}`);
      const effect = await factory();
      const picture = new Uint8Array(await (await fetch("picture.rix")).arrayBuffer());
      effect.HEAPU8.set(picture, effect._GlorpPictureSpace());
      effect._GlorpUsePicture(picture.length);
      const rows = effect._GlorpFrameHeight();
      effect._GlorpRender(0);
      const times = [];
      for (let run = 0; run < runs; ++run) {
        const start = performance.now();
        for (let frame = 0; frame < frames; ++frame) effect._GlorpRender(frame % rows);
        times.push((performance.now() - start) / frames);
      }
      return { times, path: effect.UTF8ToString(effect._GlorpRenderPath()) };
    },
    `${module}.js`, Runs, FramesPerRun,
  );
}

// Milliseconds a frame takes on screen at 1920x1080 on the SIMD module:
// rendered, scaled into the fitted rectangle and put on a canvas, as the
// page does each frame.
async function screenFrames(page) {
  return page.evaluate(
    async (runs, frames) => {
      const { default: factory } = await import("./glorp-simd.js");
      const effect = await factory();
      const picture = new Uint8Array(await (await fetch("picture.rix")).arrayBuffer());
      effect.HEAPU8.set(picture, effect._GlorpPictureSpace());
      effect._GlorpUsePicture(picture.length);
      const canvas = document.createElement("canvas");
      canvas.width = 1920;
      canvas.height = 1080;
      const context = canvas.getContext("2d", { alpha: false });
      effect._GlorpLayOut(1920, 1080);
      const width = effect._GlorpFitWidth();
      const height = effect._GlorpFitHeight();
      const pixels = new Uint8ClampedArray(effect.HEAPU8.buffer, effect._GlorpScaledPixels(),
                                           width * height * 4);
      const image = new ImageData(pixels, width, height);
      const times = [];
      for (let run = 0; run < runs; ++run) {
        const start = performance.now();
        for (let frame = 0; frame < frames; ++frame) {
          effect._GlorpRender(frame % effect._GlorpFrameHeight());
          effect._GlorpDrawScaled();
          context.putImageData(image, effect._GlorpFitX(), effect._GlorpFitY());
        }
        times.push((performance.now() - start) / frames);
      }
      return times;
    },
    Runs, FramesPerRun / 4,
  );
}

// Milliseconds from navigation to the first frame on the canvas, at
// 1920x1080, each load in a fresh context so that nothing comes from a cache.
async function firstFrames(browser, url) {
  const times = [];
  for (let run = 0; run < Runs; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1920, height: 1080 });
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName("glorp-first-frame").length);
    times.push(await page.evaluate(() => performance.getEntriesByName("glorp-first-frame")[0].startTime));
    await context.close();
  }
  return times;
}

function siteSize() {
  let raw = 0;
  let gzipped = 0;
  for (const file of readdirSync(site)) {
    const bytes = readFileSync(join(site, file));
    raw += bytes.length;
    gzipped += gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzipped };
}

// The site served as the README says, by Python's http.server in a process
// of its own, on a free port of the loopback address.
async function pythonServer() {
  const probe = createServer();
  await new Promise((ready) => probe.listen(0, "127.0.0.1", ready));
  const port = probe.address().port;
  await new Promise((closed) => probe.close(closed));
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "-d", site, String(port)],
                       { stdio: "ignore" });
  const url = `http://127.0.0.1:${port}/`;
  for (let tries = 0; ; ++tries) {
    try {
      await fetch(url);
      break;
    } catch (error) {
      if (tries === 100) throw error;
      await new Promise((wait) => setTimeout(wait, 50));
    }
  }
  return { url, close: () => server.kill() };
}

const server = await serveSite();
const python = await pythonServer();
const chromium = await launchChromium();
try {
  const page = await chromium.browser.newPage();
  await page.goto(server.url);
  const simd = await browserFrames(page, "glorp-simd");
  const scalar = await browserFrames(page, "glorp-scalar");
  const screen = await screenFrames(page);
  const native = nativeFrames();
  const first = await firstFrames(chromium.browser, python.url);
  const size = siteSize();

  const version = await chromium.browser.version();
  console.log(`One frame, 640x480, ms (fastest / median of ${Runs}); ${version}`);
  console.log(`  SIMD module (${simd.path} path)    ${figure(simd.times)}`);
  console.log(`  scalar module (${scalar.path} path) ${figure(scalar.times)}`);
  console.log(`  native sse2 path           ${figure(native.sse2)}`);
  console.log(`  native tables path         ${figure(native.tables)}`);
  console.log(`  SIMD module / native sse2  ${(median(simd.times) / median(native.sse2)).toFixed(2)}x`);
  console.log(`A frame on screen at 1920x1080 (SIMD module, scaled, put on a canvas), ms: ${figure(screen)}`);
  console.log(`First frame after navigation, ms: ${figure(first, 0)}`);
  console.log(`Site: ${size.raw} bytes, ${size.gzipped} gzipped (${(size.gzipped / 1024).toFixed(1)} KB)`);
} finally {
  await chromium.close();
  server.close();
  python.close();
}
