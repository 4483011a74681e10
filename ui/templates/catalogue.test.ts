import { describe, expect, it, vi } from "vitest";
import { builtInSlotId, builtInTemplate, builtInTemplates } from "./catalogue";
import { generateLayout } from "./generator";

const all = builtInTemplates();

function get(id: string) {
  const template = builtInTemplate(id);
  if (!template) throw new Error(`no built-in ${id}`);
  return template;
}

describe("the catalogue", () => {
  it("holds 117 built-in templates with unique ids, in category order", () => {
    expect(all).toHaveLength(117);
    expect(new Set(all.map((t) => t.id)).size).toBe(117);
    expect(all[0].id).toBe("button-1in-letter");
    expect(all[116].id).toBe("photo-wallet-letter");
    const runs: [string, number][] = [];
    for (const t of all) {
      const last = runs[runs.length - 1];
      if (last && last[0] === t.category) last[1]++;
      else runs.push([t.category, 1]);
    }
    expect(runs).toEqual([
      ["button", 24],
      ["magnet", 63],
      ["sticker", 9],
      ["label", 8],
      ["card", 1],
      ["label", 10],
      ["photo", 2],
    ]);
    expect(all.every((t) => t.builtIn === true && t.schema === "varnel.template")).toBe(true);
  });

  it("is built once: the same list and the same slot ids every time", () => {
    expect(builtInTemplates()).toBe(all);
    expect(builtInTemplate("no-such-template")).toBeUndefined();
  });

  it("gives every slot an id made of the template id and its place, the same in a fresh run", async () => {
    const template = get("magnet-round-1in-letter");
    expect(template.slots.slice(0, 2).map((s) => s.id)).toEqual([
      "s_magnet-round-1in-letter_1",
      "s_magnet-round-1in-letter_2",
    ]);
    expect(template.slots.every((s, i) => s.id === builtInSlotId(template.id, i))).toBe(true);
    const ids = all.flatMap((t) => t.slots.map((s) => s.id));
    expect(new Set(ids).size).toBe(ids.length);

    vi.resetModules();
    const fresh = await import("./catalogue");
    const again = fresh.builtInTemplates();
    expect(again).not.toBe(all);
    expect(again.map((t) => t.slots.map((s) => [s.id, s.x, s.y]))).toEqual(
      all.map((t) => t.slots.map((s) => [s.id, s.x, s.y])),
    );
  });

  it.each([
    // id, arrangement, slots, the other arrangement's slots, first slot x, y, w, h
    ["button-1in-letter", "nest", 44, 42, 3.9688, 17.1327, 33.3375, 33.3375],
    ["button-2.25in-letter", "grid", 12, 10, 6.35, 3.9687, 66.675, 66.675],
    ["magnet-round-1in-letter", "nest", 72, 63, 9.525, 3.21, 25.4, 25.4],
    ["magnet-star-2.5in-a3", "nest", 32, 24, 16.7375, 7.1622, 63.5, 60.3885],
    ["magnet-hexagon-2in-a3", "grid", 40, 36, 15.15, 22.9111, 50.8, 43.9941],
    ["magnet-rect-2.5x3.5in-letter", "grid", 9, 8, 12.7, 6.35, 63.5, 88.9],
    ["label-avery-5160", "grid", 30, 25, 4.7625, 12.7, 66.675, 25.4],
    ["photo-wallet-letter", "grid", 9, 8, 12.7, 6.35, 63.5, 88.9],
    ["diecut-2in-letter", "pack", 12, 12, 25.4, 28.575, 50.8, 50.8],
  ])("lays out %s as %s with %s slots (%s otherwise)", (id, arrangement, count, other, x, y, w, h) => {
    const template = get(id);
    const gen = template.generator!;
    expect(gen.arrangement).toBe(arrangement);
    expect(template.slots).toHaveLength(count);
    const otherArrangement = arrangement === "nest" ? "grid" : "nest";
    expect(generateLayout({ ...gen, arrangement: otherArrangement }, template.page).slots).toHaveLength(other);
    const [first] = template.slots;
    expect(first.x).toBeCloseTo(x, 4);
    expect(first.y).toBeCloseTo(y, 4);
    expect(first.w).toBeCloseTo(w, 4);
    expect(first.h).toBeCloseTo(h, 4);
  });

  it("never nests squares and rectangles, and butts them together", () => {
    const squares = all.filter((t) => t.id.startsWith("magnet-square") || t.id.startsWith("magnet-rect"));
    expect(squares).toHaveLength(24);
    for (const t of squares) expect(t.generator).toMatchObject({ arrangement: "grid", gapX: 0, gapY: 0 });
    const cards = get("magnet-rect-2.5x3.5in-letter").slots;
    expect(cards[1].x - cards[0].x).toBeCloseTo(63.5, 4);
    const businessCard = get("magnet-rect-2x3.5in-a4").slots[0];
    expect([businessCard.w, businessCard.h].map((v) => v.toFixed(4))).toEqual(["88.9000", "50.8000"]);
    expect(businessCard.shape).toEqual({ kind: "roundRect", radius: 3.175 });
  });
});

