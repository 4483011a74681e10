import { describe, expect, it } from "vitest";
import { flattenPath, type Rect } from "./path";
import { defaultRegistration, registrationKeepOut, registrationMarkItems } from "./registrationMarks";
import type { RegistrationMarks } from "./template";

const page = { width: 200, height: 300 };
const marks: RegistrationMarks = { kind: "silhouette", inset: 10, length: 20, thickness: 0.5 };

function corners(r: Rect) {
  return [
    { x: r.x, y: r.y },
    { x: r.x + r.w, y: r.y },
    { x: r.x + r.w, y: r.y + r.h },
    { x: r.x, y: r.y + r.h },
  ];
}

describe("registrationMarkItems", () => {
  it.each([null, undefined])("draws nothing when the marks are %s", (registration) => {
    expect(registrationMarkItems({ page, registration })).toEqual([]);
  });

  it("draws the square and the top-right and bottom-left corners as one black fill", () => {
    const items = registrationMarkItems({ page, registration: { ...marks, length: 30, thickness: 2 } });
    expect(items).toHaveLength(1);
    const [item] = items;
    if (item.kind !== "path") throw new Error("expected a path");
    expect(item.fill).toBe("#000000");
    expect(item.stroke).toBeUndefined();
    expect(item.matrix).toBeUndefined();
    expect(flattenPath(item.path)).toEqual([
      corners({ x: 10, y: 10, w: 5, h: 5 }),
      corners({ x: 160, y: 10, w: 30, h: 2 }),
      corners({ x: 188, y: 10, w: 2, h: 30 }),
      corners({ x: 10, y: 260, w: 2, h: 30 }),
      corners({ x: 10, y: 288, w: 30, h: 2 }),
    ]);
    expect(item.path.filter((op) => op.t === "Z")).toHaveLength(5);
  });

  it("keeps the square 5 mm whatever the arm length", () => {
    const [item] = registrationMarkItems({ page, registration: { ...marks, length: 2 } });
    if (item.kind !== "path") throw new Error("expected a path");
    expect(flattenPath(item.path)[0]).toEqual(corners({ x: 10, y: 10, w: 5, h: 5 }));
  });
});

describe("registrationKeepOut", () => {
  it.each([null, undefined])("keeps nothing clear when the marks are %s", (registration) => {
    expect(registrationKeepOut({ page, registration })).toEqual([]);
  });

  it.each([
    [marks, [
      { x: 0, y: 0, w: 200, h: 13 },
      { x: 0, y: 287, w: 200, h: 13 },
      { x: 0, y: 0, w: 13, h: 300 },
      { x: 187, y: 0, w: 13, h: 300 },
      { x: 7, y: 7, w: 11, h: 11 },
      { x: 167, y: 7, w: 26, h: 26 },
      { x: 7, y: 267, w: 26, h: 26 },
    ]],
    // The thickness plays no part; the zones follow inset and length.
    [{ ...marks, inset: 5, length: 40, thickness: 5 }, [
      { x: 0, y: 0, w: 200, h: 8 },
      { x: 0, y: 292, w: 200, h: 8 },
      { x: 0, y: 0, w: 8, h: 300 },
      { x: 192, y: 0, w: 8, h: 300 },
      { x: 2, y: 2, w: 11, h: 11 },
      { x: 152, y: 2, w: 46, h: 46 },
      { x: 2, y: 252, w: 46, h: 46 },
    ]],
  ])("for marks %j", (registration, zones) => {
    expect(registrationKeepOut({ page, registration })).toEqual(zones);
  });

  it("covers every mark it draws", () => {
    const zones = registrationKeepOut({ page, registration: defaultRegistration });
    const [item] = registrationMarkItems({ page, registration: defaultRegistration });
    if (item.kind !== "path") throw new Error("expected a path");
    for (const rectangle of flattenPath(item.path)) {
      const inside = (zone: Rect) =>
        rectangle.every((p) => p.x >= zone.x && p.x <= zone.x + zone.w && p.y >= zone.y && p.y <= zone.y + zone.h);
      expect(zones.slice(4).some(inside)).toBe(true);
    }
  });
});

it("adds the default marks the Designer switches on", () => {
  expect(defaultRegistration).toEqual({ kind: "silhouette", inset: 10, length: 20, thickness: 0.5 });
  expect(Object.isFrozen(defaultRegistration)).toBe(true);
});
