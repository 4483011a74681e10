// The layout generator: lays a generator's identical shapes out on the page as a grid or as
// nested rows (every second row shifted by half a column), keeps slot ids in fill position
// when a layout is regenerated, orders slots for filling and proposes better arrangements.
import { newId } from "../app/helpers";
import type { Polygon, Rect } from "./path";
import { polygonDistance } from "./polygon";
import { slotBounds, slotOutline } from "./slots";
import type { Arrangement, BoxAlign, Generator, Shape, Slot, Template } from "./template";

/** The most slots a template holds; a generated layout is cut to this many. */
export const MAX_TEMPLATE_SLOTS = 5000;

export interface GeneratedLayout {
  slots: Slot[];
  /** For nested rows: the number in the even rows. */
  cols: number;
  rows: number;
  /** The page-space box around all generated items. */
  block: Rect;
  /** Items the arrangement asks for; more than `slots.length` when the layout was cut to the limit. */
  total: number;
  /** Why the layout holds fewer items than asked for, or null. */
  notice: string | null;
}

export interface LayoutSuggestion {
  label: string;
  gen: Generator;
  count: number;
  /** The suggestion turns or keeps the page in landscape. */
  landscape: boolean;
}

interface PageSize {
  width: number;
  height: number;
}

interface Centre {
  x: number;
  y: number;
}

const EPSILON = 1e-6;

/** Width and height of the box around a w × h box turned by the angle. */
export function rotatedBox(w: number, h: number, angle: number): { bw: number; bh: number } {
  const bounds = slotBounds({ x: 0, y: 0, w, h, rotation: angle });
  return { bw: bounds.w, bh: bounds.h };
}

export function alignOffset(free: number, align: BoxAlign): number {
  if (align === "start") return 0;
  if (align === "end") return free;
  return free / 2;
}

/**
 * How many items of size s, g apart, fit in the length L; an exact fit counts. A pitch s + g
 * that is not positive fits nothing (it would never advance along the length).
 */
export function gridCount(length: number, size: number, gap: number): number {
  const pitch = size + gap;
  if (!(size > 0) || !(pitch > 0)) return 0;
  const count = Math.floor((length + gap + EPSILON) / pitch);
  return Number.isFinite(count) ? Math.max(0, count) : 0;
}

function round4(value: number): number {
  return Math.round(value * 10000) / 10000;
}

export function limitNotice(total: number): string {
  const asked = total > 1e9 ? "more than 1,000,000,000" : total.toLocaleString("en-US");
  return (
    `This layout would make ${asked} shapes; only the first ${MAX_TEMPLATE_SLOTS} are kept. ` +
    "Make the shapes or the gaps larger."
  );
}

// ---- Nested-row pitch ----

const PITCH_CACHE_LIMIT = 500;
const pitchCache = new Map<string, number>();

function moved(polygon: Polygon, dx: number, dy: number): Polygon {
  return polygon.map((p) => ({ x: p.x + dx, y: p.y + dy }));
}

/**
 * The least vertical distance between two nested rows at which an item and its neighbour in
 * the next row, shifted sideways by half the column pitch P, stay gapY apart; never more
 * than the grid pitch.
 */
export function nestRowPitch(
  shape: Shape,
  itemW: number,
  itemH: number,
  rotation: number,
  columnPitch: number,
  gapY: number,
): number {
  const key = JSON.stringify([shape, itemW, itemH, rotation, columnPitch, gapY]);
  const cached = pitchCache.get(key);
  if (cached !== undefined) return cached;

  const { bh } = rotatedBox(itemW, itemH, rotation);
  const outline = slotOutline({ id: "", x: 0, y: 0, w: itemW, h: itemH, rotation, shape }, 0, 24);
  const clearAt = (y: number) => polygonDistance(outline, moved(outline, columnPitch / 2, y)) >= gapY - 1e-4;

  let lo = (bh + gapY) / 2;
  let hi = bh + gapY;
  let pitch: number;
  if (clearAt(lo)) {
    pitch = lo;
  } else {
    for (let step = 0; step < 40; step++) {
      const mid = (lo + hi) / 2;
      if (clearAt(mid)) hi = mid;
      else lo = mid;
    }
    pitch = Math.min(bh + gapY, hi + 0.01);
  }
  if (pitchCache.size > PITCH_CACHE_LIMIT) pitchCache.clear();
  pitchCache.set(key, pitch);
  return pitch;
}

// ---- Layout ----

