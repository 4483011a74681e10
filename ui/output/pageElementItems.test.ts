import { describe, expect, it } from "vitest";
import { gridTemplate, packTemplate, photo, slot } from "../projects/projectTestKit";
import { emptySlotContent, type Page, type SlotContent } from "../projects/project";
import { applyMatrix } from "../templates/matrix";
import { makeTemplate, type Template } from "../templates/template";
import type { RasterItem, TextItem } from "./pageDocument";
import { newImageElement, newLineElement, newTextElement, type PageElement } from "./pageElement";
import {
  autoOrderNumberElement,
  elementCorners,
  numberRanges,
  ordersSummary,
  pageElementBoxes,
  pageElementItems,
  placedElements,
  sourceHash,
  usesOrderPlaceholder,
} from "./pageElementItems";
import { helveticaTextWidth } from "./pdfHelvetica";

const PT = 25.4 / 72;

function withElements(template: Template, ...elements: PageElement[]): Template {
  return { ...template, elements };
}

function filled(changes: Partial<SlotContent> = {}): SlotContent {
  return { ...emptySlotContent(), background: "#ff0000", ...changes };
}

function pageWith(contents: Record<string, SlotContent>): Page {
  return { id: "pg_1", contents };
}

describe("ordersSummary and numberRanges", () => {
  it("joins runs with an en dash and lists orders in the order first seen", () => {
    expect(numberRanges([1, 2, 3, 4, 7])).toBe("1–4, 7");
    expect(numberRanges([2])).toBe("2");
    const slots = ["a", "b", "c", "d", "e"].map((id) => ({ id }));
    const page = pageWith({ a: filled({ note: "A" }), b: filled({ note: "A" }), c: filled({ note: "A" }), e: filled({ note: "B" }) });
    expect(ordersSummary(slots, page)).toBe("A (1–3), B (5)");
    expect(ordersSummary(slots, null)).toBe("");
  });

  it("gives a sheet's {$orders} in fill order, falling back to the reference", () => {
    // Fill order of the grid: s1 s2 / s3 s4.
    const template = withElements(gridTemplate(), newTextElement({ id: "t", text: "{$orders}" }));
    const page = pageWith({ s1: filled({ note: "A" }), s2: filled({ note: "A" }), s4: filled({ note: "B" }) });
    const [withNotes] = placedElements(template, page, { context: { reference: "R-9" } });
    expect(withNotes.vars.orders).toBe("A (1–2), B (4)");
    const [without] = placedElements(template, pageWith({}), { context: { reference: "R-9" } });
    expect(without.vars.orders).toBe("R-9");
  });
});

describe("placedElements", () => {
  it("repeats slot elements in fill order with their own variables, skipping empty slots when filledOnly", () => {
    const template = withElements(
      { ...gridTemplate(), slots: gridTemplate().slots.map((s) => (s.id === "s2" ? { ...s, rotation: 90 } : s)) },
      newTextElement({ id: "t", anchor: "slot", filledOnly: true, text: "{$slot}" }),
      newLineElement({ id: "l", anchor: "slot", filledOnly: false }),
    );
    const page = pageWith({
      s2: filled({ imageId: "img_a", note: "N-2", text: { text: "Hi", style: {} } }),
      s3: filled(),
    });
    const instances = placedElements(template, page, {
      pageNumber: 2,
      pageCount: 3,
      context: { name: "Spring" },
      imageMeta: { img_a: { ...photo("img_a"), name: "beach.final.jpg" } },
    });
    expect(instances.filter((i) => i.el.id === "t").map((i) => i.slotId)).toEqual(["s2", "s3"]);
    expect(instances.filter((i) => i.el.id === "l").map((i) => i.slotId)).toEqual(["s1", "s2", "s3", "s4"]);
    const s2 = instances.find((i) => i.el.id === "t" && i.slotId === "s2")!;
    expect(s2.vars).toMatchObject({ page: "2", pages: "3", slot: "2", photo: "beach.final", text: "Hi", order: "N-2", name: "Spring", reference: "Spring", template: "Grid" });
    expect(s2.rotation).toBe(90);
    expect(instances.find((i) => i.slotId === "s3")!.vars.order).toBe("Spring");
    // Without a page (template previews) every slot gets a copy.
    expect(placedElements(template, null).filter((i) => i.el.id === "t")).toHaveLength(4);
  });

  it("splits the layers: pictures marked behind, then everything else", () => {
    const behind = newImageElement({ id: "b", src: "data:image/png;base64,AAAA", pxW: 10, pxH: 10, behind: true });
    const front = newImageElement({ id: "f", src: "data:image/png;base64,AAAA", pxW: 10, pxH: 10 });
    const text = newTextElement({ id: "t", text: "x" });
    const template = withElements(gridTemplate(), behind, front, text);
    expect(placedElements(template, null, { layer: "behind" }).map((i) => i.el.id)).toEqual(["b"]);
    expect(placedElements(template, null, { layer: "front" }).map((i) => i.el.id)).toEqual(["f", "t"]);
  });
});

