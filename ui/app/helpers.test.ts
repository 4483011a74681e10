import { describe, expect, it } from "vitest";
import { deepClone, errorText, newId, slugify } from "./helpers";

describe("newId", () => {
  it("makes 9 characters of a-z0-9, after the prefix and an underscore when given", () => {
    expect(newId()).toMatch(/^[a-z0-9]{9}$/);
    const id = newId("prj");
    expect(id).toMatch(/^prj_[a-z0-9]{9}$/);
    expect(id).toHaveLength(13);
    expect(new Set(Array.from({ length: 200 }, () => newId())).size).toBe(200);
  });
});

describe("slugify", () => {
  it.each([
    ['2.25" Button – Sheet #1', "2.25in-button-sheet-1"],
    ["1\u2033 and 2\u201d", "1in-and-2in"],
    ["  --Hello__World--  ", "hello-world"],
    ["x".repeat(70), "x".repeat(60)],
    ["", ""],
  ])("%s → %s", (input, expected) => {
    expect(slugify(input)).toBe(expected);
  });
});

describe("deepClone", () => {
  it("copies through JSON", () => {
    const source = { a: [1, { b: 2 }], f: () => 1, u: undefined, d: new Date(0) };
    const copy = deepClone(source);
    expect(copy).toEqual({ a: [1, { b: 2 }], d: "1970-01-01T00:00:00.000Z" });
    expect(copy.a).not.toBe(source.a);
    expect(deepClone(undefined)).toBeUndefined();
  });
});

describe("errorText", () => {
  it("gives a message for every kind of thrown value", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(errorText(new Error("boom"))).toBe("boom");
    expect(errorText("host text")).toBe("host text");
    expect(errorText({ code: 1 })).toBe('{"code":1}');
    expect(errorText(cyclic)).toBe("[object Object]");
    expect(errorText(undefined)).toBe("");
    expect(errorText(null)).toBe("null");
  });
});
