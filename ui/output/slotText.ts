// Text inside a slot: fitted into the shape's inner box line by line (wrapped and, when
// asked, shrunk), or set on a circle along the top or bottom edge; and drawn onto a canvas.
// Layouts are in slot millimetres (slot top left = 0,0).
import type { ShapeKind, TextStyle } from "../templates/template";
import type { Rect } from "../templates/path";
import type { AnyContext2D } from "./canvas";

/** One point in millimetres. */
export const POINT_MM = 25.4 / 72;
/** Auto-shrink never goes below this size (mm). */
export const MIN_FONT_MM = 3 * POINT_MM;
const SHRINK_STEP = 0.93;
const MAX_ROUNDS = 60;
/** Curved text shrinks until its arc is at most this (radians). */
const MAX_ARC = (300 * Math.PI) / 180;
/** The baseline sits this share of the font size below the top of a line. */
const ASCENT = 0.76;
const LAYOUT_CACHE_LIMIT = 2000;
const EPSILON = 1e-6;

export interface TextLine {
  text: string;
  /** The left, centre or right point of the baseline, by the layout's alignment. */
  x: number;
  y: number;
}

export interface TextGlyph {
  ch: string;
  /** The glyph's centre on the baseline. */
  x: number;
  y: number;
  /** Radians. */
  angle: number;
}

export interface TextLayout {
  fontSizeMm: number;
  align: TextStyle["align"];
  lines: TextLine[];
  /** Curved text only: every character placed on the circle. */
  glyphs: TextGlyph[] | null;
}

/** What text measuring reads of a style. */
export type FontStyle = Pick<TextStyle, "fontFamily" | "bold" | "italic">;

/** Measures a text's width in mm at the size being tried. */
export type Measure = (text: string) => number;

const GENERIC_FAMILIES = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"]);

/**
 * A font-family list the canvas accepts: names with spaces are quoted, quoted names, generic
 * families and single words stay as they are, and sans-serif is added when no generic family
 * is named.
 */
