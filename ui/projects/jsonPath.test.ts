import { describe, expect, it } from "vitest";
import { isTruthy, jsonPathValues, parseJsonPath, pathText, resolvePath, valueText, type PathContext } from "./jsonPath";

const order = {
  id: "1001",
  customer: { name: "Ann", tags: ["vip", "eu"] },
  items: [
    { sku: "A-1", name: "Mug", qty: 2 },
    { sku: "b-2", name: "Cap", qty: 1 },
  ],
  lines: [{ id: "L1", parts: [{ id: "P1" }] }],
};

describe("parseJsonPath", () => {
  it.each([
    ["items[sku='A-1'].name", [{ key: "items", op: { kind: "find", field: "sku", value: "A-1" } }, { key: "name", op: null }]],
    ['items[ sku = "A-1" ]', [{ key: "items", op: { kind: "find", field: "sku", value: "A-1" } }]],
    ["a[].b[*]", [{ key: "a", op: { kind: "all" } }, { key: "b", op: { kind: "all" } }]],
    ["a[-1]", [{ key: "a", op: { kind: "index", i: -1 } }]],
    ["a[=x].b[what]", [{ key: "a", op: null }, { key: "b", op: null }]],
    ["[0]", [{ key: null, op: { kind: "index", i: 0 } }]],
  ])("%s", (path, segments) => {
    expect(parseJsonPath(path)).toEqual(segments);
  });
});

describe("jsonPathValues", () => {
  it.each<[string, unknown[]]>([
    ["", [order]],
    ["$", [order]],
    ["$.id", ["1001"]],
    ["customer.name", ["Ann"]],
    ["items[].sku", ["A-1", "b-2"]],
    ["items[-1].name", ["Cap"]],
    ["items[5].name", []],
    ["items[sku='B-2'].qty", [1]],
    ["items[sku=none].qty", []],
    ["customer.tags[0]", ["vip"]],
    ["customer.name.first", []],
    ["customer[]", []],
    ["constructor", []],
    ["customer.missing", []],
  ])("%s", (path, values) => {
    expect(jsonPathValues(order, path)).toEqual(values);
  });
});

describe("resolvePath", () => {
  // The context of a part two levels down: parents are the line, then the order.
  const part: PathContext = { item: order.lines[0].parts[0], parents: [order.lines[0], order], root: order };
  it.each<[string, unknown[]]>([
    ["id", ["P1"]],
    ["^id", ["L1"]],
    ["^^id", ["1001"]],
    ["^^.customer.name", ["Ann"]],
    ["^^^id", []],
    ["$.customer.name", ["Ann"]],
    ["  ", []],
  ])("%s", (path, values) => {
    expect(resolvePath(part, path)).toEqual(values);
  });

  it("gives list elements the parents of their list", () => {
    const [line] = order.lines;
    expect(resolvePath({ item: order, parents: [], root: order }, "lines[].parts[].id")).toEqual(["P1"]);
    expect(resolvePath({ item: line, parents: [order], root: undefined }, "$.id")).toEqual(["L1"]);
  });
});

describe("valueText, pathText and isTruthy", () => {
  it.each<[unknown, string | undefined]>([
    ["x", "x"],
    [3.5, "3.5"],
    [false, "false"],
    [null, undefined],
    [{}, undefined],
    [[1], undefined],
  ])("valueText(%j)", (value, text) => {
    expect(valueText(value)).toBe(text);
  });

  it("pathText reads the first match's text", () => {
    expect(pathText(order, "items[].qty")).toBe("2");
    expect(pathText(order, "customer")).toBeUndefined();
    expect(pathText(order, " ")).toBeUndefined();
  });

  it.each<[unknown, boolean]>([
    [true, true],
    [1, true],
    ["yes", true],
    [["x"], true],
    [{}, true],
    ["No", false],
    [" off ", false],
    [0, false],
    ["null", false],
    [null, false],
    [undefined, false],
    [[], false],
  ])("isTruthy(%j) is %s", (value, truthy) => {
    expect(isTruthy(value)).toBe(truthy);
  });
});