interface Plan {
  cols: number;
  rows: number;
  /** Items in row r. */
  countInRow(r: number): number;
  centre(r: number, c: number): Centre;
}

function gridPlan(gen: Generator, bw: number, bh: number, A: number, B: number): Plan {
  const cols = gen.cols ?? gridCount(A, bw, gen.gapX);
  const rows = gen.rows ?? gridCount(B, bh, gen.gapY);
  return {
    cols,
    rows,
    countInRow: () => cols,
    centre: (r, c) => ({ x: c * (bw + gen.gapX) + bw / 2, y: r * (bh + gen.gapY) + bh / 2 }),
  };
}

function nestPlan(gen: Generator, bw: number, bh: number, A: number, B: number): Plan {
  const P = bw + gen.gapX;
  const Q = nestRowPitch(gen.shape, gen.itemW, gen.itemH, gen.rotation, P, gen.gapY);
  const n = gen.cols ?? gridCount(A, bw, gen.gapX);
  // Odd rows start half a column in: as many of the n as still end inside the box.
  const oddFits = (m: number) => m <= 0 || P / 2 + m * bw + (m - 1) * gen.gapX <= A + EPSILON;
  let m = n;
  if (!oddFits(m)) {
    m = P > 0 ? Math.max(0, Math.min(n, Math.floor((A + EPSILON + gen.gapX - P / 2) / P))) : 0;
    while (m > 0 && !oddFits(m)) m--;
    while (m < n && oddFits(m + 1)) m++;
  }
  let rows: number;
  if (gen.rows !== null) rows = gen.rows;
  else if (bh > B + EPSILON || !(Q > 0)) rows = 0;
  else rows = Math.floor((B - bh + EPSILON) / Q) + 1;
  return {
    cols: n,
    rows,
    countInRow: (r) => (r % 2 === 0 ? n : m),
    centre: (r, c) => ({ x: (r % 2 === 0 ? 0 : P / 2) + c * P + bw / 2, y: r * Q + bh / 2 }),
  };
}

function totalOf(plan: Plan): number {
  if (plan.rows <= 0) return 0;
  const even = Math.ceil(plan.rows / 2);
  return even * plan.countInRow(0) + (plan.rows - even) * plan.countInRow(1);
}

// Centres row by row, stopping at the slot limit so a tiny pitch cannot run away.
function centresOf(plan: Plan): Centre[] {
  const centres: Centre[] = [];
  for (let r = 0; r < plan.rows && centres.length < MAX_TEMPLATE_SLOTS; r++) {
    const count = plan.countInRow(r);
    for (let c = 0; c < count && centres.length < MAX_TEMPLATE_SLOTS; c++) centres.push(plan.centre(r, c));
  }
  return centres;
}

/** The slots of a generator on a page. Pack arrangements are laid out like a grid here. */
export function generateLayout(gen: Generator, page: PageSize): GeneratedLayout {
  const { bw, bh } = rotatedBox(gen.itemW, gen.itemH, gen.rotation);
  const { margins } = gen;
  const A = page.width - margins.left - margins.right;
  const B = page.height - margins.top - margins.bottom;
  const plan = gen.arrangement === "nest" ? nestPlan(gen, bw, bh, A, B) : gridPlan(gen, bw, bh, A, B);
  const total = totalOf(plan);
  const notice = total > MAX_TEMPLATE_SLOTS ? limitNotice(total) : null;
  const centres = centresOf(plan);
  if (centres.length === 0) {
    return { slots: [], cols: plan.cols, rows: plan.rows, block: { x: 0, y: 0, w: 0, h: 0 }, total, notice };
  }

  let x0 = Infinity;
  let x1 = -Infinity;
  let y0 = Infinity;
  let y1 = -Infinity;
  for (const centre of centres) {
    x0 = Math.min(x0, centre.x - bw / 2);
    x1 = Math.max(x1, centre.x + bw / 2);
    y0 = Math.min(y0, centre.y - bh / 2);
    y1 = Math.max(y1, centre.y + bh / 2);
  }
  const w = x1 - x0;
  const h = y1 - y0;
  // A block larger than the box overflows by the same rule, e.g. equally on both sides when centred.
  const dx = margins.left + alignOffset(A - w, gen.alignX) - x0;
  const dy = margins.top + alignOffset(B - h, gen.alignY) - y0;

  const slots = centres.map(
    (centre): Slot => ({
      id: newId("s"),
      x: round4(centre.x + dx - gen.itemW / 2),
      y: round4(centre.y + dy - gen.itemH / 2),
      w: gen.itemW,
      h: gen.itemH,
      rotation: gen.rotation,
      shape: { ...gen.shape },
    }),
  );
  return { slots, cols: plan.cols, rows: plan.rows, block: { x: x0 + dx, y: y0 + dy, w, h }, total, notice };
}