export function normaliseFontFamily(family: string): string {
  const names = String(family ?? "")
    .split(",")
    .map((name) => name.trim())
    .filter((name) => name !== "");
  const out = names.map((name) => {
    const quoted = /^(["']).*\1$/.test(name);
    if (quoted || GENERIC_FAMILIES.has(name.toLowerCase()) || !/\s/.test(name)) return name;
    return `"${name.replace(/"/g, "")}"`;
  });
  if (!out.some((name) => GENERIC_FAMILIES.has(name.toLowerCase()))) out.push("sans-serif");
  return out.join(", ");
}

/** The canvas font of a style at a size in pixels. */
export function cssFont(style: FontStyle, px: number): string {
  const size = Math.max(0.5, Number.isFinite(px) ? px : 0.5);
  return `${style.italic ? "italic " : ""}${style.bold ? "bold " : ""}${size.toFixed(2)}px ${normaliseFontFamily(style.fontFamily)}`;
}

type MeasuringContext = Pick<CanvasRenderingContext2D, "font" | "measureText">;

// One context for all measuring, made on first use; null where there is no canvas at all.
let measuringContext: MeasuringContext | null | undefined;

function sharedMeasuringContext(): MeasuringContext | null {
  if (measuringContext !== undefined) return measuringContext;
  measuringContext = null;
  try {
    if (typeof OffscreenCanvas !== "undefined") {
      measuringContext = new OffscreenCanvas(8, 8).getContext("2d");
    } else if (typeof document !== "undefined") {
      measuringContext = document.createElement("canvas").getContext("2d");
    }
  } catch {
    measuringContext = null;
  }
  return measuringContext;
}

/** Width estimate without a canvas: 1 em for wide (CJK and later) characters, 0.55 em for others. */
function estimatedWidth(text: string, size: number): number {
  let ems = 0;
  for (const ch of text) ems += (ch.codePointAt(0) ?? 0) > 0x2e80 ? 1 : 0.55;
  return ems * size;
}

// The font last given to the measuring context (the context reports it back rewritten).
let measuringFont = "";

function canvasWidth(ctx: MeasuringContext, text: string, size: number, style: FontStyle): number {
  // Measured at ten times the size, so small sizes keep their precision.
  const font = cssFont(style, size * 10);
  if (font !== measuringFont) {
    ctx.font = font;
    measuringFont = font;
  }
  return ctx.measureText(text).width / 10;
}

/** The width in mm of one line of text at a size in mm. */
export function measureTextWidth(text: string, size: number, style: FontStyle): number {
  const ctx = sharedMeasuringContext();
  return ctx ? canvasWidth(ctx, text, size, style) : estimatedWidth(text, size);
}

/** The measurer of one style and size, as the wrapping uses it. */
function measurerFor(size: number, style: FontStyle): Measure {
  const ctx = sharedMeasuringContext();
  if (ctx) return (text) => canvasWidth(ctx, text, size, style);
  return (text) => [...text].length * size * 0.55;
}

const ROOMY_KINDS: Partial<Record<ShapeKind, number>> = {
  circle: 0.72,
  ellipse: 0.72,
  heart: 0.72,
  star: 0.5,
  polygon: 0.8,
};

/** The box text is set in, in slot mm: the shape's inner part, less padding and indents. */
export function textBox(kind: ShapeKind, w: number, h: number, padding: number, left: number, right: number): Rect {
  const k = ROOMY_KINDS[kind];
  if (k !== undefined) {
    const sw = w * k - 2 * padding;
    const sh = h * k - 2 * padding;
    return {
      x: (w - sw) / 2 + left,
      y: (h - sh) / 2 - (kind === "heart" ? 0.04 * h : 0),
      w: Math.max(1, sw - left - right),
      h: Math.max(1, sh),
    };
  }
  return { x: padding + left, y: padding, w: Math.max(1, w - 2 * padding - left - right), h: Math.max(1, h - 2 * padding) };
}

const isBlank = (text: string) => text.trim() === "";

/**
 * One paragraph broken into lines no wider than `width` where it can be: at white space, and
 * between characters for a word that is wider than the width on its own.
 */
export function wrapLine(line: string, width: number, measure: Measure): string[] {
  if (line === "") return [""];
  const fits = (text: string) => measure(text.trimEnd()) <= width + EPSILON;
  const lines: string[] = [];
  let current = "";
  const place = (run: string) => {
    const white = isBlank(run);
    if (!white && isBlank(current) && !fits(run)) {
      for (const ch of run) {
        if (!isBlank(current) && !fits(current + ch)) {
          lines.push(current.trimEnd());
          current = ch;
        } else {
          current += ch;
        }
      }
      return;
    }
    if (isBlank(current) || fits(current + run)) {
      current += run;
      return;
    }
    lines.push(current.trimEnd());
    current = "";
    // A word that starts the next line is placed on it afresh (and broken there if too wide).
    if (!white) place(run);
  };
  for (const run of line.match(/\s+|\S+/g) ?? []) place(run);
  lines.push(current.trimEnd());
  return lines;
}

/** Text set in lines inside the shape's text box, shrunk to fit when `autoShrink` is on. */
export function straightTextLayout(text: string, style: TextStyle, kind: ShapeKind, w: number, h: number): TextLayout {
  const box = textBox(kind, w, h, style.padding, style.indentLeft ?? 0, style.indentRight ?? 0);
  const paragraphs = text.replace(/\r\n?/g, "\n").split("\n");
  const words = text.split(/\s+/).filter((word) => word !== "");
  let size = style.fontSize * POINT_MM;
  let lines: string[] = [];
  for (let round = 0; ; round++) {
    const measure = measurerFor(size, style);
    lines = paragraphs.flatMap((paragraph) => wrapLine(paragraph, box.w, measure));
    const height = (lines.length - 1) * size * style.lineHeight + size;
    const widest = Math.max(0, ...lines.map(measure));
    const fits = height <= box.h + EPSILON && widest <= box.w + EPSILON;
    const wordTooWide = words.some((word) => measure(word) > box.w + EPSILON);
    if (round >= MAX_ROUNDS - 1 || !style.autoShrink || (fits && !wordTooWide) || size <= MIN_FONT_MM + EPSILON) break;
    size = Math.max(MIN_FONT_MM, size * SHRINK_STEP);
  }
  const pitch = size * style.lineHeight;
  const blockHeight = (lines.length - 1) * pitch + size;
  const top =
    style.vAlign === "top" ? box.y : style.vAlign === "bottom" ? box.y + box.h - blockHeight : box.y + (box.h - blockHeight) / 2;
  const x = style.align === "left" ? box.x : style.align === "right" ? box.x + box.w : box.x + box.w / 2;
  return {
    fontSizeMm: size,
    align: style.align,
    lines: lines.map((line, i) => ({ text: line, x, y: top + ASCENT * size + i * pitch })),
    glyphs: null,
  };
}

/** Text on a circle centred in the slot: over the top ("top") or along the bottom ("bottom"), centred. */
export function curvedTextLayout(text: string, style: TextStyle, w: number, h: number): TextLayout {
  const line = text.replace(/\s*(?:\r\n|\r|\n)\s*/g, " ").trim();
  const top = style.curve !== "bottom";
  const cx = w / 2;
  const cy = h / 2;
  const outer = Math.min(w, h) / 2 - style.padding;
  let size = style.fontSize * POINT_MM;
  let radius = 0;
  let width = 0;
  for (let round = 0; ; round++) {
    radius = outer - (top ? ASCENT : 1 - ASCENT) * size;
    width = measureTextWidth(line, size, style);
    const arc = width / Math.max(1, radius);
    if (round >= MAX_ROUNDS - 1 || !style.autoShrink || arc <= MAX_ARC || size <= MIN_FONT_MM + EPSILON) break;
    size = Math.max(MIN_FONT_MM, size * SHRINK_STEP);
  }
  const chars = [...line];
  const single = chars.map((ch) => measureTextWidth(ch, size, style));
  const sum = single.reduce((a, b) => a + b, 0);
  const stretch = sum > 0 ? width / sum : 1;
  const along = Math.max(1, radius);
  const total = width / along;
  const glyphs: TextGlyph[] = [];
  let advanced = 0;
  chars.forEach((ch, i) => {
    const advance = single[i] * stretch;
    const n = (advanced + advance / 2) / along;
    const position = top ? -Math.PI / 2 - total / 2 + n : Math.PI / 2 + total / 2 - n;
    glyphs.push({
      ch,
      x: cx + radius * Math.cos(position),
      y: cy + radius * Math.sin(position),
      angle: position + (top ? Math.PI / 2 : -Math.PI / 2),
    });
    advanced += advance;
  });
  return { fontSizeMm: size, align: "center", lines: [], glyphs };
}

const layoutCache = new Map<string, TextLayout>();

/**
 * The layout of a slot's text: on a curve for circles and ellipses whose style asks for one,
 * else in lines. Cached; the returned layout is shared and must not be changed.
 */
export function layoutSlotText(text: string, style: TextStyle, kind: ShapeKind, w: number, h: number): TextLayout {
  const key = JSON.stringify([text, style, kind, w, h]);
  const cached = layoutCache.get(key);
  if (cached) return cached;
  const curved = style.curve !== "none" && (kind === "circle" || kind === "ellipse");
  const layout = curved ? curvedTextLayout(text, style, w, h) : straightTextLayout(text, style, kind, w, h);
  if (layoutCache.size > LAYOUT_CACHE_LIMIT) layoutCache.clear();
  layoutCache.set(key, layout);
  return layout;
}

/** Draws a layout; the context's transform maps slot mm to the target at `pxPerMm`. */
export function drawSlotText(context: AnyContext2D, layout: TextLayout, style: TextStyle, pxPerMm: number): void {
  context.save();
  try {
    // Drawn in target pixels, so the font size is exact at any resolution.
    context.scale(1 / pxPerMm, 1 / pxPerMm);
    context.font = cssFont(style, layout.fontSizeMm * pxPerMm);
    context.textBaseline = "alphabetic";
    context.fillStyle = style.color;
    const outlined = Boolean(style.outlineColor) && style.outlineWidth > 0;
    if (outlined) {
      // Twice the width: the fill covers the inner half of the stroke.
      context.strokeStyle = style.outlineColor as string;
      context.lineWidth = style.outlineWidth * pxPerMm * 2;
      context.lineJoin = "round";
      context.miterLimit = 2;
    }
    const paint = (text: string, x: number, y: number) => {
      if (outlined) context.strokeText(text, x, y);
      context.fillText(text, x, y);
    };
    if (layout.glyphs) {
      context.textAlign = "center";
      for (const glyph of layout.glyphs) {
        context.save();
        context.translate(glyph.x * pxPerMm, glyph.y * pxPerMm);
        context.rotate(glyph.angle);
        paint(glyph.ch, 0, 0);
        context.restore();
      }
    } else {
      context.textAlign = layout.align;
      for (const line of layout.lines) {
        if (line.text !== "") paint(line.text, line.x * pxPerMm, line.y * pxPerMm);
      }
    }
  } finally {
    context.restore();
  }
}
