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
// Node of Debian 12.  It draws its pages on the package "canvas", which is
// node-canvas unless told otherwise; node-canvas fetches a prebuilt binary
// at install time, so package.json's override puts @napi-rs/canvas, whose
// binary comes in a registry package, in its place.  DOMMatrix, ImageData
// and Path2D are that canvas's own, set before pdf.js is loaded: pdf.js
// would otherwise leave out ImageData and take a Path2D written in
// JavaScript, patching the canvas to accept it (later releases of pdf.js
// take all three from @napi-rs/canvas themselves).
import fs from "node:fs";
import path from "node:path";

import * as napiCanvas from "@napi-rs/canvas";

for (const name of ["DOMMatrix", "ImageData", "Path2D"]) {
  globalThis[name] ??= napiCanvas[name];
}
const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");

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
  const pdf = await pdfjs.getDocument({ data, verbosity: pdfjs.VerbosityLevel.WARNINGS }).promise;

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
