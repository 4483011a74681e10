// Sticker packing figures: 200 die-cut stickers of mixed outlines and sizes packed onto Letter
// sheets by their cut outlines, next to the same stickers set out by their bounding boxes in
// rows. Prints numbers; asserts nothing. Runs the interface's own modules in Node through Vite.
import { runnerImport } from "vite";

const root = new URL("..", import.meta.url).pathname;
const load = async (path) => (await runnerImport(`${root}${path}`, { configFile: false, root, logLevel: "error" })).module;
const { packStickers, stickerSize } = await load("templates/packStickers.ts");
const { makeTemplate, newGenerator } = await load("templates/template.ts");

const LETTER = { width: 215.9, height: 279.4 };
const STICKERS = 200;
const SIZES_MM = [38, 50, 63.5, 76];
const RUNS = 3;
const PHOTO_PX = 1000;

// Closed rings of straight segments in photo pixels, as the tracer writes them.
const ring = (points) => `M${points.map(([x, y]) => `${x.toFixed(1)} ${y.toFixed(1)}`).join("L")}Z`;
const around = (count, radius) =>
  ring(
    Array.from({ length: count }, (_, i) => {
      const a = (i / count) * 2 * Math.PI;
      const r = radius(a);
      return [PHOTO_PX / 2 + r * Math.cos(a), PHOTO_PX / 2 + r * Math.sin(a)];
    }),
  );
const OUTLINES = {
  round: around(96, () => 450),
  star: around(10, (a) => (Math.round(a / (Math.PI / 5)) % 2 === 0 ? 480 : 220)),
  blob: around(120, (a) => 380 + 90 * Math.sin(5 * a)),
  diamond: ring([[500, 20], [980, 500], [500, 980], [20, 500]]),
  letterL: ring([[50, 50], [400, 50], [400, 600], [950, 600], [950, 950], [50, 950]]),
  wide: ring([[20, 300], [980, 300], [980, 700], [20, 700]]),
  arch: around(80, (a) => (Math.sin(a) > 0 ? 200 : 470)),
};

const images = {};
for (const [name, d] of Object.entries(OUTLINES)) {
  const id = `img_${name}`;
  images[id] = { id, name: `${name}.png`, width: PHOTO_PX, height: PHOTO_PX, bytes: 1, mime: "image/png", addedAt: 0, outline: { d, source: "alpha" } };
}
const photos = Object.values(images);

const adjust = { fit: "cover", zoom: 1, offsetX: 0, offsetY: 0, rotation: 0, flipH: false, flipV: false };
const items = Array.from({ length: STICKERS }, (_, i) => {
  const image = photos[i % photos.length];
  const size = SIZES_MM[Math.floor(i / photos.length) % SIZES_MM.length];
  return { content: { imageId: image.id, adjust, background: null, text: null, size }, image };
});

function letterTemplate(turn) {
  const generator = { ...newGenerator({ kind: "contour" }, 50.8), arrangement: "pack", turn };
  return makeTemplate({ name: "Die-cut stickers", page: LETTER, slots: [], gen: generator });
}

/** Next-fit rows by decreasing height: each box as it comes, a new row or sheet when it no longer fits. */
function boundingBoxRows(template, boxes, gap) {
  const { margins } = template.generator;
  const right = template.page.width - margins.right;
  const bottom = template.page.height - margins.bottom;
  let sheets = 0;
  let unplaced = 0;
  let x = Infinity;
  let y = Infinity;
  let rowHeight = 0;
  for (const box of [...boxes].sort((a, b) => b.h - a.h)) {
    if (margins.left + box.w > right || margins.top + box.h > bottom) {
      unplaced++;
      continue;
    }
    if (x + box.w > right) {
      x = margins.left;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    if (y + box.h > bottom) {
      sheets++;
      x = margins.left;
      y = margins.top;
      rowHeight = 0;
    }
    x += box.w + gap;
    rowHeight = Math.max(rowHeight, box.h);
  }
  return { sheets, unplaced };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const perSheet = (placed, sheets) => (sheets ? placed / sheets : 0).toFixed(1).padStart(5);

console.log(`pack ${STICKERS} stickers, ${photos.length} outlines, ${SIZES_MM.join(" / ")} mm, on Letter sheets`);
for (const turn of ["none", "quarter"]) {
  const template = letterTemplate(turn);
  const runs = [];
  let result;
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    result = packStickers(template, items, [], images);
    runs.push(performance.now() - start);
  }
  const placed = STICKERS - result.unplaced;
  console.log(
    `  by outline, turns ${turn.padEnd(8)} ${median(runs).toFixed(0).padStart(6)} ms median of ${RUNS}` +
      `  ${String(result.sheets.length).padStart(3)} sheets, ${perSheet(placed, result.sheets.length)} per sheet, ${result.unplaced} unplaced`,
  );
}
const template = letterTemplate("none");
const boxes = items.map((item) => stickerSize(template, item.content, item.image));
// The same room between boxes as the packer keeps between outlines.
const gap = Math.max(template.generator.gapX, template.guides.bleed + 0.1);
const grid = boundingBoxRows(template, boxes, gap);
console.log(
  `  by bounding box in rows                              ${String(grid.sheets).padStart(3)} sheets, ` +
    `${perSheet(STICKERS - grid.unplaced, grid.sheets)} per sheet, ${grid.unplaced} unplaced`,
);
