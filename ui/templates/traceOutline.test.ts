import { describe, expect, it } from "vitest";
import { flattenPath, pathBounds } from "./path";
import { parseSvgPath } from "./svgPath";
import { rasterisePolygons } from "./traceMask";
import { borderColour, rectOutline, scaleOutline, traceOutline } from "./traceOutline";
import { signedRingArea } from "./traceRings";
import type { TraceOptions } from "./traceTypes";

type Rgba = [number, number, number, number];
const WHITE: Rgba = [255, 255, 255, 255];
const BLACK: Rgba = [0, 0, 0, 255];
const CLEAR: Rgba = [255, 255, 255, 0];
const RED: Rgba = [200, 30, 40, 255];

function picture(w: number, h: number, paint: (x: number, y: number) => Rgba): Uint8ClampedArray {
  const rgba = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) rgba.set(paint(x, y), (y * w + x) * 4);
  return rgba;
}

const inBox = (x: number, y: number, x0: number, y0: number, x1: number, y1: number) =>
  x >= x0 && x < x1 && y >= y0 && y < y1;

/** A square frame 10..40 with an enclosed 20..30 window in a 50 × 50 picture. */
function frame(outside: Rgba, window: Rgba): Uint8ClampedArray {
  return picture(50, 50, (x, y) => (inBox(x, y, 20, 20, 30, 30) ? window : inBox(x, y, 10, 10, 40, 40) ? RED : outside));
}

const rings = (d: string) => flattenPath(parseSvgPath(d));
const boundsOf = (d: string) => pathBounds(parseSvgPath(d));

