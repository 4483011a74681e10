import { describe, expect, it } from "vitest";
import { defaultOrderMapping, mapOrder, type OrderMapping } from "./orderMapping";

describe("mapOrder", () => {
  it.each<[unknown, number]>([
    [3, 3],
    ["3", 3],
    [" 2.6 ", 3],
    [0, 1],
    [-2, 1],
    ["lots", 1],
    [null, 1],
    [12000, 5000],
  ])("reads the quantity %j as %i", (quantity, expected) => {
    const mapped = mapOrder({ items: [{ image: "https://x.test/a.jpg", quantity }] }, defaultOrderMapping);
    expect(mapped.items[0].quantity).toBe(expected);
  });

  it.each<[string, string | undefined]>([
    ["https://cdn.test/a.jpg", "https://cdn.test/a.jpg"],
    [" HTTP://cdn.test/a.jpg ", "HTTP://cdn.test/a.jpg"],
    ["//cdn.test/a.jpg", "https://cdn.test/a.jpg"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["///etc/passwd", undefined],
    ["ftp://cdn.test/a.jpg", undefined],
    ["https:// ", undefined],
    ["file:///home/a.jpg", undefined],
  ])("takes the photo address %j as %j", (image, expected) => {
    const mapped = mapOrder({ items: [{ image, sku: "S" }] }, { ...defaultOrderMapping, productPath: "sku" });
    expect(mapped.items[0].image).toBe(expected);
  });

  it("skips items with no photo, text or product and reads the reference from the order", () => {
    const order = { id: 77, template: "tpl_a", items: [{ image: "ftp://x/a.jpg" }, { image: "https://x/b.jpg" }] };
    expect(mapOrder(order, defaultOrderMapping)).toEqual({
      reference: "77",
      templateId: "tpl_a",
      items: [{ image: "https://x/b.jpg", quantity: 1 }],
    });
  });

  it("renders the text per item with line breaks, dropping empty lines, and opens nested lists", () => {
    const mapping: OrderMapping = {
      ...defaultOrderMapping,
      itemsPath: "lines[].items",
      textTemplate: String.raw`{name|upper}\n{engraving}\nOrder {^^id} · {$.customer.country|country}`,
      productPath: "sku",
      imagePath: "",
    };
    const order = {
      id: "A7",
      customer: { country: "fr" },
      lines: [{ items: [{ name: "mug", sku: "M1" }, { name: "cap", engraving: "Hi" }] }],
    };
    expect(mapOrder(order, mapping, { locale: "en" }).items).toEqual([
      { quantity: 1, text: "MUG\nOrder A7 · France", product: "M1" },
      { quantity: 1, text: "CAP\nHi\nOrder A7 · France" },
    ]);
  });

  it("treats a blank items path as one item: the order itself", () => {
    expect(mapOrder({ image: "https://x/a.jpg" }, { ...defaultOrderMapping, itemsPath: " " }).items).toEqual([
      { image: "https://x/a.jpg", quantity: 1 },
    ]);
  });
});