describe("entries", () => {
  it("describes a button", () => {
    const button = get("button-1.25in-a4");
    expect(button).toMatchObject({
      name: '1.25" Button',
      description:
        'Pin-back button graphics: 1.25" finished face, 1.629" cut circle. ' +
        "Dashed ring marks the visible face; artwork between the rings wraps around the edge.",
      category: "button",
      tags: ["button", "badge", "round", "A4"],
      units: "in",
      page: { width: 210, height: 297 },
      cut: { style: "outline", color: "#8a8a8a", width: 0.15 },
      text: { fontSize: 11, bold: true },
    });
    expect(button.buttonFace).toBeCloseTo(31.75, 9);
    expect(button.guides.face).toBeCloseTo((1.629 - 1.25) * 12.7, 9);
    expect(button.guides.safe).toBeCloseTo((1.629 - 1.25) * 12.7 + 1.5875, 9);
    expect(get("button-3.5in-a3").text.fontSize).toBe(28);
  });

  it.each([
    ["magnet-round-1.25in-letter", 'Round 1.25"', 'Round 1.25" magnets and stickers — exact finished size.', ["round", "circle", "magnet", "sticker", "US Letter"], "outline", 10],
    ["magnet-square-1.5in-a4", 'Square 1.5 × 1.5"', 'Square 1.5 × 1.5" magnets and stickers — exact finished size.', ["square", "magnet", "sticker", "A4"], "outline+marks", 12],
    ["magnet-rect-2.5x3.5in-a3", 'Rectangle 2.5 × 3.5"', "Trading-card size; 9 per US Letter sheet with shared cut lines for a rotary trimmer.", ["rectangle", "trading card", "photo", "magnet", "sticker", "A3"], "outline+marks", 20],
    ["magnet-hexagon-2in-letter", 'Hexagon 2"', 'Hexagon 2" magnets and stickers — exact finished size.', ["hexagon", "magnet", "sticker", "US Letter"], "outline", 14],
  ])("describes the magnet %s", (id, name, description, tags, cutStyle, fontSize) => {
    expect(get(id)).toMatchObject({
      name,
      description,
      tags,
      category: "magnet",
      cut: { style: cutStyle, color: "#9a9a9a" },
      text: { fontSize, bold: true },
      guides: { bleed: 0, safe: 1.5875, face: 0 },
    });
  });

  it("describes a die-cut sheet", () => {
    expect(get("diecut-3in-a4")).toMatchObject({
      name: 'Die-cut stickers up to 3"',
      description:
        'Stickers cut round each design with a ⅛" white border, up to 3" on their longest side, packed by their outlines ¼" apart.',
      category: "sticker",
      tags: ["die-cut", "sticker", "contour", "A4"],
      guides: { bleed: 1.5, safe: 0, face: 0 },
      generator: { arrangement: "pack", turn: "eighth", shape: { kind: "contour", border: 3.175 }, gapX: 6.35 },
    });
    expect(get("diecut-3in-a4").generator!.itemW).toBeCloseTo(76.2, 9);
  });

  it.each([
    ["label-avery-5160", "Avery 5160 / 8160 Address", '30 address labels, 1 × 2⅝".', "label", "in", ["label", "US Letter", "30 per sheet"], 9, 3.032],
    ["card-avery-8371", "Business Cards (Avery 8371)", '10 business cards, 2 × 3½".', "card", "in", ["label", "US Letter", "10 per sheet"], 10, 4],
    ["label-l7651", "Avery L7651 Mini", "65 mini labels, 38.1 × 21.2 mm.", "label", "mm", ["label", "A4", "65 per sheet"], 6, 2.696],
  ])("describes the label sheet %s", (id, name, description, category, units, tags, fontSize, padding) => {
    const sheet = get(id);
    expect(sheet).toMatchObject({ name, description, category, units, tags, cut: { style: "none" }, text: { fontSize, align: "left" } });
    expect(sheet.text.padding).toBeCloseTo(padding, 9);
    expect(sheet.slots).toHaveLength(Number(tags[2].split(" ")[0]));
  });

  it("centres the Avery 5160 block with an eighth of an inch between columns", () => {
    const { slots, generator } = get("label-avery-5160");
    expect(generator).toMatchObject({ shape: { kind: "roundRect", radius: 1.5875 }, margins: { top: 0, left: 0 } });
    expect(slots[1].x - (slots[0].x + slots[0].w)).toBeCloseTo(3.175, 4);
    const right = slots[2].x + slots[2].w;
    expect(slots[0].x).toBeCloseTo(215.9 - right, 4);
  });

  it("describes the other templates", () => {
    expect(get("label-thermal-4x6")).toMatchObject({
      name: '4 × 6" Thermal Shipping Label',
      slots: [{ x: 0, y: 0, w: 101.6, shape: { kind: "rect" } }],
      text: { fontSize: 18, align: "left", padding: 4 },
      cut: { style: "none" },
    });
    expect(get("label-thermal-4x6").page.height).toBeCloseTo(152.4, 9);
    const photos = get("photo-4x6-letter");
    expect(photos.slots.map((s) => [s.w.toFixed(4), s.h.toFixed(4)])).toEqual([
      ["152.4000", "101.6000"],
      ["152.4000", "101.6000"],
    ]);
    expect(photos.slots[1].y - photos.slots[0].y).toBeCloseTo(101.6 + 6.35, 4);
    expect(photos).toMatchObject({ category: "photo", tags: ["photo", "US Letter"], cut: { style: "marks" } });
  });
});
