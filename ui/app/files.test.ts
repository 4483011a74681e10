import { describe, expect, it } from "vitest";
import { mimeForName, toBytes } from "./files";

describe("mimeForName", () => {
  it.each([
    ["Photo.JPG", "image/jpeg"],
    ["sheet.pdf", "application/pdf"],
    ["cut.svg", "image/svg+xml"],
    ["order.VARNEL", "application/zip"],
    ["t.vntpl", "application/json"],
    ["data.csv", "text/csv"],
    ["archive.tar.zip", "application/zip"],
    ["README", "application/octet-stream"],
    ["png", "image/png"], // a name without a dot is read whole
    ["x.webp", "application/octet-stream"],
  ])("%s → %s", (name, type) => {
    expect(mimeForName(name)).toBe(type);
  });
});

describe("toBytes", () => {
  it("returns byte arrays as they are and views buffers", () => {
    const bytes = new Uint8Array([1, 2, 3]);
    expect(toBytes(bytes)).toBe(bytes);
    expect(Array.from(toBytes(bytes.buffer))).toEqual([1, 2, 3]);
    expect(Array.from(toBytes(new DataView(bytes.buffer, 1, 2)))).toEqual([2, 3]);
  });
});
