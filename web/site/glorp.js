// The page as the screen saver: the effect's module renders each frame and
// scales it into the canvas; a click or key starts a full-screen run, and
// any key, or a pointer move away from where the pointer first was, ends it.
// Every size and rate of the effect comes from the module.

// The smallest module that uses a SIMD instruction: a browser that validates
// it runs the module built with WebAssembly SIMD.
const simdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15,
  11,
]);
const moduleName = WebAssembly.validate(simdProbe) ? "glorp-simd" : "glorp-scalar";

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });
const notice = document.getElementById("notice");
const hint = document.getElementById("hint");

let effect = null; // the module, once loaded
let builtIn = null; // the built-in picture's bytes
let image = null; // the fitted rectangle's pixels, in the module's memory
let shownScroll = -1; // the scroll row on the canvas; -1 when it needs drawing
let frameRequest = 0;
let state = "loading"; // then "preview", "running" or "ended"
let firstPosition = null; // where the pointer was when the run began

// ---- Pictures --------------------------------------------------------------

// The first `limit` bytes of a response and its length, counted no further:
// the module looks one byte past a whole picture, which tells a longer file
// from a whole one.
async function readResponse(response, limit) {
  const bytes = new Uint8Array(limit);
  const reader = response.body.getReader();
  let held = 0;
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    bytes.set(value.subarray(0, Math.max(0, limit - held)), held);
    held = Math.min(limit, held + value.length);
    total += value.length;
    if (held === limit) {
      await reader.cancel();
      break;
    }
  }
  return { bytes: bytes.subarray(0, held), size: total };
}

// A picture asked for by address: its response, or why there is none.
async function requestPicture(url) {
  let response;
  try {
    response = await fetch(new URL(url, location.href));
  } catch (error) {
    throw new Error(`cannot use '${url}': ${error.message}`);
  }
  if (!response.ok) {
    throw new Error(`cannot use '${url}': HTTP ${response.status} ${response.statusText}`.trim());
  }
  return response;
}

// Null when the module took the picture; otherwise why it did not.
function usePicture(picture) {
  effect.HEAPU8.set(picture.bytes, effect._GlorpPictureSpace());
  const problem = effect._GlorpUsePicture(picture.size);
  shownScroll = -1;
  return problem ? effect.UTF8ToString(problem) : null;
}

function say(text) {
  notice.textContent = text;
  notice.hidden = !text;
}

// Shows a picture the user asked for, or says in one line why not and shows
// the built-in one.
async function showPicture(name, load) {
  try {
    const problem = usePicture(await load());
    if (!problem) {
      say("");
      return;
    }
    say(`picture '${name}' ${problem}; showing the built-in picture`);
  } catch (error) {
    say(`${error.message}; showing the built-in picture`);
  }
  usePicture(builtIn);
}

function readDroppedFile(file) {
  const limit = effect._GlorpPictureSpaceBytes();
  return file
    .slice(0, limit)
    .arrayBuffer()
    .then((buffer) => ({ bytes: new Uint8Array(buffer), size: file.size }));
}

// ---- Drawing ---------------------------------------------------------------

// The clock the animation follows: milliseconds, wrapping at 32 bits as the
// native program's clock does.
function clock() {
  return Math.floor(performance.timeOrigin + performance.now()) >>> 0;
}

// Lays the frame out in a canvas of this many device pixels.
function layOut(width, height) {
  canvas.width = width;
  canvas.height = height;
  context.fillStyle = "#000";
  context.fillRect(0, 0, width, height);
  image = null;
  if (!effect || !effect._GlorpLayOut(width, height)) return;
  const fitWidth = effect._GlorpFitWidth();
  const fitHeight = effect._GlorpFitHeight();
  const pixels = new Uint8ClampedArray(
    effect.HEAPU8.buffer,
    effect._GlorpScaledPixels(),
    fitWidth * fitHeight * 4,
  );
  image = {
    data: new ImageData(pixels, fitWidth, fitHeight),
    x: effect._GlorpFitX(),
    y: effect._GlorpFitY(),
  };
  shownScroll = -1;
}

function drawFrame() {
  frameRequest = 0;
  if (!image || document.hidden || state === "ended") return;
  const scroll = effect._GlorpScrollForTime(clock());
  if (scroll !== shownScroll) {
    effect._GlorpRender(scroll);
    effect._GlorpDrawScaled();
    context.putImageData(image.data, image.x, image.y);
    if (shownScroll < 0 && !performance.getEntriesByName("glorp-first-frame").length) {
      performance.mark("glorp-first-frame");
    }
    shownScroll = scroll;
    canvas.dataset.scroll = scroll;
  }
  animate();
}

