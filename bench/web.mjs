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

// Gives the page a way to load a module as the page does and prepare it
// with the built-in picture.
async function addPreparedEffect(page) {
  await page.evaluate(() => {
    window.preparedEffect = async (file) => {
      const { default: factory } = await import(`./${file}`);
      const effect = await factory();
      const picture = new Uint8Array(await (await fetch("picture.rix")).arrayBuffer());
      effect.HEAPU8.set(picture, effect._GlorpPictureSpace());
      effect._GlorpUsePicture(picture.length);
      return effect;
    };
  });
}

// Milliseconds a frame takes on a module in the page's browser: batches of
// frames over every scroll row, the module loaded as the page loads it.
async function browserFrames(page, module) {
  return page.evaluate(
    async (file, runs, frames) => {
      const effect = await window.preparedEffect(file);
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
      const effect = await window.preparedEffect("glorp-simd.js");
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

// The same on screen through WebGL 2 instead of the module's scaler, kept
// here to weigh the two: the frame's indices and the palette as textures,
// and a shader that fetches for each screen pixel the frame pixel under its
// centre by integer arithmetic. Each frame is waited for by reading a pixel
// back (gl.finish does not wait in Chromium).
async function webglFrames(page) {
  return page.evaluate(
    async (runs, frames) => {
      const effect = await window.preparedEffect("glorp-simd.js");
      const width = effect._GlorpFrameWidth();
      const height = effect._GlorpFrameHeight();
      const canvas = document.createElement("canvas");
      canvas.width = 1920;
      canvas.height = 1080;
      const gl = canvas.getContext("webgl2", { antialias: false, alpha: false });
      if (!gl) return null;
      effect._GlorpLayOut(1920, 1080);
      const fit = [effect._GlorpFitX(), 1080 - effect._GlorpFitY() - effect._GlorpFitHeight(),
                   effect._GlorpFitWidth(), effect._GlorpFitHeight()];
      const shader = (type, text) => {
        const made = gl.createShader(type);
        gl.shaderSource(made, text);
        gl.compileShader(made);
        return made;
      };
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, `#version 300 es
        void main() {
          vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0;
          gl_Position = vec4(corner, 0.0, 1.0);
        }`));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, `#version 300 es
        precision highp float;
        precision highp usampler2D;
        uniform usampler2D frame;
        uniform sampler2D palette;
        uniform ivec4 fit;
        out vec4 colour;
        void main() {
          ivec2 at = ivec2(gl_FragCoord.xy) - fit.xy;
          int column = (2 * at.x + 1) * ${width} / (2 * fit.z);
          int row = (2 * (fit.w - 1 - at.y) + 1) * ${height} / (2 * fit.w);
          uint index = texelFetch(frame, ivec2(column, row), 0).r;
          colour = texelFetch(palette, ivec2(int(index), 0), 0);
        }`));
      gl.linkProgram(program);
      gl.useProgram(program);
      const texture = (unit, format, type, w, h, data) => {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texImage2D(gl.TEXTURE_2D, 0, format, w, h, 0, format === gl.R8UI ? gl.RED_INTEGER : gl.RGB,
                      type, data);
      };
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      const palette = effect.HEAPU8.subarray(effect._GlorpPalette(), effect._GlorpPalette() + 768);
      texture(1, gl.RGB8, gl.UNSIGNED_BYTE, 256, 1, palette);
      texture(0, gl.R8UI, gl.UNSIGNED_BYTE, width, height, null);
      gl.uniform1i(gl.getUniformLocation(program, "frame"), 0);
      gl.uniform1i(gl.getUniformLocation(program, "palette"), 1);
      gl.uniform4iv(gl.getUniformLocation(program, "fit"), fit);
      gl.viewport(0, 0, 1920, 1080);
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(...fit);
      const pixel = new Uint8Array(4);
      const times = [];
      for (let run = 0; run < runs; ++run) {
        const start = performance.now();
        for (let count = 0; count < frames; ++count) {
          effect._GlorpRender(count % height);
          const indices = effect.HEAPU8.subarray(effect._GlorpFrame(), effect._GlorpFrame() + width * height);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RED_INTEGER, gl.UNSIGNED_BYTE, indices);
          gl.drawArrays(gl.TRIANGLES, 0, 3);
          gl.readPixels(fit[0], fit[1], 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        }
        times.push((performance.now() - start) / frames);
      }
      return times;
    },
    Runs, FramesPerRun / 4,
  );
}

async function webglRenderer(page) {
  return page.evaluate(() => {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  });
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
  await addPreparedEffect(page);
  const simd = await browserFrames(page, "glorp-simd");
  const scalar = await browserFrames(page, "glorp-scalar");
  const screen = await screenFrames(page);
  const webgl = await webglFrames(page);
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
  console.log(webgl ? `The same through WebGL 2 (${await webglRenderer(page)}), ms: ${figure(webgl)}`
                    : "The same through WebGL 2: no WebGL 2 here");
  console.log(`First frame after navigation, ms: ${figure(first, 0)}`);
  console.log(`Site: ${size.raw} bytes, ${size.gzipped} gzipped (${(size.gzipped / 1024).toFixed(1)} KB)`);
} finally {
  await chromium.close();
  server.close();
  python.close();
}