/**
 * A template's slots laid out again by the generator. New and old slots are paired in fill
 * order, so contents filed under slot ids stay in the same fill position.
 */
export function regenerateSlots(template: Pick<Template, "page" | "slots" | "fillOrder">, gen: Generator): Slot[] {
  const generated = generateLayout(gen, template.page).slots;
  const old = sortByFillOrder(template.slots, template.fillOrder);
  const paired = sortByFillOrder(generated, template.fillOrder);
  paired.forEach((slot, i) => {
    const previous = old[i];
    if (!previous) return;
    slot.id = previous.id;
    if (previous.text) slot.text = { ...previous.text };
  });
  return generated;
}

/**
 * Slots in the order they are filled: in bands of nearly equal centre y ("rows") or centre x
 * ("columns"), each band along the other axis.
 */
export function sortByFillOrder<S extends Pick<Slot, "x" | "y" | "w" | "h">>(slots: readonly S[], order: string): S[] {
  if (slots.length < 2) return [...slots];
  const byRows = order !== "columns";
  const keyed = slots.map((slot) => {
    const cx = slot.x + slot.w / 2;
    const cy = slot.y + slot.h / 2;
    return { slot, primary: byRows ? cy : cx, secondary: byRows ? cx : cy, size: Math.min(slot.w, slot.h) };
  });
  const tolerance = Math.max(0.5, 0.45 * Math.min(...keyed.map((k) => k.size)));
  keyed.sort((a, b) => a.primary - b.primary);
  const bands: (typeof keyed)[] = [];
  for (const entry of keyed) {
    const band = bands[bands.length - 1];
    if (band && Math.abs(entry.primary - band[0].primary) <= tolerance) band.push(entry);
    else bands.push([entry]);
  }
  return bands.flatMap((band) => band.sort((a, b) => a.secondary - b.secondary).map((k) => k.slot));
}

// ---- Suggestions and summary ----

function copyGenerator(gen: Generator, changes: Partial<Generator>): Generator {
  return { ...gen, shape: { ...gen.shape }, margins: { ...gen.margins }, ...changes };
}

/** Better arrangements of the same shape: grid or nested rows, upright or turned, on the page either way up. */
export function layoutSuggestions(gen: Generator, page: PageSize): LayoutSuggestion[] {
  const kind = gen.shape.kind;
  const turns =
    kind !== "circle" && (gen.itemW !== gen.itemH || (kind !== "rect" && kind !== "roundRect"));
  const rotations = turns ? [gen.rotation, (gen.rotation + 90) % 360] : [gen.rotation];
  const pages = [
    { size: page, landscape: page.width > page.height },
    { size: { width: page.height, height: page.width }, landscape: page.width <= page.height },
  ];
  const arrangements: Arrangement[] = ["grid", "nest"];

  const candidates: LayoutSuggestion[] = [];
  for (const { size, landscape } of pages) {
    for (const arrangement of arrangements) {
      for (const rotation of rotations) {
        const candidate = copyGenerator(gen, { arrangement, rotation, cols: null, rows: null });
        let label = arrangement === "nest" ? "Nested rows" : "Grid";
        if (rotation % 180 !== 0) label += ", rotated 90°";
        label += landscape ? " · landscape" : " · portrait";
        candidates.push({ label, gen: candidate, count: generateLayout(candidate, size).slots.length, landscape });
      }
    }
  }
  const rank = (s: LayoutSuggestion) => (s.gen.arrangement === "grid" ? 0 : 1);
  candidates.sort((a, b) => b.count - a.count || rank(a) - rank(b));
  const seen = new Set<string>();
  return candidates.filter((s) => !seen.has(s.label) && seen.add(s.label));
}

/** A few words on a layout, e.g. "3 × 4 = 12" or "44 nested". */
export function generatorSummary(gen: Generator, page: PageSize): string {
  const layout = generateLayout(gen, page);
  if (gen.arrangement === "nest") return `${layout.slots.length} nested`;
  return `${layout.cols} × ${layout.rows} = ${layout.slots.length}`;
}
