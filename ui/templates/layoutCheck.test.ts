import { describe, expect, it } from "vitest";
import { checkLayout, issueSeverity, type CheckedTemplate, type LayoutIssueKind } from "./layoutCheck";
import { paperById } from "./paper";
import { defaultRegistration } from "./registrationMarks";
import { makeMargins, newGenerator, type Shape, type Slot } from "./template";

const letter = { width: paperById.letter.width, height: paperById.letter.height };

function slot(id: string, x: number, y: number, w = 20, h = w, shape: Shape = { kind: "rect" }, rotation = 0): Slot {
  return { id, x, y, w, h, rotation, shape };
}

function sheet(slots: Slot[], extra: Partial<CheckedTemplate> = {}): CheckedTemplate {
  return { page: { width: 200, height: 200 }, slots, guides: { bleed: 0, safe: 0, face: 0 }, generator: null, ...extra };
}

function kinds(template: CheckedTemplate, options = {}): [LayoutIssueKind, string[]][] {
  return checkLayout(template, options).issues.map((issue) => [issue.kind, issue.slotIds]);
}

const circle: Shape = { kind: "circle" };

describe("checkLayout: shapes against each other", () => {
  it.each([
    ["touching circles", 50, []],
    ["circles 0.1 mm into each other", 49.9, [["overlap", ["a", "b"]]]],
  ])("%s", (_, centreDistance, expected) => {
    const template = sheet([slot("a", 40, 40, 50, 50, circle), slot("b", 40 + centreDistance, 40, 50, 50, circle)]);
    expect(kinds(template)).toEqual(expected);
  });

  it.each([
    // Shrunk outlines 2.99 mm apart: 2.99 + 0.04 is not below 3.
    [3, 2.95, []],
    [3, 2.8, [["tight", ["a", "b"]]]],
    // Without a spacing nothing is tight.
    [0, 0.5, []],
    // Beyond the spacing the boxes never reach the exact test.
    [3, 3.5, []],
  ])("with spacing %s, rectangles %s mm apart", (minGap, gap, expected) => {
    const template = sheet([slot("a", 10, 10), slot("b", 30 + gap, 10)]);
    expect(kinds(template, { minGap })).toEqual(expected);
  });

  it("lists each slot once, in the order found, and counts the set", () => {
    // a overlaps b and c; d is too close to c.
    const template = sheet([slot("a", 10, 10), slot("b", 25, 10), slot("c", 10, 25), slot("d", 32, 40, 10)]);
    const report = checkLayout(template, { minGap: 3 });
    expect(report.issues).toEqual([
      { kind: "overlap", slotIds: ["a", "b", "c"], message: "3 shapes overlap — cuts will collide." },
      { kind: "tight", slotIds: ["c", "d"], message: "2 shapes are closer than the spacing you set." },
    ]);
    expect(Object.fromEntries(report.flagged)).toEqual({ a: "overlap", b: "overlap", c: "overlap", d: "tight" });
  });

  it("finds overlaps whatever the slots' order across the page", () => {
    // A long strip last in the list, under a slot far to its right and clear of one in between.
    const template = sheet([slot("right", 150, 20), slot("middle", 80, 60), slot("strip", 5, 30, 190, 10)]);
    expect(kinds(template)).toEqual([["overlap", ["right", "strip"]]]);
  });

  it("skips a slot without a usable position instead of failing", () => {
    const template = sheet([slot("broken", Number.NaN, 10), slot("a", 10, 10), slot("b", 25, 10)]);
    const report = checkLayout(template);
    expect(report.issues.map((issue) => [issue.kind, issue.slotIds])).toEqual([["overlap", ["a", "b"]]]);
    expect(report.coverage).toBeCloseTo((2 * 19.96 ** 2) / 40000, 9);
  });

  it("turns slots before comparing them", () => {
    // Upright these squares are 4 mm apart; turned 45° their corners cross.
    const template = sheet([slot("a", 10, 10, 20, 20, { kind: "rect" }, 45), slot("b", 34, 10, 20, 20, { kind: "rect" }, 45)]);
    expect(kinds(template)).toEqual([["overlap", ["a", "b"]]]);
  });
});

describe("checkLayout: page and printable area", () => {
  const margins = makeMargins(5);

  it.each([
    ["just inside the tolerance", slot("a", -0.005, 50), undefined, []],
    ["off the left edge", slot("a", -0.02, 50), margins, [["offpage", ["a"]]]],
    ["off the bottom edge", slot("a", 50, 180.02), margins, [["offpage", ["a"]]]],
    ["turned over the right edge", slot("a", 178, 50, 20, 20, { kind: "rect" }, 45), undefined, [["offpage", ["a"]]]],
    ["in the top margin", slot("a", 50, 4), margins, [["unprintable", ["a"]]]],
    ["in the right margin", slot("a", 176, 50), margins, [["unprintable", ["a"]]]],
    ["on the margin's edge", slot("a", 5, 5, 190, 190), margins, []],
    ["in the margin without known margins", slot("a", 50, 1), undefined, []],
  ])("a slot %s", (_, s, printableMargins, expected) => {
    expect(kinds(sheet([s]), { printableMargins })).toEqual(expected);
  });

  it("grows the slot by the bleed for the printable area only", () => {
    const template = sheet([slot("a", 6, 50), slot("b", 0, 80)], { guides: { bleed: 2, safe: 0, face: 0 } });
    expect(kinds(template, { printableMargins: margins })).toEqual([["unprintable", ["a", "b"]]]);
    expect(kinds(template)).toEqual([]);
  });
});

