import { describe, expect, it } from "vitest";
import { contourBorder, imagesNeedingOutline, isContourShape, templateHasContour } from "./contourShapes";
import type { Generator, Slot } from "./template";
import type { ImageMeta, OutlineProject } from "./traceTypes";

const slot = (kind: Slot["shape"]["kind"]): Slot => ({
  id: `s_${kind}`,
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  rotation: 0,
  shape: { kind },
});
const generator = (kind: Slot["shape"]["kind"]) => ({ shape: { kind } }) as Generator;

describe("contour shapes", () => {
  it("are the shapes of kind contour", () => {
    expect(isContourShape({ kind: "contour" })).toBe(true);
    expect(isContourShape({ kind: "roundRect" })).toBe(false);
  });

  it.each([
    [undefined, 3.175],
    [1.5, 1.5],
    [0, 0],
    [-2, 0],
    [Number.NaN, 3.175],
  ])("border %s counts as %s mm", (border, expected) => {
    expect(contourBorder({ border })).toBe(expected);
  });

  it.each([
    ["a contour generator", generator("contour"), [slot("rect")], true],
    ["a contour slot", null, [slot("circle"), slot("contour")], true],
    ["neither", generator("circle"), [slot("rect")], false],
  ])("make a template a contour template through %s", (_, gen, slots, expected) => {
    expect(templateHasContour({ generator: gen, slots })).toBe(expected);
  });
});

describe("imagesNeedingOutline", () => {
  const meta = (id: string, traced?: "alpha" | "rect"): ImageMeta => ({
    id,
    width: 10,
    height: 10,
    ...(traced ? { outline: { d: "M0 0L1 0L1 1Z", source: traced } } : {}),
  });
  const project = (slots: Slot[]): OutlineProject => ({
    template: { generator: null, slots },
    bin: [{ imageId: "img_c" }, { imageId: "img_gone" }, { imageId: "img_a" }],
    pages: [
      { contents: { s1: { imageId: "img_b" }, s2: { imageId: null }, s3: { imageId: "img_c" } } },
      { contents: { s1: { imageId: "img_d" }, s2: { imageId: "img_e" } } },
    ],
    images: {
      img_a: meta("img_a"),
      img_b: meta("img_b"),
      img_c: meta("img_c"),
      img_d: meta("img_d", "rect"),
      img_e: meta("img_e", "alpha"),
    },
  });

  it("lists the untraced photos of the bin, then of the pages, each once", () => {
    expect(imagesNeedingOutline(project([slot("contour")]))).toEqual(["img_c", "img_a", "img_b"]);
  });

  it("is empty for a template without contour shapes", () => {
    expect(imagesNeedingOutline(project([slot("rect")]))).toEqual([]);
  });
});
