// The layout check the Designer shows before a template is saved or printed: cut shapes that
// collide, sit closer than the spacing asked for, run off the page, reach into the printer's
// unprintable margin or into the registration marks' zones.
import type { Polygon, Rect } from "./path";
import { polygonArea, polygonDistance, rectsIntersect } from "./polygon";
import { registrationKeepOut } from "./registrationMarks";
import { isPackTemplate, slotBounds, slotOutline } from "./slots";
import type { Margins, RegistrationMarks, Slot, Template } from "./template";

export type LayoutIssueKind = "overlap" | "tight" | "offpage" | "unprintable";

export interface LayoutIssue {
  kind: LayoutIssueKind;
  /** The slots concerned, each once, in the order found. */
  slotIds: string[];
  message: string;
}

export interface LayoutReport {
  /** How many slots were checked. */
  count: number;
  /** Total area of the slot outlines over the page area; overlapping areas count twice. */
  coverage: number;
  /** At most one issue per check, in the order: overlap, tight, registration, off page, unprintable. */
  issues: LayoutIssue[];
  /** The worst kind each offending slot takes part in. */
  flagged: Map<string, LayoutIssueKind>;
}

export interface LayoutCheckOptions {
  /** The spacing the user asked for, in mm; 0 checks no spacing. */
  minGap?: number;
  /** The printer's unprintable margins in mm; none skips that check. */
  printableMargins?: Margins | null;
}

export type CheckedTemplate = Pick<Template, "page" | "slots" | "guides" | "generator"> & {
  registration?: RegistrationMarks | null;
};

/** Which problem wins when a slot has several. */
export const issueSeverity: Readonly<Record<LayoutIssueKind, number>> = Object.freeze({
  overlap: 4,
  offpage: 3,
  unprintable: 2,
  tight: 1,
});

// Outlines are shrunk a little so that shapes which merely touch do not count as overlapping;
// the tight test adds both shrinks back.
const OUTLINE_SHRINK = 0.02;
const OUTLINE_SEGMENTS = 10;
const SHRINK_ALLOWANCE = 2 * OUTLINE_SHRINK;
/** The least box margin for the pair test, so touching boxes still get the exact test. */
const PAIR_BOX_MARGIN = 0.05;
/** How far a box may stray past the page or the printable area before it counts. */
const EDGE_TOLERANCE = 0.01;

export function checkLayout(template: CheckedTemplate, options: LayoutCheckOptions = {}): LayoutReport {
  const minGap = options.minGap ?? 0;
  const margins = options.printableMargins ?? null;
  const { width: W, height: H } = template.page;
  const slots = template.slots;
  const bleed = template.guides?.bleed ?? 0;

  const boxes = slots.map((slot) => slotBounds(slot));
  const outlines = slots.map((slot) => slotOutline(slot, -OUTLINE_SHRINK, OUTLINE_SEGMENTS));
  const pageArea = W * H;
  const outlineArea = outlines.reduce((sum, o) => {
    const area = polygonArea(o);
    return Number.isFinite(area) ? sum + area : sum;
  }, 0);
  const coverage = pageArea > 0 ? outlineArea / pageArea : 0;

  const { overlap, tight } = checkPairs(boxes, outlines, slots, minGap);
  const registration = inTheWayOfMarks(template, slots, bleed);
  const { offpage, unprintable } = checkPage(slots, boxes, W, H, bleed, margins);

  const issues: LayoutIssue[] = [];
  const flagged = new Map<string, LayoutIssueKind>();
  const addIssue = (kind: LayoutIssueKind, ids: Set<string>, words: string) => {
    if (ids.size === 0) return;
    issues.push({ kind, slotIds: [...ids], message: `${ids.size} ${words}` });
    for (const id of ids) {
      const held = flagged.get(id);
      if (held === undefined || issueSeverity[kind] > issueSeverity[held]) flagged.set(id, kind);
    }
  };
  addIssue("overlap", overlap, "shapes overlap — cuts will collide.");
  addIssue("tight", tight, "shapes are closer than the spacing you set.");
  addIssue("overlap", registration, "shapes are in the way of the registration marks.");
  addIssue("offpage", offpage, "shapes run off the page.");
  addIssue("unprintable", unprintable, "shapes reach into your printer's non-printable margin and will be clipped.");

  return { count: slots.length, coverage, issues, flagged };
}

