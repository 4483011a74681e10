import { describe, expect, it } from "vitest";
import type { ImageMeta } from "../projects/imageMeta";
import { defaultContentAdjust, type PlacedItem, type SlotContent } from "../projects/project";
import { packTemplate, photo } from "../projects/projectTestKit";
import { slotCutPath } from "./contourCut";
import { applyMatrix } from "./matrix";
import { flattenPath } from "./path";
import { polygonDistance, rectsIntersect } from "./polygon";
import { packStickers, stickerSize, type PackInput } from "./packStickers";
import { registrationKeepOut } from "./registrationMarks";
import { slotBounds, slotTransform } from "./slots";
import type { Template, TurnMode } from "./template";

const content = (imageId: string | null, size?: number, rotation = 0): SlotContent => ({
  imageId,
  adjust: { ...defaultContentAdjust, rotation },
  background: null,
  text: null,
  ...(size === undefined ? {} : { size }),
});

/** A photo whose traced subject is a diamond, so turns and outlines matter. */
function diamond(id: string): ImageMeta {
  return { ...photo(id, 100, 100), outline: { d: "M50 0 L100 50 L50 100 L0 50 Z", source: "alpha" } };
}

const items = (image: ImageMeta, ...sizes: number[]): PackInput[] => sizes.map((s) => ({ content: content(image.id, s), image }));

function template(turn: TurnMode = "quarter", changes: Partial<Template> = {}): Template {
  const base = packTemplate(changes);
  return { ...base, generator: { ...base.generator!, turn, gapX: 2 } };
}

/** The true cut outline of a placed sticker, on the page. */
function cutOutline(placed: PlacedItem, images: Record<string, ImageMeta>) {
  const m = slotTransform(placed.slot);
  return flattenPath(slotCutPath(placed.slot, placed.content, images[placed.content.imageId!], 0), 12)[0].map((p) => applyMatrix(m, p));
}

function expectApartAndInside(t: Template, sheets: PlacedItem[][], images: Record<string, ImageMeta>, gap: number) {
  const { margins } = t.generator!;
  for (const sheet of sheets) {
    const outlines = sheet.map((p) => cutOutline(p, images));
    for (const outline of outlines) {
      for (const p of outline) {
        expect(p.x).toBeGreaterThanOrEqual(margins.left);
        expect(p.y).toBeGreaterThanOrEqual(margins.top);
        expect(p.x).toBeLessThanOrEqual(t.page.width - margins.right);
        expect(p.y).toBeLessThanOrEqual(t.page.height - margins.bottom);
      }
    }
    for (let i = 0; i < outlines.length; i++) {
      for (let j = i + 1; j < outlines.length; j++) expect(polygonDistance(outlines[i], outlines[j])).toBeGreaterThanOrEqual(gap);
    }
  }
}

