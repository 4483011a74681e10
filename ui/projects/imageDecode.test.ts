import { describe, expect, it } from "vitest";
import { contentHash, fallbackContentHash, mimeFromExtension } from "./imageDecode";

const text = (value: string) => new TextEncoder().encode(value);

describe("content hashes", () => {
  it("are the first 12 bytes of SHA-256 where it exists", async () => {
    expect(await contentHash(text("hello world"))).toBe("b94d27b9934d3e08a52e52d7");
  });

  it.each([
    ["", "811c9dc5010001930"],
    ["a", "e40c292ceeaae93a1"],
    ["hello world", "d58b3fa790a14e2bb"],
  ])("fall back to two 32-bit hashes and the length: %j", (input, expected) => {
    expect(fallbackContentHash(text(input))).toBe(expected);
  });
});

describe("mimeFromExtension", () => {
  it.each([
    ["IMG.JPG", "image/jpeg"],
    ["a.heif", "image/heif"],
    ["scan.tif", "image/tiff"],
    ["logo.svg", "image/svg+xml"],
    ["list.txt", "text/plain"],
    ["archive.zip", "application/octet-stream"],
    ["noext", "application/octet-stream"],
  ])("%s → %s", (name, mime) => {
    expect(mimeFromExtension(name)).toBe(mime);
  });
});