describe("text elements", () => {
  const page = pageWith({});

  it("produces neither items nor a box when the text expands to blank lines only", () => {
    const template = withElements(gridTemplate(), newTextElement({ id: "t", text: "{$reference}\n{missing.path}\n " }));
    expect(pageElementItems(template, page)).toEqual([]);
    expect(pageElementBoxes(template, page)).toEqual([]);
  });

  it("sets WinAnsi text (and a lone '?') as vector lines centred on the anchor", () => {
    const template = withElements(
      gridTemplate(),
      newTextElement({ id: "t", x: 50, y: 20, size: 10, text: "Café ‘Nº 1’\n?", align: "left" }),
    );
    const items = pageElementItems(template, page) as TextItem[];
    expect(items.map((i) => [i.kind, i.text])).toEqual([
      ["text", "Café ‘Nº 1’"],
      ["text", "?"],
    ]);
    const d = 10 * PT;
    expect(items[0]).toMatchObject({ x: 50, size: d, align: "left", color: "#000000", bold: false });
    expect(items[0].y).toBeCloseTo(20 - 0.6 * d + 0.36 * d, 9);
    expect(items[1].y).toBeCloseTo(20 + 0.6 * d + 0.36 * d, 9);
    expect(items[0]).not.toHaveProperty("rotation");
  });

  it("turns text with a character outside WinAnsi into one raster, unless vector text is asked for", () => {
    const template = withElements(gridTemplate(), newTextElement({ id: "t", text: "Order 東京\nline two", rotation: 30 }));
    const items = pageElementItems(template, page);
    expect(items).toHaveLength(1);
    const raster = items[0] as RasterItem;
    expect(raster).toMatchObject({ kind: "raster", photo: false });
    expect(raster.key).toBe(`el:t:page:${(9 * PT).toFixed(3)}:#000000:false:center:Order 東京\nline two`);
    expect(raster.maxPxPerMm).toBeUndefined();
    const cos = Math.cos(Math.PI / 6);
    expect(raster.matrix.map((v) => Number(v.toFixed(6)))).toEqual([cos, 0.5, -0.5, cos, 10, 6].map((v) => Number(v.toFixed(6))));
    const vector = pageElementItems(template, page, { vectorOnly: true });
    expect(vector.map((i) => i.kind)).toEqual(["text", "text"]);
    expect(vector[0]).toMatchObject({ rotation: 30 });
  });

  it("halves the size when the widest line is twice maxWidth", () => {
    const text = "WWWWWWWWWW";
    const size = 20;
    const natural = helveticaTextWidth(text, size * PT, false);
    const template = withElements(gridTemplate(), newTextElement({ id: "t", text, size, maxWidth: natural / 2 }));
    const [item] = pageElementItems(template, page) as TextItem[];
    expect(item.size).toBeCloseTo((size * PT) / 2, 9);
    expect(helveticaTextWidth(item.text, item.size, false)).toBeCloseTo(natural / 2, 9);
    const [box] = pageElementBoxes(template, page);
    expect(box.box.w).toBeCloseTo(natural / 2, 9);
  });

  it("fills placeholders from the context's data and the slot's variables", () => {
    const template = withElements(
      gridTemplate(),
      newTextElement({ id: "t", anchor: "slot", text: "{customer.name|upper} #{$slot} of {$pages}" }),
    );
    const items = pageElementItems(template, pageWith({ s3: filled() }), { pageCount: 4, context: { data: { customer: { name: "Ada" } } } });
    expect((items as TextItem[]).map((i) => i.text)).toEqual(["ADA #3 of 4"]);
  });
});