describe("packStickers", () => {
  const img = diamond("img_d");
  const images = { img_d: img };

  it("leaves layouts without a generator alone and places nothing", () => {
    const existing: PlacedItem[][] = [[]];
    const result = packStickers({ ...template(), generator: null }, items(img, 20, 20), existing, images);
    expect(result).toEqual({ sheets: [[]], unplaced: 2 });
  });

  it.each([
    { name: "a content without a photo", input: [{ content: content(null, 20), image: img }], sheets: 0, unplaced: 1 },
    { name: "a sticker larger than the sheet", input: items(img, 200), sheets: 0, unplaced: 1 },
    { name: "many small stickers", input: items(img, ...Array(30).fill(15)), sheets: 2, unplaced: 0 },
  ])("$name", ({ input, sheets, unplaced }) => {
    const result = packStickers(template(), input, [], images);
    expect(result.sheets.length).toBe(sheets);
    expect(result.unplaced).toBe(unplaced);
  });

  it("keeps cut lines at least the gap apart and inside the margins, mixed sizes and turns", () => {
    const t = template("eighth");
    const result = packStickers(t, items(img, 40, 25, 25, 18, 18, 18, 12, 12, 30), [], images);
    expect(result.unplaced).toBe(0);
    expectApartAndInside(t, result.sheets, images, 2);
  });

  it.each([
    { turn: "none" as const, allowed: [0] },
    { turn: "quarter" as const, allowed: [0, 90, 180, 270] },
    { turn: "eighth" as const, allowed: [0, 45, 90, 135, 180, 225, 270, 315] },
  ])("turn $turn uses only its rotations", ({ turn, allowed }) => {
    const result = packStickers(template(turn), items(img, 30, 20, 20, 15, 15, 15, 15), [], images);
    for (const placed of result.sheets.flat()) expect(allowed).toContain(placed.slot.rotation);
  });

  it("puts two equal stickers top-left then to the right, the gap apart", () => {
    const t = template("none");
    const square = { ...photo("img_s", 100, 100) };
    const imgs = { img_s: square };
    const [sheet] = packStickers(t, items(square, 20, 20), [], imgs).sheets;
    const [a, b] = sheet.map((p) => slotBounds(p.slot));
    // The usable area starts half a cell's diagonal and 0.2 mm inside the margin; then come a cell's
    // rounding and the clearance around the cut line.
    expect(a.x).toBeGreaterThanOrEqual(t.generator!.margins.left + 0.55);
    expect(a.x).toBeLessThan(t.generator!.margins.left + 2);
    expect(a.y).toBeCloseTo(a.x, 6);
    expect(b.y).toBe(a.y);
    expect(b.x - (a.x + a.w)).toBeGreaterThanOrEqual(2);
    // At most the gap, both clearances and a cell of rounding.
    expect(b.x - (a.x + a.w)).toBeLessThanOrEqual(2 + 2 * 0.7536 + 0.5);
  });

  it("never opens a sheet when new sheets are not allowed", () => {
    const result = packStickers(template(), items(img, ...Array(30).fill(15)), [[]], images, { newSheets: false });
    expect(result.sheets.length).toBe(1);
    expect(result.unplaced).toBeGreaterThan(0);
    expect(result.sheets[0].length + result.unplaced).toBe(30);
  });

  it("keeps existing stickers and their ids; new ones get fresh ids and keep clear of them", () => {
    const t = template();
    const first = packStickers(t, items(img, 30), [], images).sheets;
    const kept = first[0][0];
    const result = packStickers(t, items(img, 30, 30), first, images);
    expect(result.sheets[0][0]).toEqual(kept);
    const ids = result.sheets.flat().map((p) => p.slot.id);
    expect(new Set(ids).size).toBe(3);
    for (const id of ids) expect(id).toMatch(/^st_/);
    expectApartAndInside(t, result.sheets, images, 2);
  });

  it("lets a sticker whose photo is unknown block its placeholder outline", () => {
    const t = template("none");
    const orphan: PlacedItem = {
      slot: { id: "st_orphan", x: 10, y: 10, w: 30, h: 30, rotation: 0, shape: { ...t.generator!.shape } },
      content: content("img_gone", 30),
    };
    const result = packStickers(t, items(img, 30, 30), [[orphan]], images);
    const placeholder = cutOutline(orphan, {});
    for (const placed of result.sheets[0].slice(1)) {
      expect(polygonDistance(placeholder, cutOutline(placed, images))).toBeGreaterThanOrEqual(2);
    }
    expect(result.sheets[0][0]).toEqual(orphan);
  });

  it("keeps stickers out of the registration marks' keep-out zones", () => {
    const t = template("quarter", { registration: { kind: "silhouette", inset: 10, length: 20, thickness: 1 } });
    const result = packStickers(t, items(img, ...Array(12).fill(14)), [], images);
    expect(result.sheets.flat().length).toBeGreaterThan(0);
    const keepOut = registrationKeepOut(t);
    for (const placed of result.sheets.flat()) {
      const outline = cutOutline(placed, images);
      const xs = outline.map((p) => p.x);
      const ys = outline.map((p) => p.y);
      const box = { x: Math.min(...xs), y: Math.min(...ys), w: Math.max(...xs) - Math.min(...xs), h: Math.max(...ys) - Math.min(...ys) };
      // The diamond's box overstates it; its corners are tested against the zones directly.
      for (const r of keepOut) {
        if (!rectsIntersect(box, r)) continue;
        for (const p of outline) expect(p.x > r.x && p.x < r.x + r.w && p.y > r.y && p.y < r.y + r.h).toBe(false);
      }
    }
  });

  it("packs a very large page on a coarser grid, still the gap apart", () => {
    const t = template("none", { page: { width: 5000, height: 5000 } });
    const result = packStickers(t, items(img, 600, 600, 600), [], images);
    expect(result.unplaced).toBe(0);
    expect(result.sheets.length).toBe(1);
    expectApartAndInside(t, result.sheets, images, 2);
  });
});

describe("stickerSize", () => {
  const t = template();
  it.each([
    { name: "the content's size for a square subject", c: content("img_d", 40), image: diamond("img_d"), size: { w: 40, h: 40 } },
    { name: "the generator's size when none is given", c: content("img_d"), image: diamond("img_d"), size: { w: 30, h: 30 } },
    { name: "a wide photo keeps its shape inside the border", c: content("img_w", 40), image: photo("img_w", 200, 100), size: { w: 40, h: 22 } },
    { name: "a quarter turn swaps the sides", c: content("img_w", 40, 90), image: photo("img_w", 200, 100), size: { w: 22, h: 40 } },
  ])("$name", ({ c, image, size }) => {
    const got = stickerSize({ generator: t.generator! }, c, image);
    expect(got.w).toBeCloseTo(size.w, 6);
    expect(got.h).toBeCloseTo(size.h, 6);
  });
});
