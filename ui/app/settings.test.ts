import { describe, expect, it } from "vitest";
import { defaultSettings, firstRunChoice, mergeSettings, regionOfLanguageTag } from "./settings";

describe("first-run paper and units", () => {
  it.each([
    ["en-US", "letter"],
    ["fr-CA", "letter"],
    ["en", "letter"],
    ["es-MX", "letter"],
    ["es-CO", "letter"],
    ["es_VE", "letter"],
    [undefined, "letter"],
    ["en-GB", "a4"],
    ["de-DE", "a4"],
    ["fr", "a4"],
    // Language codes that equal a region code must not pick Letter.
    ["ca", "a4"],
    ["co", "a4"],
    ["ve", "a4"],
    ["ca-ES", "a4"],
    ["zh-Hant-TW", "a4"],
    ["es-419", "a4"],
    ["en-US-x-private", "letter"],
  ])("%s → %s", (tag, paper) => {
    const choice = firstRunChoice(tag);
    expect(choice.defaultPaper).toBe(paper);
    expect(choice.units).toBe(paper === "letter" ? "in" : "mm");
  });

  it("reads the region only from a subtag after the language", () => {
    expect(regionOfLanguageTag("en-us")).toBe("US");
    expect(regionOfLanguageTag("sr-Latn-RS")).toBe("RS");
    expect(regionOfLanguageTag("ca")).toBeNull();
    expect(regionOfLanguageTag("de-x-ca")).toBeNull();
  });
});

describe("mergeSettings", () => {
  it("lays a stored record over the defaults one level deep, keeping unknown keys", () => {
    const merged = mergeSettings({ units: "mm", printerPrefs: { P: { extraOptions: ["a=b"] } }, legacy: 1 });
    expect(merged.units).toBe("mm");
    expect(merged.toursSeen).toEqual([]);
    expect(merged.printerPrefs).toEqual({ P: { extraOptions: ["a=b"] } });
    expect(merged.legacy).toBe(1);
    expect(mergeSettings(null)).toEqual(defaultSettings());
    expect(mergeSettings([1, 2])).toEqual(defaultSettings());
  });
});