function animate() {
  if (!frameRequest && !document.hidden && state !== "ended") {
    frameRequest = requestAnimationFrame(drawFrame);
  }
}

// A length of the canvas in device pixels: exact where the browser reports
// it, unless the report leaves out the device-pixel ratio, as Chromium's
// device emulation does.
function devicePixels(reported, cssLength) {
  const scaled = Math.round(cssLength * devicePixelRatio);
  return reported !== undefined && Math.abs(reported - scaled) <= 1 ? reported : scaled;
}

// Lays the frame out again whenever the canvas changes size.
function watchSize() {
  const observer = new ResizeObserver(([entry]) => {
    const device = entry.devicePixelContentBoxSize?.[0];
    const box = entry.contentBoxSize[0];
    const width = devicePixels(device?.inlineSize, box.inlineSize);
    const height = devicePixels(device?.blockSize, box.blockSize);
    if (width !== canvas.width || height !== canvas.height || !image) {
      layOut(width, height);
      animate();
    }
  });
  try {
    observer.observe(canvas, { box: "device-pixel-content-box" });
  } catch {
    observer.observe(canvas);
  }
}

// ---- The run ---------------------------------------------------------------

function setState(next) {
  state = next;
  document.body.dataset.state = next;
}

// Where a pointer event happened, in the page and on the screen.
function positionOf(event) {
  return { x: event.clientX, y: event.clientY, screenX: event.screenX, screenY: event.screenY };
}

// A move counts only when the pointer left its first position both in the
// page and on the screen: going full screen moves the page under a still
// pointer, and a browser's emulated screen can move under a still page.
function movedAway(from, to) {
  const inPage = to.x !== from.x || to.y !== from.y;
  const onScreen = to.screenX !== from.screenX || to.screenY !== from.screenY;
  return inPage && onScreen;
}

function start(event) {
  setState("running");
  firstPosition = event ? positionOf(event) : null;
  document.documentElement.requestFullscreen?.().catch(() => {});
  animate();
}

function end() {
  setState("ended");
  hint.textContent = "Ended. Click or press a key to start again.";
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

function onKey(event) {
  if (state === "running") {
    if (!event.repeat) end();
  } else if (state !== "loading") {
    start(null);
  }
}

function onPointerMove(event) {
  if (state !== "running") return;
  if (!firstPosition) {
    firstPosition = positionOf(event);
  } else if (movedAway(firstPosition, positionOf(event))) {
    end();
  }
}

function onPointerDown(event) {
  if (state === "preview" || state === "ended") start(event);
}

function listen() {
  addEventListener("keydown", onKey);
  addEventListener("pointermove", onPointerMove);
  addEventListener("pointerdown", onPointerDown);
  // Leaving full screen by the browser's own means ends the run too.
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement && state === "running") end();
  });
  document.addEventListener("visibilitychange", animate);
  addEventListener("dragover", (event) => event.preventDefault());
  addEventListener("drop", (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file && effect) showPicture(file.name, () => readDroppedFile(file));
  });
}

// ---- Start-up --------------------------------------------------------------

async function main() {
  listen();
  const asked = new URLSearchParams(location.search).get("picture");
  // The module's code and its wasm are fetched side by side.
  const wasm = fetch(`${moduleName}.wasm`).then((response) => {
    if (!response.ok) throw new Error(`cannot load ${moduleName}.wasm: HTTP ${response.status}`);
    return response.arrayBuffer();
  });
  const loading = import(`./${moduleName}.js`).then(async (module) =>
    module.default({ wasmBinary: await wasm }),
  );
  const builtInLoad = fetch("picture.rix").then((response) => {
    if (!response.ok) throw new Error(`cannot load the built-in picture: HTTP ${response.status}`);
    return response.arrayBuffer();
  });
  const askedResponse = asked ? requestPicture(asked) : null;
  askedResponse?.catch(() => {});
  effect = await loading;
  // A picture asked for is read only as far as the module looks at one.
  const limit = effect._GlorpPictureSpaceBytes();
  const askedLoad = askedResponse?.then((response) => readResponse(response, limit));
  const builtInBytes = new Uint8Array(await builtInLoad);
  builtIn = { bytes: builtInBytes.subarray(0, limit), size: builtInBytes.length };
  const problem = usePicture(builtIn);
  if (problem) {
    say(`the built-in picture ${problem}`);
    return;
  }
  if (askedLoad) await showPicture(asked, () => askedLoad);
  setState("preview");
  // The first frame at once, at the canvas's size as it stands; the observer
  // lays it out again only when the size it reports differs.
  const box = canvas.getBoundingClientRect();
  layOut(devicePixels(undefined, box.width), devicePixels(undefined, box.height));
  drawFrame();
  watchSize();
}

main().catch((error) => say(`Glorp cannot start: ${error.message}`));
