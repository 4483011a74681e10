import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { afterAll, expect, it } from "vitest";
import { addPngDpi, crc32 } from "./pngDpi";

const dir = mkdtempSync(join(tmpdir(), "varnel-png-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function chunk(type: string, data: Uint8Array): Buffer {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A 1 × 1 RGBA PNG, built the way an encoder writes one. */
function onePixelPng(): Uint8Array {
  const header = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0]);
  return new Uint8Array(Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.from([0, 255, 0, 0, 255]))),
    chunk("IEND", new Uint8Array(0)),
  ]));
}

it("computes the standard CRC-32", () => {
  expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
  expect(crc32(new Uint8Array(0))).toBe(0);
  expect(crc32(new Uint8Array([0xff, 0xff, 0xff, 0xff]))).toBe(0xffffffff);
});

it("stamps 300 dpi as 11811 pixels per metre, read back by pngcheck", () => {
  const png = onePixelPng();
  const stamped = addPngDpi(png, 300);
  expect(stamped.length).toBe(png.length + 21);
  expect(Buffer.from(stamped.subarray(0, 33))).toEqual(Buffer.from(png.subarray(0, 33)));
  expect(Buffer.from(stamped.subarray(54))).toEqual(Buffer.from(png.subarray(33)));
  const file = join(dir, "stamped.png");
  writeFileSync(file, stamped);
  const check = spawnSync("pngcheck", ["-v", file], { encoding: "utf8" });
  expect(check.status, check.stdout).toBe(0);
  // pngcheck gives the offset of the chunk type, right after IHDR and the 4-byte length.
  expect(check.stdout).toMatch(/chunk pHYs at offset 0x00025, length 9: 11811x11811 pixels\/meter \(300 dpi\)/);
});

it("replaces the resolution of a PNG that already has one", () => {
  const once = addPngDpi(onePixelPng(), 72);
  const twice = addPngDpi(once, 600);
  expect(twice.length).toBe(once.length);
  const file = join(dir, "restamped.png");
  writeFileSync(file, twice);
  const check = spawnSync("pngcheck", ["-v", file], { encoding: "utf8" });
  expect(check.status, check.stdout).toBe(0);
  expect(check.stdout.match(/pHYs/g)).toHaveLength(1);
  expect(check.stdout).toContain("23622x23622 pixels/meter (600 dpi)");
});

it("refuses what is not a PNG and resolutions that are not positive", () => {
  expect(() => addPngDpi(new Uint8Array([1, 2, 3]), 300)).toThrow("Not a PNG image");
  expect(() => addPngDpi(onePixelPng(), 0)).toThrow("Invalid image resolution");
  expect(() => addPngDpi(onePixelPng(), Number.NaN)).toThrow("Invalid image resolution");
});
