import { describe, expect, it } from "vitest";
import { parseCsv } from "./csv";
import { guessAddressPattern, renderMergePattern } from "./mergePattern";

describe("renderMergePattern", () => {
  const pattern = "{{Name}}\n{{ city }}, {{State}} {{ZIP}}\n- {{Note}} -\nThanks!";
  it.each<[string, Record<string, string>, string]>([
    ["all address parts empty drops the line", { name: "Ann", City: "", State: "", Zip: "" }, "Ann\nThanks!"],
    ["only the city keeps the city without the comma", { name: "Ann", City: "Oslo" }, "Ann\nOslo\nThanks!"],
    ["full line is tidied", { name: "Ann", City: "Austin", State: "TX", Zip: "73301", note: "hi" },
      "Ann\nAustin, TX 73301\n- hi -\nThanks!"],
    ["blanks before commas and double spaces go", { name: " Ann ", city: "Rome ", state: "", zip: "00100" },
      "Ann\nRome, 00100\nThanks!"],
  ])("%s", (_name, row, expected) => {
    expect(renderMergePattern(pattern, row)).toBe(expected);
  });

  it("keeps a line of literal text whose tokens are blank", () => {
    expect(renderMergePattern("Order {{id}}", { id: "" })).toBe("Order");
  });

  it("fills both of two headers that differ only in case", () => {
    const table = parseCsv("Name,name\nAnn,Bo");
    expect(renderMergePattern("{{Name}} & {{name 2}}", table.rows[0])).toBe("Ann & Bo");
  });
});

describe("guessAddressPattern", () => {
  it.each<[string, string[], string]>([
    [
      "prefers shipping columns over billing ones",
      ["Billing Name", "Billing City", "Shipping Name", "Shipping Address1", "Shipping City", "Shipping Province", "Shipping Zip", "Shipping Country"],
      "{{Shipping Name}}\n{{Shipping Address1}}\n{{Shipping City}}, {{Shipping Province}} {{Shipping Zip}}\n{{Shipping Country}}",
    ],
    [
      "first and last names when there is no name column",
      ["First Name", "Surname", "Company", "Street", "Apt", "Town", "Postcode"],
      "{{First Name}} {{Surname}}\n{{Company}}\n{{Street}}\n{{Apt}}\n{{Town}} {{Postcode}}",
    ],
    ["falls back to the first four columns", ["sku", "qty", "colour", "size", "notes"], "{{sku}}\n{{qty}}\n{{colour}}\n{{size}}"],
    ["one address part is not enough", ["Name", "Photo"], "{{Name}}\n{{Photo}}"],
  ])("%s", (_name, columns, expected) => {
    expect(guessAddressPattern(columns)).toBe(expected);
  });
});
