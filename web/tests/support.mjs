// What the web tests share: where the site is, loading its modules under
// node, and a picture other than the built-in one.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";

export const site = resolve(process.env.SITE ?? "build-web/site");

// A picture file: "RIX3", 256 x 256, a 256-colour palette stored as plain
// bytes, then the palette's 6-bit components and the pixels.
export const PICTURE_BYTES = 10 + 768 + 256 * 256;

// The modules run under node as in a page. Their code is imported from its
// text, since node takes a .js file outside a package for CommonJS, and the
// wasm is handed over as bytes, since node's fetch does not read files.
export async function loadModule(name) {
  const code = readFileSync(join(site, `${name}.js`)).toString("base64");
  const { default: factory } = await import(`data:text/javascript;base64,${code}`);
  return factory({
    wasmBinary: readFileSync(join(site, `${name}.wasm`)),
    locateFile: (file) => file,
  });
}

// Noise in every colour, so that the relief is steep everywhere and light
// reaches far more pixels than in the built-in picture.
export function otherPicture() {
  const bytes = Buffer.alloc(PICTURE_BYTES);
  bytes.write("RIX3", 0, "latin1");
  bytes.writeUInt16LE(256, 4);
  bytes.writeUInt16LE(256, 6);
  bytes[8] = 0xaf;
  bytes[9] = 0;
  let seed = 12345;
  const next = () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return seed >>> 16;
  };
  for (let i = 10; i < 10 + 768; ++i) bytes[i] = next() % 64;
  for (let i = 10 + 768; i < PICTURE_BYTES; ++i) bytes[i] = next() % 256;
  return bytes;
}

// ---- The page in Chromium ---------------------------------------------------

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
};

// Serves the site, and the given extra files by path, on a free port of
// the loopback address until closed.
export async function serveSite(extra = {}) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    const file = path === "/" ? "/index.html" : path;
    let body = extra[file];
    if (body === undefined && /^\/[\w.-]+$/.test(file)) {
      try {
        body = readFileSync(join(site, file));
      } catch {
        body = undefined;
      }
    }
    if (body === undefined) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

const puppeteer = createRequire(import.meta.url)("puppeteer-core");

// Debian's chromium, headless, with a profile of its own and nothing that
// reaches the network.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), "glorp-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A PNG as rows of red, green, blue bytes, through ImageMagick.
export function pngToRgb(png) {
  return execFileSync("convert", ["png:-", "-depth", "8", "rgb:-"], {
    input: png,
    maxBuffer: 1 << 30,
  });
}
