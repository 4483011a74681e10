import { describe, expect, it } from "vitest";
import { canonicalJson, sameJson } from "./canonicalJson";

describe("canonicalJson", () => {
  it.each<[unknown, string]>([
    [{ b: 1, a: { d: [3, { z: 1, y: 2 }], c: null } }, '{"a":{"c":null,"d":[3,{"y":2,"z":1}]},"b":1}'],
    [{ a: undefined, b: NaN }, '{"b":null}'],
    [[undefined, "x"], '[null,"x"]'],
    [undefined, ""],
  ])("%o", (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });

  it("compares values by content, an absent value matching only another", () => {
    expect(sameJson({ x: 1, y: [1] }, { y: [1], x: 1 })).toBe(true);
    expect(sameJson(undefined, null)).toBe(false);
    expect(sameJson(undefined, undefined)).toBe(true);
  });
});