function checkPairs(
  boxes: readonly Rect[],
  outlines: readonly Polygon[],
  slots: readonly Slot[],
  minGap: number,
): { overlap: Set<string>; tight: Set<string> } {
  const overlap = new Set<string>();
  const tight = new Set<string>();
  for (const [i, j] of candidatePairs(boxes, Math.max(minGap, PAIR_BOX_MARGIN))) {
    const d = polygonDistance(outlines[i], outlines[j]);
    if (d < 0) {
      overlap.add(slots[i].id).add(slots[j].id);
    } else if (minGap > 0 && d + SHRINK_ALLOWANCE < minGap) {
      tight.add(slots[i].id).add(slots[j].id);
    }
  }
  return { overlap, tight };
}

/**
 * The pairs (i < j) whose boxes come within the margin of each other, in the order of a plain
 * double loop over the slots, so the ids of an issue come in slot order. A sweep along x keeps
 * this fast for sheets of thousands of slots, where most pairs are far apart.
 */
function candidatePairs(boxes: readonly Rect[], margin: number): [number, number][] {
  // A box without finite coordinates meets nothing, and would upset the sort.
  const byLeft = boxes
    .map((_, index) => index)
    .filter((index) => Number.isFinite(boxes[index].x) && Number.isFinite(boxes[index].w))
    .sort((a, b) => boxes[a].x - boxes[b].x);
  const pairs: [number, number][] = [];
  for (let k = 0; k < byLeft.length; k++) {
    const a = byLeft[k];
    const reach = boxes[a].x + boxes[a].w + margin;
    for (let m = k + 1; m < byLeft.length && boxes[byLeft[m]].x < reach; m++) {
      const b = byLeft[m];
      if (rectsIntersect(boxes[a], boxes[b], margin)) pairs.push(a < b ? [a, b] : [b, a]);
    }
  }
  return pairs.sort((p, q) => p[0] - q[0] || p[1] - q[1]);
}

/** Slots whose bleed reaches into the marks' zones; packed sheets keep clear of them while packing. */
function inTheWayOfMarks(template: CheckedTemplate, slots: readonly Slot[], bleed: number): Set<string> {
  const ids = new Set<string>();
  if (isPackTemplate(template) || !template.registration) return ids;
  const zones = registrationKeepOut(template);
  for (const slot of slots) {
    const box = slotBounds(slot, bleed);
    if (zones.some((zone) => rectsIntersect(box, zone))) ids.add(slot.id);
  }
  return ids;
}

/** Off the page, or else (with known margins) into the unprintable margin once grown by the bleed. */
function checkPage(
  slots: readonly Slot[],
  boxes: readonly Rect[],
  W: number,
  H: number,
  bleed: number,
  margins: Margins | null,
): { offpage: Set<string>; unprintable: Set<string> } {
  const offpage = new Set<string>();
  const unprintable = new Set<string>();
  const e = EDGE_TOLERANCE;
  slots.forEach((slot, index) => {
    const b = boxes[index];
    if (b.x < -e || b.y < -e || b.x + b.w > W + e || b.y + b.h > H + e) {
      offpage.add(slot.id);
      return;
    }
    if (!margins) return;
    const g = slotBounds(slot, bleed);
    if (
      g.x < margins.left - e ||
      g.y < margins.top - e ||
      g.x + g.w > W - margins.right + e ||
      g.y + g.h > H - margins.bottom + e
    ) {
      unprintable.add(slot.id);
    }
  });
  return { offpage, unprintable };
}