describe("checkLayout: registration marks", () => {
  // The left band of these marks is 13 mm wide.
  const bleedBoxAt12 = slot("a", 14, 100);
  const clear = slot("b", 100, 100);
  const marked = {
    page: letter,
    registration: defaultRegistration,
    guides: { bleed: 2, safe: 0, face: 0 },
  };

  it.each([
    ["a grid template", null, [["overlap", ["a"]]]],
    ["a pack template", { ...newGenerator(), arrangement: "pack" as const }, []],
  ])("on %s", (_, generator, expected) => {
    const report = checkLayout(sheet([bleedBoxAt12, clear], { ...marked, generator }));
    expect(report.issues.map((issue) => [issue.kind, issue.slotIds])).toEqual(expected);
    if (expected.length) {
      expect(report.issues[0].message).toBe("1 shapes are in the way of the registration marks.");
    }
  });

  it("is quiet without marks", () => {
    expect(kinds(sheet([bleedBoxAt12], { ...marked, registration: null }))).toEqual([]);
  });

  it("finds a slot by a mark's corner zone, not only the edge bands", () => {
    // Clear of the 13 mm bands, but inside the zone around the top-right corner (x 167..193, y 7..33 on A4).
    const template = sheet([slot("a", 180, 20, 10, 10)], { page: { width: 210, height: 297 }, registration: defaultRegistration });
    expect(kinds(template)).toEqual([["overlap", ["a"]]]);
  });
});

describe("checkLayout: the report", () => {
  it("puts the issues in a fixed order, with the exact messages", () => {
    const template = sheet(
      [slot("over1", 10, 100), slot("over2", 25, 100), slot("tight1", 100, 100), slot("tight2", 121, 100), slot("off", 190, 50), slot("edge", 50, 1), slot("mark", 50, 178)],
      { registration: { kind: "silhouette", inset: 0, length: 2, thickness: 0.5 } },
    );
    const report = checkLayout(template, { minGap: 3, printableMargins: makeMargins(2) });
    expect(report.issues).toEqual([
      { kind: "overlap", slotIds: ["over1", "over2"], message: "2 shapes overlap — cuts will collide." },
      { kind: "tight", slotIds: ["tight1", "tight2"], message: "2 shapes are closer than the spacing you set." },
      { kind: "overlap", slotIds: ["off", "edge", "mark"], message: "3 shapes are in the way of the registration marks." },
      { kind: "offpage", slotIds: ["off"], message: "1 shapes run off the page." },
      {
        kind: "unprintable",
        slotIds: ["edge"],
        message: "1 shapes reach into your printer's non-printable margin and will be clipped.",
      },
    ]);
  });

  it.each([
    // Overlap (4) beats off the page (3).
    [[slot("a", -5, 50), slot("b", 10, 50)], {}, { a: "overlap", b: "overlap" }],
    // Off the page (3) beats tight (1).
    [[slot("a", -5, 50), slot("b", 16, 50)], { minGap: 3 }, { a: "offpage", b: "tight" }],
    // Unprintable (2) beats tight (1).
    [[slot("a", 1, 50), slot("b", 22, 50)], { minGap: 3, printableMargins: makeMargins(2) }, { a: "unprintable", b: "tight" }],
  ])("flags each slot with its worst kind (%#)", (slots, options, flagged) => {
    expect(Object.fromEntries(checkLayout(sheet(slots), options).flagged)).toEqual(flagged);
  });

  it("ranks the kinds", () => {
    expect(issueSeverity).toEqual({ overlap: 4, offpage: 3, unprintable: 2, tight: 1 });
  });

  it.each([
    ["no slots", sheet([]), 0, 0],
    ["a page of no area", sheet([slot("a", 0, 0)], { page: { width: 0, height: 200 } }), 1, 0],
    // The outline is shrunk by 0.02 mm on every side; overlapping areas count twice.
    ["two overlapping squares", sheet([slot("a", 10, 10, 100), slot("b", 50, 50, 100)]), 2, (2 * 99.96 ** 2) / 40000],
  ])("counts and covers %s", (_, template, count, coverage) => {
    const report = checkLayout(template);
    expect(report.count).toBe(count);
    expect(report.coverage).toBeCloseTo(coverage, 9);
    if (count === 0) expect(report.issues).toEqual([]);
  });
});
