// Brightness, contrast and saturation of photos: the record, its normaliser, combining a
// template's adjustment with a content's, and the pixel maths. The maths runs on pixel bytes
// because canvas filters are not available in every browser view.
import { clampNumber, isRecord } from "../templates/normalise";

/** Each value from -100 to 100, 0 neutral. */
export interface ColorAdjust {
  brightness: number;
  contrast: number;
  saturation: number;
}

type AdjustInput = Partial<ColorAdjust> | null | undefined;

const KEYS = ["brightness", "contrast", "saturation"] as const;

function valueOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** The multiplier a value stands for: -100 gives 0, 0 gives 1, +100 gives 2. */
export function colorFactor(value: unknown): number {
  return 1 + Math.min(100, Math.max(-100, valueOf(value))) / 100;
}

export function colorAdjustIsNeutral(adjust: AdjustInput): boolean {
  return !adjust || KEYS.every((key) => valueOf(adjust[key]) === 0);
}

/** The record from a stored value, or nothing when it is not an object or is neutral. */
export function normaliseColorAdjust(raw: unknown): ColorAdjust | undefined {
  if (!isRecord(raw)) return undefined;
  const adjust: ColorAdjust = {
    brightness: clampNumber(raw.brightness, 0, -100, 100),
    contrast: clampNumber(raw.contrast, 0, -100, 100),
    saturation: clampNumber(raw.saturation, 0, -100, 100),
  };
  return colorAdjustIsNeutral(adjust) ? undefined : adjust;
}

/** The adjustment whose factors are the products of the given ones' factors. */
export function combineColorAdjust(...adjusts: AdjustInput[]): ColorAdjust {
  const combined: ColorAdjust = { brightness: 0, contrast: 0, saturation: 0 };
  for (const key of KEYS) {
    let product = 1;
    for (const adjust of adjusts) if (adjust) product *= colorFactor(adjust[key]);
    // "+ 0" keeps a rounded -0 out of the record.
    combined[key] = Math.round((product - 1) * 10000) / 100 + 0;
  }
  return combined;
}

function hueToRgb(p: number, q: number, t: number): number {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1 / 6) return p + (q - p) * 6 * t;
  if (t < 1 / 2) return q;
  if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
  return p;
}

/** Adjusts RGBA pixel bytes in place; alpha never changes and fully transparent pixels are left alone. */
export function applyColorAdjust(pixels: Uint8ClampedArray | Uint8Array, adjust: AdjustInput): void {
  const s = colorFactor(adjust?.saturation);
  const b = colorFactor(adjust?.brightness);
  const c = colorFactor(adjust?.contrast);
  const hslStep = s !== 1 || b !== 1;
  let contrastTable: Uint8ClampedArray | null = null;
  if (c !== 1) {
    // A clamped byte array rounds and clamps each entry as it is stored.
    contrastTable = new Uint8ClampedArray(256);
    for (let i = 0; i < 256; i++) contrastTable[i] = (i - 128) * c + 128;
  }
  if (!hslStep && !contrastTable) return;

  for (let i = 0; i + 3 < pixels.length; i += 4) {
    if (pixels[i + 3] === 0) continue;
    if (hslStep) {
      const r = pixels[i] / 255;
      const g = pixels[i + 1] / 255;
      const bl = pixels[i + 2] / 255;
      const max = Math.max(r, g, bl);
      const min = Math.min(r, g, bl);
      let l = (max + min) / 2;
      let hue = 0;
      let sat = 0;
      if (max !== min) {
        const d = max - min;
        sat = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        if (max === r) hue = ((g - bl) / d + (g < bl ? 6 : 0)) / 6;
        else if (max === g) hue = ((bl - r) / d + 2) / 6;
        else hue = ((r - g) / d + 4) / 6;
      }
      sat = Math.min(1, Math.max(0, sat * s));
      l = Math.min(1, Math.max(0, l * b));
      if (sat === 0) {
        const grey = Math.round(l * 255);
        pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
      } else {
        const q = l < 0.5 ? l * (1 + sat) : l + sat - l * sat;
        const p = 2 * l - q;
        pixels[i] = Math.round(hueToRgb(p, q, hue + 1 / 3) * 255);
        pixels[i + 1] = Math.round(hueToRgb(p, q, hue) * 255);
        pixels[i + 2] = Math.round(hueToRgb(p, q, hue - 1 / 3) * 255);
      }
    }
    if (contrastTable) {
      pixels[i] = contrastTable[pixels[i]];
      pixels[i + 1] = contrastTable[pixels[i + 1]];
      pixels[i + 2] = contrastTable[pixels[i + 2]];
    }
  }
}
