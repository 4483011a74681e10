import { describe, expect, it } from "vitest";
import { pathContext } from "./jsonPath";
import { countryName, listPlaceholders, renderTemplate, renderVars, type RenderOptions } from "./placeholders";

const order = {
  id: "1001",
  shipping: { name: "ann lee", country: "de", city: "", zip: "" },
  items: [{ sku: "A-1", name: "Mug" }],
  note: 'say "hi" {x}',
};

describe("renderTemplate", () => {
  it.each<[string, RenderOptions, string]>([
    ["{shipping.name|upper}", {}, "ANN LEE"],
    ["{ shipping.name | trim | lower }", {}, "ann lee"],
    ["{shipping.name|nope}", {}, "ann lee"],
    ["{items[sku='A-1'].name}", {}, "Mug"],
    ["{shipping.country|country}", { locale: "en" }, "Germany"],
    ["{shipping}", {}, ""],
    ["{missing.path}", {}, ""],
    ["{missing.path}", { preview: true }, "‹missing.path›"],
    ["{ }", {}, "{ }"],
    ["{$Shop}: {$none}", { vars: { shop: "Acme" } }, "Acme: "],
    ["{$Shop}: {$none}", { vars: { shop: "Acme" }, keepUnknownVars: true }, "Acme: {$none}"],
    ["{$empty}", { vars: { empty: "" }, preview: true }, "‹$empty›"],
    ["{note}", { encode: "json" }, String.raw`say \"hi\" \u007bx}`],
    ["?q={shipping.name}", { encode: "url" }, "?q=ann%20lee"],
    ["{$none}", { encode: "url", keepUnknownVars: true }, "{$none}"],
  ])("%s with %j", (template, options, expected) => {
    expect(renderTemplate(template, pathContext(order), options)).toBe(expected);
  });

  it.each<[unknown, string]>([
    [true, "PAID"],
    [1, "PAID"],
    ["yes", "PAID"],
    [["x"], "PAID"],
    ["No", "DUE"],
    ["off", "DUE"],
    [0, "DUE"],
    [null, "DUE"],
    [undefined, "DUE"],
  ])("a condition on paid = %j gives %s", (paid, expected) => {
    expect(renderTemplate("{paid ? PAID : DUE}", pathContext({ paid }))).toBe(expected);
  });

  it("takes the then-text for a missing condition in preview, and no else-text gives nothing", () => {
    expect(renderTemplate("{paid ? PAID : DUE}", pathContext({}), { preview: true })).toBe("PAID");
    expect(renderTemplate("[{paid ? PAID}]", pathContext({ paid: "no" }))).toBe("[]");
    expect(renderTemplate("{$x ? A : B}", pathContext({}), { keepUnknownVars: true })).toBe("{$x ? A : B}");
  });

  it("leaves the text Germany unchanged under the country filter", () => {
    expect(renderTemplate("{c|country}", pathContext({ c: "Germany" }))).toBe("Germany");
  });

  it("drops lines that only held empty values and punctuation, keeps worded ones, and tidies", () => {
    const template = "Order #{id}\n{shipping.name}\n{shipping.city}, {shipping.zip}\nTel: {phone}\n#: {id} ,  {phone}\nNote:";
    expect(renderTemplate(template, pathContext(order), { dropEmptyLines: true })).toBe(
      "Order #1001\nann lee\nTel:\n#: 1001\nNote:",
    );
  });

  it("without dropping lines returns the text untidied", () => {
    expect(renderTemplate("{a} ,  {b}\n", pathContext({ a: "x" }))).toBe("x ,  \n");
  });
});

describe("renderVars", () => {
  it("fills variables case-insensitively and unknown ones with nothing", () => {
    expect(renderVars("{$JOB}/{$status}/{$none}/{id}", { job: "j 1", Status: 200 }, "url")).toBe("j%201/200//{id}");
  });
});

describe("listPlaceholders", () => {
  it("lists the trimmed inner texts, brackets with quotes included", () => {
    expect(listPlaceholders(`{ a.b }{  }{items[name="x y"].qty|upper} {{col}}`)).toEqual([
      "a.b",
      'items[name="x y"].qty|upper',
      "col",
    ]);
  });
});

describe("countryName", () => {
  it.each<[string, string | undefined, string]>([
    ["de", "en", "Germany"],
    [" fr ", "en", "France"],
    ["de", "de", "Deutschland"],
    ["Germany", "en", "Germany"],
    ["d1", "en", "d1"],
    ["de", "not a locale!", "de"],
  ])("%j in %s", (code, locale, expected) => {
    expect(countryName(code, locale)).toBe(expected);
  });
});
