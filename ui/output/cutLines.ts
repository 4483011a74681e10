// Cut lines of a sheet in every cut style: outlines (solid or dashed), outlines of die-cut
// stickers around their photos, centre crosses, corner marks outside the slot block and
// gutter lines between the rows and columns.
import type { ImageMeta } from "../projects/imageMeta";
import { contentOf, type Page } from "../projects/project";
import { slotCutPath } from "../templates/contourCut";
import { isContourShape } from "../templates/contourShapes";
import type { PathOp, Rect } from "../templates/path";
import { shapePath } from "../templates/shapes";
import { slotBounds, slotsOfPage, slotTransform } from "../templates/slots";
import type { CutSettings, Template } from "../templates/template";
import type { PathItem, StrokeStyle } from "./pageDocument";

const OUTLINE_DASH = [1.6, 1.2];
/** Marks and gutters stay visible on the sheet even when outlines are set thin or white. */
const MIN_MARK_WIDTH = 0.15;
/** Edges and intervals closer than this are one. */
const SAME_EDGE = 0.05;
/** A mark clamped into the page and left shorter than this is not drawn. */
const MIN_MARK_LENGTH = 0.8;

export type CutTemplate = Pick<Template, "page" | "slots" | "generator">;

interface Interval {
  start: number;
  end: number;
}

/** The middles of the free gaps between intervals, after joining those that overlap. */
export function gutterPositions(intervals: readonly Interval[]): number[] {
  const sorted = [...intervals].sort((a, b) => a.start - b.start);
  const merged: Interval[] = [];
  for (const interval of sorted) {
    const last = merged[merged.length - 1];
    if (last && interval.start < last.end - SAME_EDGE) last.end = Math.max(last.end, interval.end);
    else merged.push({ ...interval });
  }
  const positions: number[] = [];
  for (let i = 0; i + 1 < merged.length; i++) positions.push((merged[i].end + merged[i + 1].start) / 2);
  return positions;
}

function isWhite(colour: string): boolean {
  const hex = colour.trim().toLowerCase();
  return hex === "#ffffff" || hex === "#fff";
}

function segment(x1: number, y1: number, x2: number, y2: number): PathOp[] {
  return [
    { t: "M", x: x1, y: y1 },
    { t: "L", x: x2, y: y2 },
  ];
}

function gutterLines(template: CutTemplate, cut: CutSettings, boxes: readonly Rect[]): PathOp[] {
  const { width: W, height: H } = template.page;
  const path: PathOp[] = [];
  if (cut.gutterAxes !== "rows") {
    for (const x of gutterPositions(boxes.map((b) => ({ start: b.x, end: b.x + b.w })))) path.push(...segment(x, 0, x, H));
  }
  if (cut.gutterAxes !== "columns") {
    for (const y of gutterPositions(boxes.map((b) => ({ start: b.y, end: b.y + b.h })))) path.push(...segment(0, y, W, y));
  }
  return path;
}

function distinctEdges(edges: number[]): number[] {
  const kept: number[] = [];
  for (const edge of edges.sort((a, b) => a - b)) {
    if (kept.length === 0 || edge - kept[kept.length - 1] > SAME_EDGE) kept.push(edge);
  }
  return kept;
}

/** Short marks outside the block of slots, in line with every slot edge, kept on the page. */
function cornerMarks(template: CutTemplate, cut: CutSettings, boxes: readonly Rect[]): PathOp[] {
  const { width: W, height: H } = template.page;
  const left = Math.min(...boxes.map((b) => b.x));
  const top = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.w));
  const bottom = Math.max(...boxes.map((b) => b.y + b.h));
  const g = cut.markGap;
  const L = cut.markLength;
  const segments: [number, number, number, number][] = [];
  for (const x of distinctEdges(boxes.flatMap((b) => [b.x, b.x + b.w]))) {
    segments.push([x, top - g, x, top - g - L], [x, bottom + g, x, bottom + g + L]);
  }
  for (const y of distinctEdges(boxes.flatMap((b) => [b.y, b.y + b.h]))) {
    segments.push([left - g, y, left - g - L, y], [right + g, y, right + g + L, y]);
  }
  const clamp = (value: number, limit: number) => Math.min(limit, Math.max(0, value));
  const path: PathOp[] = [];
  for (const [x1, y1, x2, y2] of segments) {
    const a = { x: clamp(x1, W), y: clamp(y1, H) };
    const b = { x: clamp(x2, W), y: clamp(y2, H) };
    if (Math.hypot(b.x - a.x, b.y - a.y) < MIN_MARK_LENGTH) continue;
    path.push(...segment(a.x, a.y, b.x, b.y));
  }
  return path;
}

/** The cut lines of a sheet (of the blank template when no page is given) as stroked paths. */
export function cutLineItems(
  template: CutTemplate,
  cut: CutSettings,
  page?: Page | null,
  imageMeta?: Record<string, ImageMeta>,
): PathItem[] {
  const slots = page ? slotsOfPage(template, page) : template.slots;
  if (cut.style === "none" || slots.length === 0) return [];
  const stroke: StrokeStyle = { color: cut.color, width: cut.width };
  const markStroke: StrokeStyle = {
    color: isWhite(cut.color) ? "#000000" : cut.color,
    width: Math.max(cut.width, MIN_MARK_WIDTH),
  };
  const boxes = () => slots.map((slot) => slotBounds(slot));
  const items: PathItem[] = [];
  const pushPath = (path: PathOp[], style: StrokeStyle) => {
    if (path.length > 0) items.push({ kind: "path", path, stroke: style });
  };

  switch (cut.style) {
    case "gutters":
      pushPath(gutterLines(template, cut, boxes()), markStroke);
      return items;
    case "center":
      for (const slot of slots) {
        const t = Math.min(2, 0.08 * Math.min(slot.w, slot.h));
        const cx = slot.w / 2;
        const cy = slot.h / 2;
        items.push({
          kind: "path",
          path: [...segment(cx - t, cy, cx + t, cy), ...segment(cx, cy - t, cx, cy + t)],
          matrix: slotTransform(slot),
          stroke,
        });
      }
      return items;
    case "outline":
    case "dashed":
    case "outline+marks": {
      const outlineStroke = cut.style === "dashed" ? { ...stroke, dash: OUTLINE_DASH } : stroke;
      for (const slot of slots) {
        let path: readonly PathOp[] = shapePath(slot.shape, slot.w, slot.h, 0);
        if (page && isContourShape(slot.shape)) {
          // A sticker is cut around its photo; without the photo's outline there is nothing to cut.
          const content = contentOf(page, slot.id);
          const meta = content?.imageId ? imageMeta?.[content.imageId] : undefined;
          if (!meta) continue;
          path = slotCutPath(slot, content, meta, 0);
        }
        items.push({ kind: "path", path: [...path], matrix: slotTransform(slot), stroke: outlineStroke });
      }
      if (cut.style === "outline+marks") pushPath(cornerMarks(template, cut, boxes()), markStroke);
      return items;
    }
    case "marks":
      pushPath(cornerMarks(template, cut, boxes()), markStroke);
      return items;
    default:
      return items;
  }
}
