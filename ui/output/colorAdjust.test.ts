import { describe, expect, it } from "vitest";
import {
  applyColorAdjust,
  colorAdjustIsNeutral,
  colorFactor,
  combineColorAdjust,
  normaliseColorAdjust,
  type ColorAdjust,
} from "./colorAdjust";

function adjusted(rgba: number[], adjust: Partial<ColorAdjust>): number[] {
  const pixels = new Uint8ClampedArray(rgba);
  applyColorAdjust(pixels, adjust);
  return Array.from(pixels);
}

describe("colour adjustment record", () => {
  it.each([
    [-100, 0],
    [0, 1],
    [50, 1.5],
    [100, 2],
    [150, 2],
    [-150, 0],
    [undefined, 1],
    ["40", 1],
    [NaN, 1],
  ])("value %s acts as factor %s", (value, factor) => {
    expect(colorFactor(value)).toBe(factor);
  });

  it("is neutral when absent or all zero", () => {
    expect(colorAdjustIsNeutral(undefined)).toBe(true);
    expect(colorAdjustIsNeutral(null)).toBe(true);
    expect(colorAdjustIsNeutral({})).toBe(true);
    expect(colorAdjustIsNeutral({ brightness: 0, contrast: 0, saturation: 0 })).toBe(true);
    expect(colorAdjustIsNeutral({ contrast: -5 })).toBe(false);
  });

  it.each([
    [null, undefined],
    ["bright", undefined],
    [[10, 10, 10], undefined],
    [{}, undefined],
    [{ brightness: 0, contrast: "0" }, undefined],
    [{ brightness: "20", contrast: 150, saturation: NaN }, { brightness: 20, contrast: 100, saturation: 0 }],
    [{ saturation: -300, contrast: "x" }, { brightness: 0, contrast: 0, saturation: -100 }],
  ])("normalises %j to %j", (raw, expected) => {
    expect(normaliseColorAdjust(raw)).toEqual(expected);
  });

  it("combines by multiplying factors, skipping absent ones", () => {
    expect(combineColorAdjust({ brightness: 50 }, { brightness: 50 })).toEqual({ brightness: 125, contrast: 0, saturation: 0 });
    expect(combineColorAdjust({ contrast: 10 }, undefined, { contrast: -10 })).toEqual({ brightness: 0, contrast: -1, saturation: 0 });
    expect(combineColorAdjust({ saturation: -100 }, { saturation: 80 })).toEqual({ brightness: 0, contrast: 0, saturation: -100 });
    expect(combineColorAdjust({ brightness: 33.333 }, null)).toEqual({ brightness: 33.33, contrast: 0, saturation: 0 });
    expect(combineColorAdjust()).toEqual({ brightness: 0, contrast: 0, saturation: 0 });
    expect(Object.is(combineColorAdjust({ brightness: -0.00005 }).brightness, 0)).toBe(true);
  });
});

describe("applyColorAdjust", () => {
  it.each<[string, number[], Partial<ColorAdjust>, number[]]>([
    ["brightness +100 keeps white white", [255, 255, 255, 255], { brightness: 100 }, [255, 255, 255, 255]],
    ["brightness +100 doubles lightness", [100, 50, 50, 255], { brightness: 100 }, [185, 115, 115, 255]],
    ["brightness -100 gives black", [100, 50, 50, 200], { brightness: -100 }, [0, 0, 0, 200]],
    ["saturation -100 gives grey", [200, 100, 50, 255], { saturation: -100 }, [125, 125, 125, 255]],
    ["saturation +20 keeps the hue", [200, 100, 50, 255], { saturation: 20 }, [215, 95, 35, 255]],
    ["contrast +100", [0, 128, 200, 255], { contrast: 100 }, [0, 128, 255, 255]],
    ["contrast -100 gives mid grey", [0, 90, 255, 255], { contrast: -100 }, [128, 128, 128, 255]],
    ["contrast +50 rounds halves to even", [129, 127, 100, 255], { contrast: 50 }, [130, 126, 86, 255]],
    ["contrast after the colour step", [200, 100, 50, 255], { saturation: -100, contrast: 100 }, [122, 122, 122, 255]],
    ["a neutral adjustment", [12, 34, 56, 78], {}, [12, 34, 56, 78]],
  ])("%s", (_, rgba, adjust, expected) => {
    expect(adjusted(rgba, adjust)).toEqual(expected);
  });

  it("leaves fully transparent pixels and every alpha byte alone", () => {
    const pixels = new Uint8Array([10, 20, 30, 0, 10, 20, 30, 1]);
    applyColorAdjust(pixels, { brightness: 40, contrast: 40, saturation: -60 });
    expect(Array.from(pixels.slice(0, 4))).toEqual([10, 20, 30, 0]);
    expect(pixels[7]).toBe(1);
    expect(Array.from(pixels.slice(4, 7))).not.toEqual([10, 20, 30]);
  });

  it("acts on a combined value beyond 100 as on 100", () => {
    expect(adjusted([100, 50, 50, 255], { brightness: 125 })).toEqual(adjusted([100, 50, 50, 255], { brightness: 100 }));
  });
});