describe("lines and pictures", () => {
  it("draws a line in the slot's frame and boxes it with the pad", () => {
    const template = withElements(
      { ...gridTemplate(), slots: [slot("s1", 10, 20)] },
      newLineElement({ id: "l", anchor: "slot", x1: 0, y1: 5, x2: 30, y2: 5, width: 0.4, dashed: true }),
    );
    const [item] = pageElementItems(template, null);
    expect(item).toMatchObject({ kind: "path", matrix: [1, 0, 0, 1, 10, 20], stroke: { width: 0.4, dash: [2, 1.5] } });
    const [box] = pageElementBoxes(template, null, { linePad: 1 });
    expect(box.box).toEqual({ x: -1, y: -1, w: 32, h: 2 });
    expect(elementCorners(box)).toEqual([
      { x: 9, y: 24 },
      { x: 41, y: 24 },
      { x: 41, y: 26 },
      { x: 9, y: 26 },
    ]);
  });

  it("keys pictures by source, size and opacity and leaves out the invisible ones", () => {
    const src = "data:image/jpeg;base64,/9j/AAAA";
    const template = withElements(
      gridTemplate(),
      newImageElement({ id: "a", src, pxW: 600, pxH: 300, x: 5, y: 5, w: 20, h: 10 }),
      newImageElement({ id: "b", src, pxW: 10, pxH: 10, w: 20, h: 10, opacity: 0.5, rotation: 90 }),
      newImageElement({ id: "c", src, pxW: 10, pxH: 10, opacity: 0 }),
    );
    const [a, b] = pageElementItems(template, null) as RasterItem[];
    expect(pageElementItems(template, null)).toHaveLength(2);
    expect(a).toMatchObject({ key: `img:${sourceHash(src)}:20.000x10.000:1`, photo: true, href: src, box: { x: 0, y: 0, w: 20, h: 10 } });
    expect(a.maxPxPerMm).toBeCloseTo(1.15 * 30, 9);
    expect(a).not.toHaveProperty("opacity");
    expect(b).toMatchObject({ photo: false, opacity: 0.5 });
    expect(b.maxPxPerMm).toBeCloseTo(150 / 25.4, 9);
    // Turned about its own centre.
    const centre = applyMatrix(b.matrix, { x: 10, y: 5 });
    expect(centre.x).toBeCloseTo(10 + 10, 9);
    expect(centre.y).toBeCloseTo(10 + 5, 9);
  });
});

describe("sourceHash and usesOrderPlaceholder", () => {
  it("hashes FNV-1a with the length appended, and tells different texts of one length apart", () => {
    expect(sourceHash("")).toBe((2166136261).toString(36) + "0");
    expect(sourceHash("a")).toBe((0xe40c292c).toString(36) + "1");
    expect(sourceHash("M 0,0 L 1,2 Z")).not.toBe(sourceHash("M 0,0 L 2,1 Z"));
  });

  it("finds {$order} and {$orders} in any spelling, but not other variables", () => {
    const text = (t: string) => ({ elements: [newTextElement({ text: t })] });
    expect(usesOrderPlaceholder(text("No. {$Order|upper}"))).toBe(true);
    expect(usesOrderPlaceholder(text("{ $orders ? yes : no }"))).toBe(true);
    expect(usesOrderPlaceholder(text("{$ordered} {order}"))).toBe(false);
    expect(usesOrderPlaceholder({})).toBe(false);
  });
});

describe("autoOrderNumberElement", () => {
  it("labels a pack template's sheet as a whole", () => {
    const element = autoOrderNumberElement(packTemplate());
    expect(element).toMatchObject({ id: "auto-order-number", anchor: "page", filledOnly: false, text: "Orders by shape: {$orders}" });
    // No slots: the bottom room is the whole page height and wins over the top.
    expect(element).toMatchObject({ x: 50, y: 50, rotation: 0, size: 8, maxWidth: 90 });
    // Equal slots with room below them would get a label each on any other template.
    const packed = autoOrderNumberElement(packTemplate({ slots: [slot("a", 5, 10, 40), slot("b", 55, 10, 40)] }));
    expect(packed).toMatchObject({ anchor: "page", text: "Orders by shape: {$orders}" });
  });

  it("puts the label under each slot when equal slots leave room below", () => {
    const template = makeTemplate({ name: "Row", page: { width: 100, height: 60 }, slots: [slot("a", 5, 10, 40), slot("b", 55, 10, 40)] });
    const element = autoOrderNumberElement(template);
    // 10 mm free below: the label sits 5 mm under the slot, at most 8 pt.
    expect(element).toMatchObject({ anchor: "slot", filledOnly: true, text: "{$order}", x: 20, y: 45, rotation: 0, size: 8, maxWidth: 40 });
  });

  it("goes to the right of turned slots stacked without room below, sized by the gap", () => {
    const template = makeTemplate({
      name: "Column",
      page: { width: 50, height: 82 },
      slots: [
        { ...slot("a", 1, 1, 40), rotation: 90 },
        { ...slot("b", 1, 41, 40), rotation: 90 },
      ],
    });
    const element = autoOrderNumberElement(template);
    const gap = 50 - 41;
    expect(element.anchor).toBe("slot");
    expect(element.rotation).toBe(180);
    expect(element.size).toBeCloseTo(Math.min(8, (0.7 * gap) / PT), 9);
    // The middle of the gap, 24.5 mm right of the slot centre on the page, in the turned slot's frame.
    expect(element.x).toBeCloseTo(20, 9);
    expect(element.y).toBeCloseTo(20 - 24.5, 9);
  });

  it("falls back to the page's widest margin when the slots differ", () => {
    const template = makeTemplate({ name: "Mixed", page: { width: 100, height: 100 }, slots: [slot("a", 10, 30, 40), slot("b", 50, 30, 20)] });
    const element = autoOrderNumberElement(template);
    expect(element).toMatchObject({ anchor: "page", x: 50, y: 15, rotation: 0, maxWidth: 90 });
  });
});
