// render-pdfjs.mjs - renders pages of a PDF with pdf.js, headless on Node,
// for the interop tests.
//
//   node render-pdfjs.mjs FILE.pdf OUTDIR PAGE:XDPI:YDPI ...
//
// Writes OUTDIR/info.json (page count and each page's /MediaBox as pdf.js
// reads it) and, for every PAGE:XDPI:YDPI given, OUTDIR/page-PAGE.ppm: the
// page rendered at XDPI across and YDPI down.  pdf.js scales a viewport
// uniformly, so the viewport takes XDPI and a transform adds the vertical
// ratio.  Anything pdf.js reports goes to stderr, which the tests read;
// stdout stays empty.
//
// The pdf.js of package.json is the last release that runs on Node 18, the
// Node of Debian 12.  On Node it would draw on node-canvas, an optional
// dependency that fetches a prebuilt binary when it is installed; npm_ci.sh
// leaves the optional dependencies out, and this script gives pdf.js the
// canvases of @napi-rs/canvas instead, whose binary for x86-64 Linux
// (@napi-rs/canvas-linux-x64-gnu, named in package.json for that reason)
// is a registry package.  Its DOMMatrix, ImageData and Path2D are set
// before pdf.js is loaded, which would otherwise find none (later releases
// of pdf.js take all of this from @napi-rs/canvas themselves).
import fs from "node:fs";
import path from "node:path";

import * as napiCanvas from "@napi-rs/canvas";

for (const name of ["DOMMatrix", "ImageData", "Path2D"]) {
  globalThis[name] ??= napiCanvas[name];
}
const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");

// The canvases pdf.js draws on, made as its own factory for Node makes
// them (a 2D context that is read back often).
class NapiCanvasFactory {
  create(width, height) {
    if (width <= 0 || height <= 0) {
      throw new Error("Invalid canvas size");
    }
    const canvas = napiCanvas.createCanvas(width, height);
    return { canvas, context: canvas.getContext("2d", { willReadFrequently: true }) };
  }

  reset(canvasAndContext, width, height) {
    canvasAndContext.canvas.width = width;
    canvasAndContext.canvas.height = height;
  }

  destroy(canvasAndContext) {
    canvasAndContext.canvas.width = 0;
    canvasAndContext.canvas.height = 0;
    canvasAndContext.canvas = null;
    canvasAndContext.context = null;
  }
}

async function renderPage(pdf, pageNumber, xdpi, ydpi, outDir) {
  const page = await pdf.getPage(pageNumber);
  const viewport = page.getViewport({ scale: xdpi / 72 });
  const ratio = ydpi / xdpi;
  const width = Math.round(viewport.width);
  const height = Math.round(viewport.height * ratio);
  const { canvas, context } = pdf.canvasFactory.create(width, height);
  await page.render({
    canvasContext: context,
    canvas,
    viewport,
    transform: ratio === 1 ? null : [1, 0, 0, ratio, 0, 0],
  }).promise;

  // The page is painted on an opaque white background, so alpha is
  // dropped; a pixel that is not opaque would be a rendering fault, and
  // shows as a difference.
  const rgba = context.getImageData(0, 0, width, height).data;
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "latin1");
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    const alpha = rgba[i + 3];
    rgb[j] = alpha === 255 ? rgba[i] : 1;
    rgb[j + 1] = alpha === 255 ? rgba[i + 1] : 2;
    rgb[j + 2] = alpha === 255 ? rgba[i + 2] : 3;
  }
  fs.writeFileSync(path.join(outDir, `page-${pageNumber}.ppm`), Buffer.concat([header, rgb]));
  pdf.canvasFactory.destroy({ canvas, context });
  page.cleanup();
}

async function main() {
  const [file, outDir, ...requests] = process.argv.slice(2);
  const data = new Uint8Array(fs.readFileSync(file));
  const pdf = await pdfjs.getDocument({
    data,
    verbosity: pdfjs.VerbosityLevel.WARNINGS,
    CanvasFactory: NapiCanvasFactory,
  }).promise;

  const pages = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    pages.push({ mediaBox: page.view });
  }
  fs.writeFileSync(path.join(outDir, "info.json"), JSON.stringify({ numPages: pdf.numPages, pages }));

  for (const request of requests) {
    const [pageNumber, xdpi, ydpi] = request.split(":").map(Number);
    await renderPage(pdf, pageNumber, xdpi, ydpi, outDir);
  }
  await pdf.destroy();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