describe("traceOutline", () => {
  it("traces a disc on a transparent background by its transparency", () => {
    const disc = (x: number, y: number) => (x + 0.5 - 32) ** 2 + (y + 0.5 - 30) ** 2 <= 20 ** 2;
    const outline = traceOutline(picture(64, 60, (x, y) => (disc(x, y) ? RED : CLEAR)), 64, 60);
    expect(outline.source).toBe("alpha");
    expect(outline.holes).toBeUndefined();
    const found = rings(outline.d);
    expect(found).toHaveLength(1);
    expect(signedRingArea(found[0])).toBeGreaterThan(0);
    // The outline covers the disc's pixels but for a few right at its edge.
    const covered = rasterisePolygons(found, 64, 60);
    let wrong = 0;
    for (let i = 0; i < covered.length; i++) {
      const x = i % 64;
      const y = Math.floor(i / 64);
      if (covered[i] === (disc(x, y) ? 1 : 0)) continue;
      wrong++;
      expect(Math.abs(Math.hypot(x + 0.5 - 32, y + 0.5 - 30) - 20)).toBeLessThan(1);
    }
    expect(wrong).toBeLessThanOrEqual(32);
  });

  it("traces a photo on a white background against the edge colour", () => {
    let noise = 1;
    const jitter = () => ((noise = (noise * 48271) % 2147483647) % 21) - 10;
    const rgba = picture(50, 40, (x, y) => {
      if (inBox(x, y, 10, 12, 30, 32)) return RED;
      const v = 245 + jitter();
      return [v, v + jitter() / 2, v, 255];
    });
    const outline = traceOutline(rgba, 50, 40);
    expect(outline.source).toBe("background");
    const b = boundsOf(outline.d);
    for (const [value, edge] of [
      [b.x, 10],
      [b.y, 12],
      [b.x + b.w, 30],
      [b.y + b.h, 32],
    ]) {
      expect(Math.abs(value - edge)).toBeLessThanOrEqual(0.5);
    }
  });

  it("gives the whole picture for a busy edge with no picked background", () => {
    let seed = 9;
    const random = () => (seed = (seed * 48271) % 2147483647) % 256;
    const rgba = picture(30, 20, () => [random(), random(), random(), 255]);
    expect(traceOutline(rgba, 30, 20)).toEqual(rectOutline(30, 20));
  });

  describe("chooses alpha mode", () => {
    // 100 × 100, a black square on white, with the first `clear` pixels transparent.
    const withClear = (clear: number) =>
      picture(100, 100, (x, y) => (y * 100 + x < clear ? CLEAR : inBox(x, y, 35, 35, 65, 65) ? BLACK : WHITE));

    it.each([
      [100, "background"],
      [101, "alpha"],
    ])("with %s of 10000 pixels transparent: %s", (clear, source) => {
      expect(traceOutline(withClear(clear), 100, 100).source).toBe(source);
    });

    it("when the picked background pixel is transparent, however few are", () => {
      const outline = traceOutline(withClear(5), 100, 100, { background: { x: 2.7, y: 0.2 } });
      expect(outline.source).toBe("alpha");
    });
  });

  describe("with a picked background", () => {
    // A black bottom row makes a quarter of the edge unlike the background.
    const rgba = picture(100, 100, (x, y) => (y === 99 || inBox(x, y, 30, 30, 60, 60) ? BLACK : WHITE));

    it.each<[string, TraceOptions]>([
      ["none", {}],
      ["outside the picture", { background: { x: -5, y: 3 } }],
    ])("%s: the edge rule (90 percent background) gives the whole picture", (_, options) => {
      expect(traceOutline(rgba, 100, 100, options)).toEqual(rectOutline(100, 100));
    });

    it("on the picture: the edge rule is skipped and both subjects are traced", () => {
      const outline = traceOutline(rgba, 100, 100, { background: { x: 5, y: 5 } });
      expect(outline.source).toBe("background");
      expect(rings(outline.d)).toHaveLength(2);
    });
  });

  it.each([
    [undefined, "background"],
    [50, "rect"],
  ])("with tolerance %s a grey 40 below the white background traces as %s", (tolerance, source) => {
    const rgba = picture(60, 60, (x, y) => (inBox(x, y, 20, 20, 40, 40) ? [215, 215, 215, 255] : WHITE));
    expect(traceOutline(rgba, 60, 60, tolerance === undefined ? {} : { tolerance }).source).toBe(source);
  });

  it("drops specks below max(4, 0.1 %) of the pixels and keeps two subjects apart", () => {
    const rgba = picture(100, 100, (x, y) =>
      inBox(x, y, 10, 10, 40, 40) || inBox(x, y, 60, 60, 64, 64) || inBox(x, y, 80, 10, 83, 13) || (x === 90 && y === 90)
        ? RED
        : CLEAR,
    );
    const found = rings(traceOutline(rgba, 100, 100).d);
    // The 30 × 30 square and the 4 × 4 one (16 pixels) stay; 3 × 3 (9 < 10) and 1 pixel go.
    expect(found).toHaveLength(2);
    const widths = found.map((ring) => Math.max(...ring.map((p) => p.x)) - Math.min(...ring.map((p) => p.x)));
    expect(widths).toEqual([30, 4]);
  });

  it.each([
    [4, "rect"],
    [5, "alpha"],
  ])("treats a square of side %s in 10000 pixels (20 needed) as %s", (side, source) => {
    const rgba = picture(100, 100, (x, y) => (inBox(x, y, 50, 50, 50 + side, 50 + side) ? RED : CLEAR));
    expect(traceOutline(rgba, 100, 100).source).toBe(source);
  });

  it("answers the rectangle of an empty picture", () => {
    expect(traceOutline(new Uint8Array(0), 0, 5)).toEqual(rectOutline(1, 5));
  });

  describe.each([
    ["transparent", CLEAR, CLEAR],
    ["white", WHITE, WHITE],
  ])("gaps on a %s background", (_, outside, window) => {
    const rgba = frame(outside, window);

    it("are filled unless a hole point asks for them", () => {
      const outline = traceOutline(rgba, 50, 50);
      expect(outline.holes).toBeUndefined();
      expect(rings(outline.d)).toHaveLength(1);
    });

    it("are cut out where a hole point lies, running the other way", () => {
      const outline = traceOutline(rgba, 50, 50, { holes: [{ x: 25, y: 25 }] });
      expect(outline.holes).toBeDefined();
      const holes = rings(outline.holes!);
      expect(holes).toHaveLength(1);
      expect(signedRingArea(holes[0])).toBeLessThan(0);
      const b = boundsOf(outline.holes!);
      expect([b.x, b.y, b.x + b.w, b.y + b.h]).toEqual([20, 20, 30, 30]);
    });

    it.each<[string, TraceOptions["holes"]]>([
      ["in a region reaching the edge", [{ x: 2, y: 2 }]],
      ["on the subject", [{ x: 12, y: 12 }]],
      ["outside the picture", [{ x: 25, y: -1 }]],
    ])("add nothing for a hole point %s", (_, holes) => {
      expect(traceOutline(rgba, 50, 50, { holes }).holes).toBeUndefined();
    });
  });
});

describe("borderColour", () => {
  it("takes the median of every channel over samples spaced along the edges", () => {
    // 400 wide: the top and bottom rows are sampled at every second pixel, where they are white.
    const rgba = picture(400, 10, (x, y) => ((y === 0 || y === 9) && x % 2 === 1 ? BLACK : [250, 240, 230, 200]));
    expect(borderColour(rgba, 400, 10)).toEqual([250, 240, 230, 200]);
  });
});

describe("rectOutline and scaleOutline", () => {
  it("write the picture's rectangle plainly", () => {
    expect(rectOutline(10, 5)).toEqual({ d: "M0 0L10 0L10 5L0 5Z", source: "rect" });
  });

  it("scale every coordinate of the outline and its holes", () => {
    const outline = { d: "M0.5 0L1 0.5L0.5 1Z", holes: "M0.25 0.25L0.5 0.25L0.25 0.5Z", source: "alpha" as const };
    expect(scaleOutline(outline, 2)).toEqual({ d: "M1 0L2 1L1 2Z", holes: "M0.5 0.5L1 0.5L0.5 1Z", source: "alpha" });
    expect(scaleOutline(outline, 1)).toBe(outline);
  });
});
